/*
 * Builds task list XML for tests and takes the XML and files a run leaves behind apart again.
 * Plain category and task values become elements, the elements one document, and parseXml turns
 * the bytes into a DOM. The identifier helpers share one pattern, so what one removes is what the
 * other returns. failingExport drives a caller's export function through the scripted message box,
 * queueing one answer before each run and checking the folder and the list afterwards.
 */
#include "support/TaskListFixture.h"

#include "support/TestDoubles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace vexo::test {

// Elements keep the order of the vectors, and an empty vector adds nothing to its part of the
// list.
QByteArray taskListXml(const QString& title, const std::vector<FixtureCategory>& categories,
                       const std::vector<FixtureTask>& tasks) {
    QByteArray categoryElements;
    for (const FixtureCategory& category : categories) {
        categoryElements +=
            categoryXml(category.id, category.caption, category.foreground, category.background);
    }
    QByteArray taskElements;
    for (const FixtureTask& task : tasks) {
        taskElements += taskXml(task);
    }
    // listXml takes the tasks before the categories, the other way round from this function's own
    // parameters.
    return listXml(taskElements, categoryElements, title);
}

xml::Document taskList(const QString& title, const std::vector<FixtureCategory>& categories,
                       const std::vector<FixtureTask>& tasks) {
    return parseXml(taskListXml(title, categories, tasks));
}

// Nothing is caught here, so an xml::XmlError from loadXml reaches the calling test.
xml::Document parseXml(const QByteArray& xml) {
    xml::Document document;
    document.loadXml(xml);
    return document;
}

namespace {

// The leading blank belongs to the match, so removing it turns <TASK UID="vexotodo-..."> into
// <TASK> with no gap left. The group holds the value without its quotes, and the value must be the
// prefix and exactly 36 lower-case hex digits or hyphens.
const QRegularExpression identifierAttribute(QStringLiteral(" UID=\"(vexotodo-[0-9a-f-]{36})\""));

} // namespace

QByteArray withoutIdentifiers(const QByteArray& listXml) {
    return QString::fromUtf8(listXml).remove(identifierAttribute).toUtf8();
}

QStringList identifiersOf(const QByteArray& listXml) {
    QStringList identifiers;
    for (const QRegularExpressionMatch& match : identifierAttribute.globalMatch(QString::fromUtf8(listXml))) {
        identifiers << match.captured(1);
    }
    return identifiers;
}

QList<QByteArray> crlfLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    // For "a\r\nb\r\n" the ends are found at 1 and 4, giving "a" and "b", and start finishes at 6,
    // the size. Empty input gives no lines and passes.
    for (qsizetype end = bytes.indexOf("\r\n"); end >= 0; end = bytes.indexOf("\r\n", start)) {
        lines << bytes.mid(start, end - start);
        start = end + 2;
    }
    EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
    for (const QByteArray& line : lines) {
        EXPECT_FALSE(line.contains('\r') || line.contains('\n'))
            << "stray line end in: " << line.toStdString();
    }
    return lines;
}

namespace {

void expectOneError(TestContext& t, const QString& message) {
    EXPECT_EQ(t.messages.texts(), QStringList{message});
    // The check above does not stop the test, so at(0) needs its own guard when no box came.
    if (!t.messages.shown().empty()) {
        EXPECT_EQ(t.messages.shown().at(0).title, "Error");
        EXPECT_EQ(t.messages.shown().at(0).icon, MessageIcon::Critical);
    }
    // Forgets this run's box, so that the next run is again compared with a list of exactly one.
    t.messages.clear();
}

} // namespace

void failingExport(TestContext& t, const QByteArray& listXml, const QString& message, const QString& target,
                   const std::function<void(const xml::Document&)>& exportList) {
    const xml::Document list = parseXml(listXml);
    const QByteArray before = list.serialize();
    const QDir folder = QFileInfo(target).dir();
    // Hidden files are listed too, so a leftover whose name starts with a dot is also noticed.
    auto files = [&] {
        QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };
    // Worked out before the first run, while the target must not exist: the files already there
    // plus the target, which the second run finds as an earlier export.
    QStringList filesAfter = files() << QFileInfo(target).fileName();
    filesAfter.sort();

    t.messages.expect(MessageAnswer::Ok);
    exportList(list);
    expectOneError(t, message);
    EXPECT_FALSE(QFileInfo::exists(target));

    const QByteArray earlier = "an earlier export\r\n";
    writeFile(target, earlier);
    t.messages.expect(MessageAnswer::Ok);
    exportList(list);
    expectOneError(t, message);
    EXPECT_EQ(readFile(target), earlier);
    EXPECT_EQ(files(), filesAfter) << "no temporary file is left";
    EXPECT_EQ(list.serialize(), before);
}

} // namespace vexo::test
