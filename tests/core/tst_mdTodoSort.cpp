/*
 * Checks how the children of TASKS are reordered by two sort keys, and which text those keys
 * consist of. Small lists are built as XML strings, parsed, sorted in place and read back as n
 * labels to compare with a fixed order. Failing sorts are covered too: the message shown and the
 * partly sorted children left behind. Random lists then go through both the sort engine and a slow
 * oracle whose serialized documents must be equal, so the order among equal keys counts as well.
 */
#include "filter_sort/mdTodoSort.h"
#include "oracle/ExchangeSortOracle.h"
#include "support/TestDoubles.h"

#include <gtest/gtest.h>
#include <random>

using namespace vexo;

namespace {

// The defaults give tasks equal keys under whatever codes are used, so a case sets only the fields
// it is about. n becomes an attribute outside the sort keys; it identifies the task after sorting.
struct Task {
    QString n;
    QString cls = "A";
    QString category = "id0";
    QString stamp = "200829";
    QString description;
    // Which child is left out, if any.
    QString missing;
};

// Escaping keeps a text with angle brackets, as the random lists contain, character data instead
// of markup.
QString element(const QString& name, const QString& text) {
    return "<" + name + ">" + text.toHtmlEscaped() + "</" + name + ">";
}

QString taskXml(const Task& task) {
    QString xml = "<TASK n=\"" + task.n + "\">";
    const std::pair<QString, QString> children[] = {{"Class", task.cls},
                                                    {"CategoryID", task.category},
                                                    {"CDate", task.stamp},
                                                    {"Description", task.description},
                                                    {"isVisible", "1"}};
    for (const auto& [name, text] : children) {
        // An empty missing equals none of the names, so by default no child is left out.
        if (name != task.missing) {
            xml += element(name, text);
        }
    }
    return xml + "</TASK>";
}

// Takes raw markup, so a caller can put a comment among the tasks. No whitespace is written
// between the elements, since it could become a text node among the children to be sorted.
xml::Document listOf(const QString& tasksXml) {
    xml::Document document;
    document.loadXml(("<VexoTaskList Version=\"V1.1\"><Title>T</Title><CATEGORIES/><TASKS>" + tasksXml +
                      "</TASKS></VexoTaskList>")
                         .toUtf8());
    return document;
}

xml::Document listOf(const std::vector<Task>& tasks) {
    QString xml;
    for (const Task& task : tasks) {
        xml += taskXml(task);
    }
    return listOf(xml);
}

// The labels of the children of TASKS in document order; "#" for a node that is no element.
QStringList order(const xml::Document& document) {
    QStringList labels;
    const xml::Node tasks = document.requireChild("VexoTaskList").requireChild("TASKS");
    for (xml::Node child = tasks.firstChild(); child; child = child.nextSibling()) {
        labels << (child.isElement() ? child.attribute("n").value_or("?") : QString("#"));
    }
    return labels;
}

// expected holds the labels after the sort even when fails is set; it is then the order reached
// when the failure stopped the sort.
struct SortCase {
    const char* name;
    std::vector<Task> tasks;
    // Plain ints, so a row can also pass a code that stands for no key, such as 7.
    int firstKey;
    int secondKey;
    QStringList expected;
    bool fails = false;
};

// Categories compare as text: id10 comes before id2 because 1 is below 2. With the category first
// and the class second, id12 with A gives ID12A and id1 with B gives ID1B; the fourth characters,
// 2 and B, decide.
Task withClass(const QString& n, const QString& cls, const QString& category = "id0") {
    Task task;
    task.n = n;
    task.cls = cls;
    task.category = category;
    return task;
}

// As first key, Milk is filled with NULs to ten units, so with class B it still sorts before Milk!
// with class A. Unpadded, its B would meet the exclamation mark and sort after it.
Task withText(const QString& n, const QString& description, const QString& cls = "A") {
    Task task;
    task.n = n;
    task.description = description;
    task.cls = cls;
    return task;
}

// Stamps compare as text, not as dates: 2008210 sorts before 200829 because their sixth characters
// are 1 and 9. As first key a stamp is padded to 14 units but not cut, so two stamps that differ
// only in the suffix _0001 or _0002 stay distinct.
Task withStamp(const QString& n, const QString& stamp, const QString& cls = "A") {
    Task task;
    task.n = n;
    task.stamp = stamp;
    task.cls = cls;
    return task;
}

// The class passed here is lost when missing names Class; it matters only if another child is the
// one left out.
Task broken(const QString& n, const QString& cls, const QString& missing) {
    Task task = withClass(n, cls);
    task.missing = missing;
    return task;
}

const int Class = mdTodoSort::byClass;
const int Text = mdTodoSort::byText;
const int Stamp = mdTodoSort::byCreationDate;
const int Category = mdTodoSort::byCategory;
const int None = mdTodoSort::noKey;

// Equal keys are exchanged as well, since only a strictly smaller left key stops the exchanges.
// Four equal tasks 1 2 3 4 become 3 4 1 2 at gap 2 and end as 2 1 4 3 after gap 1. In the failing
// row D E C A x, gap 2 exchanges D with C, then E with A, giving C A D E x. The next comparison is
// D with x, whose key cannot be built, so this order remains.
const std::vector<SortCase> sortCases = {
    {"NoTasks", {}, Class, Category, {}},
    {"OneTaskEvenWithoutItsKeys", {broken("1", "C", "Class")}, Class, Category, {"1"}},
    {"DefaultsOrderClassesThenCategoryText",
     {withClass("c", "C", "id1"), withClass("a2", "A", "id2"), withClass("e", "E", "id1"),
      withClass("a10", "A", "id10"), withClass("b", "B", "id3"), withClass("d", "D", "id1")},
     Class,
     Category,
     {"a10", "a2", "b", "c", "d", "e"}},
    {"PartsJoinWithoutSeparator",
     {withClass("id1B", "B", "id1"), withClass("id12A", "A", "id12")},
     Category,
     Class,
     {"id12A", "id1B"}},
    {"TextComparesTenCharactersIgnoringCase",
     {withText("later", "Shopping list", "B"), withText("earlier", "SHOPPING LIST and more", "A")},
     Text,
     Class,
     {"earlier", "later"}},
    {"TextPaddingPutsAShortTextBeforeItsLongerForms",
     {withText("long", "Milk!", "A"), withText("short", "Milk", "B")},
     Text,
     Class,
     {"short", "long"}},
    {"SecondTextPartIsNotPadded", {withText("a", "xa"), withText("b", "x!")}, Class, Text, {"b", "a"}},
    {"StampsCompareAsText",
     {withStamp("9feb", "200829"), withStamp("10feb", "2008210")},
     Stamp,
     Class,
     {"10feb", "9feb"}},
    {"BuildStampsCompareWhole",
     {withStamp("second", "20080209140509_0002", "A"), withStamp("first", "20080209140509_0001", "B")},
     Stamp,
     Class,
     {"first", "second"}},
    {"ShortStampIsPaddedToFourteen",
     {withStamp("long", "20080209140509_0001", "A"), withStamp("short", "2008020914050", "B")},
     Stamp,
     Class,
     {"short", "long"}},
    {"KeysCompareAsUtf16CodeUnits",
     {withText("fullwidth", u"\uFF21"_qs), withText("emoji", u"\U0001F600"_qs)},
     Text,
     None,
     {"emoji", "fullwidth"}},
    {"EqualKeysOfTwoAreExchanged", {withClass("1", "A"), withClass("2", "A")}, Class, Category, {"2", "1"}},
    {"EqualKeysEndInTheProcedureOrder",
     {withClass("1", "A"), withClass("2", "A"), withClass("3", "A"), withClass("4", "A")},
     Class,
     Category,
     {"2", "1", "4", "3"}},
    {"UnknownCodesMakeAllKeysEqual",
     {withClass("1", "D"), withClass("2", "A"), withClass("3", "C"), withClass("4", "B")},
     None,
     7,
     {"2", "1", "4", "3"}},
    {"MissingKeyChildLeavesPartlySortedCompleteSet",
     {withClass("D", "D"), withClass("E", "E"), withClass("C", "C"), withClass("A", "A"),
      broken("x", "B", "Class")},
     Class,
     Category,
     {"C", "A", "D", "E", "x"},
     true},
    {"MissingSecondKeyChildFails",
     {withClass("B", "B"), withClass("A", "A"), broken("x", "C", "CategoryID")},
     Class,
     Category,
     {"A", "B", "x"},
     true},
    {"MissingChildOfAnUnusedKeyIsFine",
     {broken("B", "B", "Description"), withClass("A", "A")},
     Class,
     Category,
     {"A", "B"}},
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name
// instead of the raw bytes of the struct.
void PrintTo(const SortCase& c, std::ostream* out) {
    *out << c.name;
}

class SortTable : public testing::TestWithParam<SortCase> {};

TEST_P(SortTable, OrdersAsTheExchangeProcedure) {
    const SortCase& c = GetParam();
    xml::Document document = listOf(c.tasks);
    test::ScriptedMessageBoxService messages;
    if (c.fails) {
        // The answer is scripted before the sort, because the message is shown from within
        // sortTasks.
        messages.expect(MessageAnswer::Ok);
    }
    mdTodoSort::sortTasks(document, c.firstKey, c.secondKey, messages);
    EXPECT_EQ(order(document), c.expected);
    // An assertion rather than an expectation, since the checks below index the first message.
    ASSERT_EQ(messages.shown().size(), c.fails ? 1u : 0u);
    if (c.fails) {
        EXPECT_TRUE(messages.shown()[0].text.startsWith("Sort-DOM-Error: "))
            << messages.shown()[0].text.toStdString();
        EXPECT_EQ(messages.shown()[0].title, "Error");
        EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Critical);
    }
}

// The case names become part of the test names, so they must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SortTable, testing::ValuesIn(sortCases),
                         [](const testing::TestParamInfo<SortCase>& info) { return info.param.name; });

