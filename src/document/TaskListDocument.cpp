/*
 * Builds a new list file and new tasks as XML trees, and makes the date stamps and load-failure
 * texts that go with them. Both builders add child elements through one helper. A new list is
 * saved as soon as its tree is complete, while a new task only changes the document in memory, so
 * the caller has to save it.
 */
#include "document/TaskListDocument.h"

#include "document/TaskIdentity.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"

#include <QFileInfo>

namespace vexo {

QString newTaskStamp(const QDate& date) {
    // Month and day are not padded: 5 March 2024 gives "202435", so the length varies with the
    // date.
    return QString::number(date.year()) + QString::number(date.month()) + QString::number(date.day());
}

QString buildStamp(const QDate& date, const QTime& time, int counter) {
    // Counter 7 on 5 March 2024 at 14:08:09 gives "20240305140809_0007". Four digits is a minimum
    // width, so 12345 is written in full.
    return date.toString(QStringLiteral("yyyyMMdd")) + time.toString(QStringLiteral("HHmmss")) + u'_' +
           QStringLiteral("%1").arg(counter, 4, 10, QChar(u'0'));
}

namespace {

xml::Node appendElement(const xml::Document& document, const xml::Node& parent, const QString& name,
                        const QString& text = QString()) {
    xml::Node element = parent.appendChild(document.createElement(name));
    element.setText(text);
    return element;
}

} // namespace

QString loadFailureReason(const QString& path, const xml::Document& failed) {
    return loadFailureReason(path, failed.lastError());
}

QString loadFailureReason(const QString& path, const QString& reason) {
    const QString text = QStringLiteral("File ") + path + QStringLiteral(" not found");
    // The file is looked up at the time of this call; one that exists gets the reason on a second
    // line.
    return QFileInfo::exists(path) ? text + u'\n' + reason : text;
}

QString loadFailureText(const QString& path, const xml::Document& failed) {
    return QStringLiteral("XML-Read-Error: ") + loadFailureReason(path, failed);
}

xml::Document createListFile(const QString& path, MessageBoxService& messages) {
    // No file is deleted beforehand: the save replaces it in one step, so a list that cannot
    // be written leaves the old file where it was.
    xml::Document document;
    runReported(QStringLiteral("XML-Write-Error: "), messages, [&] {
        // An XML declaration is only valid at the very start, so it goes in ahead of the root.
        document.insertBefore(
            document.createProcessingInstruction(QStringLiteral("xml"),
                                                 QStringLiteral("version=\"1.0\" encoding=\"iso-8859-1\"")),
            document.firstChild());
        xml::Node root = document.appendChild(document.createElement(tags::root));
        root.setAttribute(tags::version, QStringLiteral("V1.1"));
        appendElement(document, root, tags::title, QStringLiteral("New Task List"));
        appendElement(document, root, tags::categories);
        appendElement(document, root, tags::tasks);
        document.save(path);
    });
    return document;
}

xml::Node tasksElement(const xml::Document& listDOM) {
    // Throws XmlError when either level is missing, so callers need no null check.
    return listDOM.requireChild(tags::root).requireChild(tags::tasks);
}

void createTaskElement(const xml::Document& listDOM, const Clock& clock) {
    xml::Node task = tasksElement(listDOM).appendChild(listDOM.createElement(tags::task));
    // Stored at creation, so a later assignMissing keeps this identifier instead of deriving one
    // from the task's position.
    task.setAttribute(TaskIdentity::attribute, TaskIdentity::newIdentifier());
    appendElement(listDOM, task, tags::taskClass, classLetters::newTask);
    appendElement(listDOM, task, tags::categoryId, QStringLiteral("id0"));
    appendElement(listDOM, task, tags::creationDate, newTaskStamp(clock.currentDate()));
    appendElement(listDOM, task, tags::description);
    appendElement(listDOM, task, tags::isVisible, QStringLiteral("1"));
}

} // namespace vexo
