/*
 * Maps a format's name to its writer and turns the writer's result into messages. The small
 * functions give the four exporters one signature, so that a caller can go through
 * ExportFormat::write without knowing which sources each one needs.
 */
#include "export/ExportFormats.h"

#include "export/HtmlExport.h"
#include "export/IcalExport.h"
#include "export/IcsExport.h"
#include "export/TextExport.h"
#include "platform/MessageBoxService.h"

namespace vexo {

namespace {

ExportResult writeText(const xml::Document& exportDOM, const QString& targetPath,
                       const ExportSources& sources) {
    return exportText(exportDOM, sources.categories, targetPath);
}

ExportResult writeHtml(const xml::Document& exportDOM, const QString& targetPath,
                       const ExportSources& sources) {
    return exportHTML(exportDOM, sources.categories, sources.classes, targetPath, sources.clock);
}

ExportResult writeIcs(const xml::Document& exportDOM, const QString& targetPath,
                      const ExportSources& sources) {
    return exportICS(exportDOM, sources.categories, targetPath);
}

// The one writer here that passes on the derived identifiers, matching namesTasks in its entry.
ExportResult writeIcal(const xml::Document& exportDOM, const QString& targetPath,
                       const ExportSources& sources) {
    return exportIcal(exportDOM, sources.categories, targetPath, sources.clock, sources.identities);
}

// The order is the dialog's, so a new entry in between moves the options after it.
constexpr std::array<ExportFormat, exportFormatCount> formats{{
    {u"Text File", u"txt", u"text", u"Text-Export-Error: ", false, &writeText},
    {u"HTML File", u"html", u"html", u"HTML-Export-Error: ", false, &writeHtml},
    {u"Mozilla Calendar File", u"ics", u"ics", u"ICS-Export-Error: ", false, &writeIcs},
}};

// vexotodo-export's own: the Export dialog offers the three above.
constexpr ExportFormat icalFormat{u"iCalendar File",      u"ics", u"ical",
                                  u"ICAL-Export-Error: ", true,   &writeIcal};

} // namespace

const std::array<ExportFormat, exportFormatCount>& exportFormats() {
    return formats;
}

// The match is exact: "ical" is missed by the loop and found after it, while "ICS" or an empty
// name gives nullptr. The result points to static data and stays valid.
const ExportFormat* findExportFormat(const QString& commandName) {
    for (const ExportFormat& format : formats) {
        if (format.commandName == commandName) {
            return &format;
        }
    }
    return icalFormat.commandName == commandName ? &icalFormat : nullptr;
}

// An HTML export with one notice and the failure "disk full" gives two messages, the second being
// "HTML-Export-Error: disk full".
QStringList exportMessages(const ExportFormat& format, const ExportResult& result) {
    QStringList messages = result.notices;
    if (!result.ok) {
        messages.append(format.errorPrefix.toString() + result.errorText);
    }
    return messages;
}

void showExportResult(const ExportFormat& format, const ExportResult& result, MessageBoxService& messages) {
    for (const QString& message : exportMessages(format, result)) {
        messages.showError(message);
    }
}

} // namespace vexo
