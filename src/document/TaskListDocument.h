#pragma once

#include "platform/XmlDocument.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace vexo {

class Clock;
class MessageBoxService;

// Element names of the task list format.
namespace tags {
inline const QString root = QStringLiteral("VexoTaskList");
inline const QString title = QStringLiteral("Title");
inline const QString categories = QStringLiteral("CATEGORIES");
inline const QString tasks = QStringLiteral("TASKS");
inline const QString task = QStringLiteral("TASK");
inline const QString taskClass = QStringLiteral("Class");
inline const QString categoryId = QStringLiteral("CategoryID");
inline const QString creationDate = QStringLiteral("CDate");
inline const QString description = QStringLiteral("Description");
inline const QString isVisible = QStringLiteral("isVisible");
} // namespace tags

// The creation stamp of a new task: year, month and day without padding (200829, 20081231).
QString newTaskStamp(const QDate& date);
// The stamp the board build gives a task without one: 20080209140509_0001.
QString buildStamp(const QDate& date, const QTime& time, int counter);

// Builds the empty document of a new list and writes it to the path, replacing any file there.
// A failure from the declaration on is reported as "XML-Write-Error: "; the new document is
// returned either way.
xml::Document createListFile(const QString& path, MessageBoxService& messages);

// Appends the new-task template to TASKS: a new identifier (TaskIdentity), Class "A",
// CategoryID "id0", CDate, empty Description, isVisible "1".
void createTaskElement(const xml::Document& listDOM, const Clock& clock);

// Why a list file failed to load: "File PATH not found" and, when the file is there but no
// readable list, the parser's reason with line and column on a second line, so that the user
// learns why.
QString loadFailureReason(const QString& path, const xml::Document& failed);
// The message of a list file that failed to load: "XML-Read-Error: " and the reason.
QString loadFailureText(const QString& path, const xml::Document& failed);

// The first TASKS element under the root (throws XmlError naming what is missing).
xml::Node tasksElement(const xml::Document& listDOM);

} // namespace vexo
