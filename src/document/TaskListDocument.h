#pragma once

#include "platform/XmlDocument.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace vexo {

class Clock;
class MessageBoxService;

// The names of the task list format, spelled here once: as bytes for the readers that walk the
// document's own text (xml::ChildTextReader) ...
namespace tagNames {
inline constexpr char root[] = "VexoTaskList";
inline constexpr char title[] = "Title";
inline constexpr char categories[] = "CATEGORIES";
inline constexpr char category[] = "CAT";
inline constexpr char tasks[] = "TASKS";
inline constexpr char task[] = "TASK";
inline constexpr char taskClass[] = "Class";
inline constexpr char categoryId[] = "CategoryID";
inline constexpr char creationDate[] = "CDate";
inline constexpr char description[] = "Description";
inline constexpr char isVisible[] = "isVisible";
// Attributes: the root's format version; a category's identifier and colours.
inline constexpr char version[] = "Version";
inline constexpr char id[] = "ID";
inline constexpr char foreground[] = "FG";
inline constexpr char background[] = "BG";
} // namespace tagNames

// ... and as text for the node handles.
namespace tags {
inline const QString root = QString::fromLatin1(tagNames::root);
inline const QString title = QString::fromLatin1(tagNames::title);
inline const QString categories = QString::fromLatin1(tagNames::categories);
inline const QString category = QString::fromLatin1(tagNames::category);
inline const QString tasks = QString::fromLatin1(tagNames::tasks);
inline const QString task = QString::fromLatin1(tagNames::task);
inline const QString taskClass = QString::fromLatin1(tagNames::taskClass);
inline const QString categoryId = QString::fromLatin1(tagNames::categoryId);
inline const QString creationDate = QString::fromLatin1(tagNames::creationDate);
inline const QString description = QString::fromLatin1(tagNames::description);
inline const QString isVisible = QString::fromLatin1(tagNames::isVisible);
inline const QString version = QString::fromLatin1(tagNames::version);
inline const QString id = QString::fromLatin1(tagNames::id);
inline const QString foreground = QString::fromLatin1(tagNames::foreground);
inline const QString background = QString::fromLatin1(tagNames::background);
} // namespace tags

// The class letters that mean more than a priority: a new task's, done and deleted (the
// housekeeping removes deleted tasks).
namespace classLetters {
inline constexpr char newTaskByte[] = "A";
inline constexpr char doneByte[] = "E";
inline constexpr char deletedByte[] = "F";
inline const QString newTask = QString::fromLatin1(newTaskByte);
inline const QString done = QString::fromLatin1(doneByte);
inline const QString deleted = QString::fromLatin1(deletedByte);
} // namespace classLetters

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
// The same with the reason the reading gave.
QString loadFailureReason(const QString& path, const QString& reason);
// The message of a list file that failed to load: "XML-Read-Error: " and the reason.
QString loadFailureText(const QString& path, const xml::Document& failed);

// The first TASKS element under the root (throws XmlError naming what is missing).
xml::Node tasksElement(const xml::Document& listDOM);

} // namespace vexo
