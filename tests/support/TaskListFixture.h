#pragma once

#include "platform/XmlDocument.h"
#include "support/BoardFixtures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace vexo::test {

struct FixtureCategory {
    QString id;
    QString caption;
    std::int32_t foreground = 0;
    std::int32_t background = 0x00FFFFFF;
};

// One TASK with its five children; the description is stored as given ("</BR>" included).
using FixtureTask = TaskSpec;

// The XML of a task list with this title, these categories and tasks.
QByteArray taskListXml(const QString& title, const std::vector<FixtureCategory>& categories,
                       const std::vector<FixtureTask>& tasks);
xml::Document taskList(const QString& title, const std::vector<FixtureCategory>& categories,
                       const std::vector<FixtureTask>& tasks);
xml::Document parseXml(const QByteArray& xml);

// The file without the identifiers the program gives tasks (UID="vexotodo-..."), and those
// identifiers in document order.
QByteArray withoutIdentifiers(const QByteArray& listXml);
QStringList identifiersOf(const QByteArray& listXml);

// The lines of a file whose every line ends with CR LF; a stray CR or LF, or bytes after the
// last line end, fail the test.
QList<QByteArray> crlfLines(const QByteArray& bytes);

class TestContext;

// Exports a list that makes the export fail, twice: to a target that does not exist yet, then
// over an earlier export. Answers and checks the one error message of each run, and checks
// that no file is made, that the earlier export stays byte for byte, that no other file is
// left beside it, and that the list is left as it was.
void failingExport(TestContext& t, const QByteArray& listXml, const QString& message, const QString& target,
                   const std::function<void(const xml::Document&)>& exportList);

} // namespace vexo::test