// Pins the exact padding: milk as first part gets six NULs to reach ten units, and 200829 gets
// eight to reach fourteen. As second part, milk gets none. The expected values are UTF-16 literals
// that keep their length, so the embedded NULs take part in the comparison.
TEST(mdTodoSort, KeyIsPaddedFirstPartThenSecondPartInUpperCase) {
    xml::Document document = listOf({withText("1", "milk", "b")});
    const xml::Node task = document.requireChild("VexoTaskList").requireChild("TASKS").firstChild();
    EXPECT_EQ(mdTodoSort::sortKey(task, Text, Class), u"MILK\0\0\0\0\0\0B"_qs);
    EXPECT_EQ(mdTodoSort::sortKey(task, Stamp, Text), u"200829\0\0\0\0\0\0\0\0MILK"_qs);
    EXPECT_EQ(mdTodoSort::sortKey(task, Category, None), "ID0");
}

// The text part holds the first 10 UTF-16 code units, however many bytes their characters take
// and even where the tenth is half of a pair; the other parts hold their whole text.
TEST(mdTodoSort, KeyPartsCountCodeUnitsWhateverTheCharacters) {
    const QString long3Byte = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3067\u3059\u9577\u3044"_qs;
    const QString emoji = u"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605"_qs;
    // Nine single units followed by a pair: a cut after ten units keeps only the first half of the
    // emoji.
    const QString splitPair = QString(9, QChar(0x65E5)) + u"\U0001F600x"_qs;
    const QString umlauts = QString(30, QChar(0xE4));
    for (const QString& text : {long3Byte, emoji, splitPair, umlauts}) {
        xml::Document document = listOf({withText("1", text, "b")});
        const xml::Node task = document.requireChild("VexoTaskList").requireChild("TASKS").firstChild();
        // Each sample has at least ten units, so no padding appears in the expected key, and
        // left(10) models the cut for the text as first and as second part.
        EXPECT_EQ(mdTodoSort::sortKey(task, Text, Class), (text.left(10) + "B").toUpper());
        EXPECT_EQ(mdTodoSort::sortKey(task, Class, Text), ("B" + text.left(10)).toUpper());
    }
}

