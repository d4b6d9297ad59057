#include "support/TaskListFixture.h"

#include <gtest/gtest.h>

namespace vexo::test {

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
    return listXml(taskElements, categoryElements, title);
}

xml::Document taskList(const QString& title, const std::vector<FixtureCategory>& categories,
                       const std::vector<FixtureTask>& tasks) {
    return parseXml(taskListXml(title, categories, tasks));
}

xml::Document parseXml(const QByteArray& xml) {
    xml::Document document;
    document.loadXml(xml);
    return document;
}

QList<QByteArray> crlfLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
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

} // namespace vexo::test
