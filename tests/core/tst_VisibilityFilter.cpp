/*
 * Runs the visibility filter over small lists and reads back the isVisible text of each task. The
 * filter takes five class switches, in the order A to E, and a map of categories to selected or
 * not; a task shows when its class is on and its category is not switched off. It writes into the
 * document as it goes, so a failure halfway leaves earlier tasks changed, which the failure suite
 * pins down.
 */
#include "filter_sort/VisibilityFilter.h"
#include "support/TestDoubles.h"

#include <gtest/gtest.h>

using namespace vexo;

namespace {

const std::array<bool, VisibilityFilter::classCount> allClasses{true, true, true, true, true};

xml::Document listOf(const QString& tasks) {
    xml::Document document;
    document.loadXml(
        ("<VexoTaskList><Title>T</Title><CATEGORIES/><TASKS>" + tasks + "</TASKS></VexoTaskList>").toUtf8());
    return document;
}

// The default "x" is a value the filter does not write, so a task it never reached can be told
// from one it set to "1" or "0".
QString task(const QString& cls, const QString& category, const QString& visible = "x") {
    return "<TASK><Class>" + cls + "</Class><CategoryID>" + category + "</CategoryID><isVisible>" + visible +
           "</isVisible></TASK>";
}

QStringList visibility(const xml::Document& document) {
    QStringList values;
    for (const xml::Node& t : document.requireChild("VexoTaskList").requireChild("TASKS").childElements()) {
        const xml::Node value = t.selectSingleNode("isVisible");
        // A dash stands for a task without the element, which keeps the positions in the list
        // aligned with the tasks.
        values << (value ? value.text() : QString("-"));
    }
    return values;
}

struct FailureCase {
    const char* name;
    QString brokenTask;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FilterFailure : public testing::TestWithParam<FailureCase> {};

// The pass stops at the broken task: those before it have their new value, the rest their old.
TEST_P(FilterFailure, StopsAtTheBrokenTask) {
    xml::Document document =
        listOf(task("A", "id1") + task("E", "id1") + GetParam().brokenTask + task("B", "id1"));
    // Only the fifth switch is off, so A becomes "1" and E becomes "0" before the broken task
    // throws.
    EXPECT_THROW(VisibilityFilter::apply(document, {true, true, true, true, false}, {}), xml::XmlError);
    const QStringList values = visibility(document);
    EXPECT_EQ(values[0], "1");
    EXPECT_EQ(values[1], "0");
    // Not compared with "x", because the case without isVisible reads as a dash.
    EXPECT_NE(values[2], "1");
    EXPECT_EQ(values[3], "x");
}

// The case without a category uses class C, whose switch is on; with the switch off the category
// would not be read and nothing would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterFailure,
    testing::Values(
        FailureCase{"NoClass", "<TASK><CategoryID>id1</CategoryID><isVisible>x</isVisible></TASK>"},
        FailureCase{"EmptyClass", task("", "id1")}, FailureCase{"ClassF", task("F", "id1")},
        FailureCase{"LowerCaseClass", task("a", "id1")},
        FailureCase{"NoCategoryOfACheckedClass", "<TASK><Class>C</Class><isVisible>x</isVisible></TASK>"},
        FailureCase{"NoIsVisible", "<TASK><Class>C</Class><CategoryID>id1</CategoryID><isVisible2/></TASK>"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(VisibilityFilter, AClassWithoutACheckBoxIsNamed) {
    // "@" comes directly before A in the character table and F directly after E, so both ends of
    // the accepted range are tested.
    const std::pair<QString, QString> cases[] = {
        {"F", "F"}, {"a", "a"}, {u"\u00C4"_qs, u"\u00C4"_qs}, {"@", "@"}};
    for (const auto& [cls, named] : cases) {
        xml::Document document = listOf(task(cls, "id1"));
        try {
            VisibilityFilter::apply(document, allClasses, {});
            // Reached only if apply did not throw; otherwise the loop would pass without checking
            // any message.
            ADD_FAILURE() << "no failure for " << cls.toStdString();
        } catch (const xml::XmlError& error) {
            EXPECT_EQ(error.description(), "The class " + named + " has no check box.");
        }
    }
}

TEST(VisibilityFilter, NoTasksElementFails) {
    xml::Document document;
    document.loadXml("<VexoTaskList><Title>T</Title></VexoTaskList>");
    EXPECT_THROW(VisibilityFilter::apply(document, allClasses, {}), xml::XmlError);
}

TEST(VisibilityFilter, UncheckedClassHidesWithoutReadingTheCategory) {
    // B is switched off and has no CategoryID, yet it does not fail. A is on but its category is
    // not selected, so both end as "0".
    xml::Document document =
        listOf("<TASK><Class>B</Class><isVisible>1</isVisible></TASK>" + task("A", "id1"));
    VisibilityFilter::apply(document, {true, false, true, true, true}, {{"id1", false}});
    EXPECT_EQ(visibility(document), (QStringList{"0", "0"}));
}

TEST(VisibilityFilter, OnlySelectedOrUnlistedCategoriesShow) {
    xml::Document document = listOf(task("A", "id1") + task("A", "id2") + task("A", "id0") +
                                    task("A", "id9") + task("A", "ID1") + task("D", "id2"));
    // id0, id9 and ID1 are not in the map and therefore show; the last differs from id1 in case.
    // Both tasks in id2 are hidden, whatever their class.
    VisibilityFilter::apply(document, allClasses, {{"id1", true}, {"id2", false}});
    EXPECT_EQ(visibility(document), (QStringList{"1", "0", "1", "1", "1", "0"}));
}

TEST(VisibilityFilter, OnlyTheFirstTasksElementAndItsElementsCount) {
    xml::Document document;
    document.loadXml(("<VexoTaskList><TASKS>" + task("E", "id1") + "<!--c--></TASKS><TASKS>" +
                      task("E", "id1") + "</TASKS></VexoTaskList>")
                         .toUtf8());
    // E is off, so the task in the first TASKS becomes "0", while the same task in the second
    // keeps its "x".
    VisibilityFilter::apply(document, {true, true, true, true, false}, {});
    const auto lists = document.requireChild("VexoTaskList").selectNodes("TASKS");
    EXPECT_EQ(lists[0].firstChild().requireChild("isVisible").text(), "0");
    EXPECT_EQ(lists[1].firstChild().requireChild("isVisible").text(), "x");
}

} // namespace