// With no TASKS element there is nothing to reorder: the failure must end in one message, and the
// serialized document must stay as it was.
TEST(mdTodoSort, MissingTasksElementIsReported) {
    xml::Document document;
    document.loadXml("<VexoTaskList><Title>T</Title></VexoTaskList>");
    const QByteArray before = document.serialize();
    test::ScriptedMessageBoxService messages;
    messages.expect(MessageAnswer::Ok);
    mdTodoSort::sortTasks(document, Class, Category, messages);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].text.startsWith("Sort-DOM-Error: "));
    EXPECT_EQ(document.serialize(), before);
}

// The comment node is the fourth child, so gap 2 first exchanges C with B, giving B A C and the
// comment. The following comparison, A with the comment, fails and leaves that order.
TEST(mdTodoSort, NodeThatIsNoElementFailsWhenCompared) {
    xml::Document document = listOf(taskXml(withClass("C", "C")) + taskXml(withClass("A", "A")) +
                                    taskXml(withClass("B", "B")) + "<!--note-->");
    test::ScriptedMessageBoxService messages;
    messages.expect(MessageAnswer::Ok);
    mdTodoSort::sortTasks(document, Class, Category, messages);
    EXPECT_EQ(order(document), (QStringList{"B", "A", "C", "#"}));
    EXPECT_EQ(messages.shown().size(), 1u);
}

