#pragma once

#include "export/ExportResult.h"
#include "platform/XmlDocument.h"

#include <QString>
#include <QStringView>
#include <array>

namespace vexo {

class CategoryTable;
class Clock;
class MessageBoxService;
class TaskClasses;
namespace TaskIdentity {
class SetAside;
}

// What a writer reads besides the list.
struct ExportSources {
    const CategoryTable& categories;
    const TaskClasses& classes;
    const Clock& clock;
    // The identifiers derived for tasks without one where the list file is never written.
    const TaskIdentity::SetAside* identities = nullptr;
};

// One export format: the Export dialog's caption (the save dialog's too), the file extension,
// the name vexotodo-export knows it by, the prefix of its failure messages, and the writer.
// The writer returns its failure; whoever reports it puts the prefix in front.
struct ExportFormat {
    QStringView caption;
    QStringView extension;
    QStringView commandName;
    QStringView errorPrefix;
    // Whether the file names each task by its stored identifier (a reader that gets the same
    // task again updates it instead of adding it).
    bool namesTasks;
    ExportResult (*write)(const xml::Document& exportDOM, const QString& targetPath,
                          const ExportSources& sources);
};

inline constexpr int exportFormatCount = 3;

// In the order of the Export dialog's options.
const std::array<ExportFormat, exportFormatCount>& exportFormats();

// The format of a command-line name (the dialog's three and "ical"), or nullptr.
const ExportFormat* findExportFormat(const QString& commandName);

// The messages of an export's result, in order: its notices, then its failure behind the
// format's prefix. The dialog shows them, vexotodo-export prints them.
QStringList exportMessages(const ExportFormat& format, const ExportResult& result);

// Shows the messages of an export's result as the Export dialog does, each in an error box.
void showExportResult(const ExportFormat& format, const ExportResult& result, MessageBoxService& messages);

} // namespace vexo
