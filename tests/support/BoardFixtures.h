#pragma once

#include "support/TestDoubles.h"

#include <QByteArray>
#include <QString>

// Small task list files and helpers for the tests of the main window and the board.
namespace vexo::test {

struct TaskSpec {
    QString taskClass = QStringLiteral("A");
    QString categoryId = QStringLiteral("id0");
    QString description;
    QString isVisible = QStringLiteral("1");
    // Empty: the task has no CDate element.
    QString creationDate = QStringLiteral("200829");
};

QByteArray taskXml(const TaskSpec& task);
// A whole list file: declaration, root with Title, CATEGORIES and TASKS.
QByteArray listXml(const QByteArray& tasks, const QByteArray& categories = {},
                   const QString& title = QStringLiteral("My Tasks"));
QByteArray categoryXml(const QString& id, const QString& caption, std::int32_t fg, std::int32_t bg);
QByteArray shownTasks(int count);

// classes.dat with the given lines beside the "executable" of the test context.
void writeClassesDat(const TestContext& test, const QStringList& lines);
void writeDefaultClassesDat(const TestContext& test);

} // namespace vexo::test