// Random lists with few distinct keys, now and then a broken task or a comment, sorted by
// random key codes: the engine must leave the same document as the literal procedure.
class RandomLists {
public:
    explicit RandomLists(unsigned seed) : random_(seed) {}

    QString next(int most = 40) {
        const int count = pick(0, most);
        QString xml;
        // About one list in four may contain broken entries. In such a list each entry is broken
        // with a chance of 1 in 13, and a third of those are comments instead of tasks with a
        // missing child.
        const bool breakSome = pick(0, 3) == 0;
        for (int k = 0; k < count; ++k) {
            if (breakSome && pick(0, 12) == 0) {
                xml += pick(0, 2) == 0 ? QString("<!--c%1-->").arg(k) : taskXml(brokenTask(k));
            } else {
                xml += taskXml(randomTask(k));
            }
        }
        return xml;
    }
    // Both bounds are inclusive, and low must not exceed high.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

private:
    // choices must not be empty, or the upper bound would be -1.
    QString any(const QStringList& choices) { return choices[pick(0, static_cast<int>(choices.size()) - 1)]; }

    Task randomTask(int k) {
        Task task;
        task.n = QString::number(k);
        // The lower-case a and the mixed spellings below give keys that differ only in case and
        // therefore count as equal.
        task.cls = any({"A", "B", "C", "E", "a"});
        task.category = any({"id0", "id1", "id2", "id10", "ID1"});
        task.stamp = any({"200829", "2008210", "20080209140509_0001", "20080209140509_0002", ""});
        task.description = any({"", "milk", "Milk", "milk and honey", "MILK AND HONEY!", "x</BR>y", "ab"});
        return task;
    }
    Task brokenTask(int k) {
        Task task = randomTask(k);
        task.missing = any({"Class", "CategoryID", "CDate", "Description"});
        return task;
    }

    // Lists and key codes are drawn from this one generator, so an added or moved draw changes
    // what follows it, including how many lists fail.
    std::mt19937 random_;
};

// Sorts a random list both ways; true when the literal procedure failed.
bool sortsAsTheLiteralProcedure(RandomLists& lists, int most, int round) {
    const QString tasks = lists.next(most);
    // Codes 0 to 3 select a child in the oracle; 4 gives an empty part.
    const int firstKey = lists.pick(0, 4);
    const int secondKey = lists.pick(0, 4);
    // Sorting changes the document in place, so each side parses its own copy of the same markup.
    xml::Document engine = listOf(tasks);
    xml::Document oracle = listOf(tasks);
    bool engineFailed = false;
    bool oracleFailed = false;
    try {
        // Called instead of sortTasks because its exception can be caught here and compared with
        // the oracle's, without a message box.
        mdTodoSort::sortTaskNodes(engine, firstKey, secondKey);
    } catch (const xml::XmlError&) {
        engineFailed = true;
    }
    try {
        test::exchangeSortOracle(oracle, firstKey, secondKey);
    } catch (const xml::XmlError&) {
        oracleFailed = true;
    }
    EXPECT_EQ(engineFailed, oracleFailed) << "round " << round;
    // Compared after a failure too: both sides must have made the same exchanges before they
    // stopped.
    EXPECT_EQ(engine.serialize(), oracle.serialize())
        << "round " << round << " keys " << firstKey << "," << secondKey;
    return oracleFailed;
}

TEST(mdTodoSort, MatchesTheLiteralExchangeProcedureOnRandomLists) {
    RandomLists lists(20080209);
    int failures = 0;
    for (int round = 0; round < 400; ++round) {
        failures += sortsAsTheLiteralProcedure(lists, 40, round) ? 1 : 0;
    }
    // The lists must exercise both outcomes.
    EXPECT_GT(failures, 20);
    // If the generator is changed and the failures leave this range, adjust the share of broken
    // entries rather than dropping the check.
    EXPECT_LT(failures, 200);
}

// Long chains are sorted otherwise than short ones; lists of a few hundred tasks have both.
TEST(mdTodoSort, MatchesTheLiteralExchangeProcedureOnLongRandomLists) {
    RandomLists lists(20261222);
    for (int round = 0; round < 12; ++round) {
        // With 400 tasks the gaps run 200, 100, 50, 25, 12, 6, 3, 1, so the chains grow from two
        // tasks to the whole list.
        sortsAsTheLiteralProcedure(lists, 400, round);
    }
}

} // namespace
