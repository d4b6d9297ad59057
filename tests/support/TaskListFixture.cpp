#include "support/TaskListFixture.h"

#include <gtest/gtest.h>

namespace vexo::test {

namespace {

QString element(const QString& name, const QString& text) {
    return u'<' + name + u'>' + text.toHtmlEscaped() + QStringLiteral("</") + name + u'>';
}

} // namespace

QByteArray taskListXml(const QString& title, const std::vector<FixtureCategory>& categories,
                       const std::vector<FixtureTask>& tasks) {
    QString xml = QStringLiteral("<VexoTaskList Version=\"V1.1\">") +
                  element(QStringLiteral("Title"), title) + QStringLiteral("<CATEGORIES>");
    for (const FixtureCategory& category : categories) {
        xml += QStringLiteral("<CAT BG=\"%1\" FG=\"%2\" ID=\"%3\">%4</CAT>")
                   .arg(category.background)
                   .arg(category.foreground)
                   .arg(category.id.toHtmlEscaped(), category.caption.toHtmlEscaped());
    }
    xml += QStringLiteral("</CATEGORIES><TASKS>");
    for (const FixtureTask& task : tasks) {
        xml += QStringLiteral("<TASK>") + element(QStringLiteral("Class"), task.taskClass) +
               element(QStringLiteral("CategoryID"), task.categoryId) +
               element(QStringLiteral("CDate"), task.creationDate) +
               element(QStringLiteral("Description"), task.description) +
               element(QStringLiteral("isVisible"), task.isVisible) + QStringLiteral("</TASK>");
    }
    xml += QStringLiteral("</TASKS></VexoTaskList>");
    return xml.toUtf8();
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
