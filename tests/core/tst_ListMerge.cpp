// The three-way merge of two versions of a list against the version both started from.
#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"
#include "model/ListMerge.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Tasks a, b and c (identifier and text alike) and the categories id1 Work and id2 Home; a uses
// id1.
const QByteArray baseList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VexoTaskList Version=\"V1.1\"><Title>Home</Title>"
    "<CATEGORIES><CAT BG=\"1\" FG=\"0\" ID=\"id1\">Work</CAT><CAT BG=\"2\" FG=\"0\" ID=\"id2\">Home</CAT>"
    "</CATEGORIES><TASKS>"
    "<TASK UID=\"a\"><Class>A</Class><CategoryID>id1</CategoryID><CDate>200829</CDate>"
    "<Description>a</Description><isVisible>1</isVisible></TASK>"
    "<TASK UID=\"b\"><Class>A</Class><CategoryID>id0</CategoryID><CDate>200829</CDate>"
    "<Description>b</Description><isVisible>1</isVisible></TASK>"
    "<TASK UID=\"c\"><Class>A</Class><CategoryID>id0</CategoryID><CDate>200829</CDate>"
    "<Description>c</Description><isVisible>1</isVisible></TASK>"
    "</TASKS></VexoTaskList>";

using Edit = std::function<void(const xml::Document&)>;

// Finds a task by its identifier, which stays the same while edits change its text. An unknown
// identifier throws, so a mistyped case ends the test instead of quietly editing nothing.
xml::Node task(const xml::Document& list, const QString& id) {
    for (xml::Node t = tasksElement(list).firstChild(); t; t = t.nextSibling()) {
        if (t.attribute(TaskIdentity::attribute) == id) {
            return t;
        }
    }
    throw std::logic_error("no such task");
}

xml::Node category(const xml::Document& list, const QString& id) {
    for (xml::Node c : list.requireChild(tags::root).requireChild(tags::categories).childElements()) {
        if (c.attribute(QStringLiteral("ID")) == id) {
            return c;
        }
    }
    throw std::logic_error("no such category");
}

// This and the functions down to both() return an edit instead of carrying it out. A row of the
// case table can so state what each side did before there is a document to do it to.
Edit none() {
    return [](const xml::Document&) {};
}
Edit retext(const QString& id, const QString& text) {
    // Captures by value: id and text are references to arguments that may be gone by the time the
    // edit runs.
    return [=](const xml::Document& list) { task(list, id).requireChild(tags::description).setText(text); };
}
Edit recategorise(const QString& id, const QString& categoryId) {
    return
        [=](const xml::Document& list) { task(list, id).requireChild(tags::categoryId).setText(categoryId); };
}
Edit hide(const QString& id) {
    // Visibility belongs to the filter and not to the content of a task. The merge treats the two
    // apart, so hiding b here and changing its text there is no conflict.
    return [=](const xml::Document& list) { task(list, id).requireChild(tags::isVisible).setText("0"); };
}
Edit remove(const QString& id) {
    return [=](const xml::Document& list) { tasksElement(list).removeChild(task(list, id)); };
}
// A new task with that identifier and text, before the task `before` (at the end when empty).
Edit add(const QString& id, const QString& before = {}, const QString& categoryId = "id0") {
    return [=](const xml::Document& list) {
        // Task c of a fresh base list serves as the pattern, so the new task has all the elements
        // that summary() requires. It belongs to another document and has to be imported before it
        // can be inserted.
        const xml::Document donor = parseXml(baseList);
        xml::Node added = list.importNode(task(donor, "c"));
        added.setAttribute(TaskIdentity::attribute, id);
        added.requireChild(tags::description).setText(id);
        added.requireChild(tags::categoryId).setText(categoryId);
        // An empty node as the reference means the end of the list.
        tasksElement(list).insertBefore(added, before.isEmpty() ? xml::Node() : task(list, before));
    };
}
Edit reverse() {
    return [](const xml::Document& list) {
        const xml::Node tasks = tasksElement(list);
        // Each task in turn goes to the front: a b c becomes b a c and then c b a. The loop runs
        // over the collected children, so moving them does not upset it.
        for (const xml::Node& t : tasks.childElements()) {
            tasks.insertBefore(t, tasks.firstChild());
        }
    };
}
Edit retitle(const QString& title) {
    return [=](const xml::Document& list) {
        list.requireChild(tags::root).requireChild(tags::title).setText(title);
    };
}
Edit recaption(const QString& id, const QString& caption) {
    return [=](const xml::Document& list) { category(list, id).setText(caption); };
}
Edit removeCategory(const QString& id) {
    return [=](const xml::Document& list) {
        list.requireChild(tags::root).requireChild(tags::categories).removeChild(category(list, id));
    };
}
// Does not check whether the ID is taken. Two sides can so both add an id3 with different
// captions, the clash that the last row of the case table needs.
Edit addCategory(const QString& id, const QString& caption) {
    return [=](const xml::Document& list) {
        xml::Node added = list.createElement("CAT");
        list.requireChild(tags::root).requireChild(tags::categories).appendChild(added);
        added.setText(caption);
        added.setAttribute("BG", "3");
        added.setAttribute("FG", "0");
        added.setAttribute("ID", id);
    };
}
// Both edits run on the same list, one after the other, so the second sees what the first has
// done.
Edit both(Edit first, Edit second) {
    return [=](const xml::Document& list) {
        first(list);
        second(list);
    };
}

// The merged list in short: title; categories as ID=caption; tasks as text, with the category
// when it has one, "-" when hidden and "*" for an identifier the merge made.
QString summary(const xml::Document& list) {
    const xml::Node root = list.requireChild(tags::root);
    QStringList categories;
    for (const xml::Node& c : root.requireChild(tags::categories).childElements()) {
        categories << c.requireAttribute("ID") + '=' + c.text();
    }
    QStringList tasks;
    for (xml::Node t = tasksElement(list).firstChild(); t; t = t.nextSibling()) {
        QString text = t.requireChild(tags::description).text();
        const QString categoryId = t.requireChild(tags::categoryId).text();
        // The category id0 means none and is left out. The marks follow the text in a fixed order:
        // a hidden task a in id1 with an identifier made by the merge would read a@id1-*.
        if (categoryId != "id0") {
            text += '@' + categoryId;
        }
        if (t.requireChild(tags::isVisible).text() != "1") {
            text += '-';
        }
        // Tells made identifiers by their prefix. The identifiers used in the tests are bare
        // letters, so a star shows that the merge had to put a second version of a task beside the
        // first.
        if (t.requireAttribute(TaskIdentity::attribute).startsWith(TaskIdentity::prefix)) {
            text += '*';
        }
        tasks << text;
    }
    return root.requireChild(tags::title).text() + "; " + categories.join(' ') + "; " + tasks.join(' ');
}

// What the report says, in short.
QString said(const MergeReport& report) {
    QStringList parts;
    // Lists without names leave no trace, and the order of the calls fixes the order of the parts.
    // A report with nothing to say therefore gives an empty string, as the first row of the case
    // table expects.
    const auto add = [&](const char* what, const QStringList& names) {
        if (!names.isEmpty()) {
            parts << QString::fromLatin1(what) + ' ' + names.join(',');
        }
    };
    add("changed", report.tasksChangedThere);
    add("added", report.tasksAddedThere);
    add("deleted", report.tasksDeletedThere);
    add("both", report.tasksChangedOnBothSides);
    add("kept", report.tasksKeptAgainstDeletion);
    add("cat-changed", report.categoriesChangedThere);
    add("cat-added", report.categoriesAddedThere);
    add("cat-deleted", report.categoriesDeletedThere);
    add("cat-both", report.categoriesChangedOnBothSides);
    add("cat-kept", report.categoriesKeptAgainstDeletion);
    // A title changed on both sides is named as that alone, whatever titleChangedThere says.
    if (report.titleChangedOnBothSides) {
        parts << "title-both";
    } else if (report.titleChangedThere) {
        parts << "title";
    }
    if (report.filterChangedThere) {
        parts << "filter";
    }
    if (report.orderTakenFromThere) {
        parts << "order";
    }
    // Set when the merged list holds something that the version on disk lacks. When b is deleted
    // here and changed there, the result is just the list from there, so that row has no
    // "unsaved".
    if (report.unsavedChangesKept) {
        parts << "unsaved";
    }
    return parts.join(" | ");
}

// One row of the table: the edits of either side, both applied to the same base, the merged list
// as summary() writes it and the report as said() writes it. The rule names the row when it fails.
struct MergeCase {
    const char* rule;
    Edit mine;
    Edit theirs;
    const char* merged;
    const char* report;
};

TEST(ListMerge, EachRuleAsOneCase) {
    // Two rows traced. Text b changed to "b here" and "b there": mine keeps the identifier b,
    // theirs follows it under a new one and shows as "b there*". Category id3 added on both sides:
    // Garden keeps id3, Car becomes id4 as the next free ID, and the task y that came with Car
    // moves to id4 too, while x stays in id3.
    const MergeCase cases[] = {
        {"nothing changed", none(), none(), "Home; id1=Work id2=Home; a@id1 b c", ""},
        {"changed only there: theirs", none(), retext("b", "b there"),
         "Home; id1=Work id2=Home; a@id1 b there c", "changed b there"},
        {"changed only here: mine", retext("b", "b here"), none(), "Home; id1=Work id2=Home; a@id1 b here c",
         "unsaved"},
        {"changed alike on both sides: once", retext("b", "same"), retext("b", "same"),
         "Home; id1=Work id2=Home; a@id1 same c", ""},
        {"changed differently on both sides: both, theirs right after mine", retext("b", "b here"),
         retext("b", "b there"), "Home; id1=Work id2=Home; a@id1 b here b there* c", "both b here | unsaved"},
        {"new on either side: kept in list order", add("x"), add("y", "b"),
         "Home; id1=Work id2=Home; a@id1 y b c x", "added y | unsaved"},
        {"new at the start there", none(), add("y", "a"), "Home; id1=Work id2=Home; y a@id1 b c", "added y"},
        {"deleted on one side, unchanged on the other: deleted", remove("a"), remove("c"),
         "Home; id1=Work id2=Home; b", "deleted c | unsaved"},
        {"deleted here, changed there: kept as changed", remove("b"), retext("b", "b there"),
         "Home; id1=Work id2=Home; a@id1 b there c", "kept b there"},
        {"changed here, deleted there: kept as changed", retext("b", "b here"), remove("b"),
         "Home; id1=Work id2=Home; a@id1 b here c", "kept b here | unsaved"},
        {"the order of there when only there moved tasks", retext("b", "b here"), reverse(),
         "Home; id1=Work id2=Home; c b here a@id1", "order | unsaved"},
        {"the order of here when both moved tasks", reverse(), both(reverse(), retext("a", "a there")),
         "Home; id1=Work id2=Home; c b a there@id1", "changed a there"},
        {"filter changed there, text here: both", retext("b", "b here"), hide("b"),
         "Home; id1=Work id2=Home; a@id1 b here- c", "filter | unsaved"},
        {"text changed there, filter here: both", hide("b"), retext("b", "b there"),
         "Home; id1=Work id2=Home; a@id1 b there- c", "changed b there | unsaved"},
        {"title changed there: theirs", none(), retitle("Office"), "Office; id1=Work id2=Home; a@id1 b c",
         "title"},
        {"title changed on both sides: both, mine first", retitle("Desk"), retitle("Office"),
         "Desk / Office; id1=Work id2=Home; a@id1 b c", "title-both | unsaved"},
        {"category changed there: theirs", none(), recaption("id2", "House"),
         "Home; id1=Work id2=House; a@id1 b c", "cat-changed House"},
        {"category deleted there, unused here: deleted", none(), removeCategory("id2"),
         "Home; id1=Work; a@id1 b c", "cat-deleted Home"},
        {"category deleted there, used by a task changed here: kept", recategorise("b", "id2"),
         removeCategory("id2"), "Home; id1=Work id2=Home; a@id1 b@id2 c", "cat-kept Home | unsaved"},
        {"category deleted here, used by a task added there: kept", removeCategory("id2"),
         add("y", {}, "id2"), "Home; id1=Work id2=Home; a@id1 b c y@id2", "added y | cat-kept Home"},
        {"category changed on both sides: the other beside it under a new ID", recaption("id2", "House"),
         recaption("id2", "Flat"), "Home; id1=Work id2=House id3=Flat; a@id1 b c",
         "cat-both House | unsaved"},
        {"category added on both sides under one ID: theirs renamed with its tasks",
         both(addCategory("id3", "Garden"), add("x", {}, "id3")),
         both(addCategory("id3", "Car"), add("y", {}, "id3")),
         "Home; id1=Work id2=Home id3=Garden id4=Car; a@id1 b c x@id3 y@id4",
         "added y | cat-both Garden | unsaved"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.rule);
        // Three documents parsed apart, so an edit on one side can't show up on the other or in
        // the base, and no row sees what an earlier one did.
        const xml::Document base = parseXml(baseList);
        const xml::Document mine = parseXml(baseList);
        const xml::Document theirs = parseXml(baseList);
        c.mine(mine);
        c.theirs(theirs);
        // The result goes into mine; what comes back is the report and the fingerprints for the
        // next merge. Of the base the merge gets fingerprints only, so it can tell that a task
        // changed but not what it said before.
        const MergeOutcome outcome = mergeLists(mine, ListFingerprints::of(base), theirs);
        EXPECT_EQ(summary(mine), QString::fromUtf8(c.merged));
        EXPECT_EQ(said(outcome.report), QString::fromUtf8(c.report));
    }
}

TEST(ListMerge, WithoutABaseNothingIsDeletedAndDifferingVersionsAreBothKept) {
    const xml::Document mine = parseXml(baseList);
    const xml::Document theirs = parseXml(baseList);
    remove("a")(mine);
    retext("b", "b there")(theirs);
    // Empty fingerprints stand for no known base. Task a, missing here, then can't be told from a
    // task added there, so it comes back. For b nobody knows which side changed it, so both
    // versions stay.
    const MergeOutcome outcome = mergeLists(mine, ListFingerprints{}, theirs);
    EXPECT_EQ(summary(mine), "Home; id1=Work id2=Home; a@id1 b b there* c");
    EXPECT_EQ(said(outcome.report), "added a | both b | unsaved");
}

TEST(ListMerge, TheMergedVersionIsTheNextBase) {
    const xml::Document base = parseXml(baseList);
    const xml::Document mine = parseXml(baseList);
    const xml::Document theirs = parseXml(baseList);
    retext("b", "b there")(theirs);
    MergeOutcome first = mergeLists(mine, ListFingerprints::of(base), theirs);
    // The next version there changes c only: b, taken from the first, is no conflict now.
    const xml::Document later = parseXml(theirs.serialize());
    retext("c", "c later")(later);
    retext("a", "a here")(mine);
    // The base is now the version merged last, as the first merge returned it. Measured against
    // that, c is the one change there and a the one change here, so the report names c and nothing
    // about b.
    const MergeOutcome second = mergeLists(mine, first.theirs, later);
    EXPECT_EQ(summary(mine), "Home; id1=Work id2=Home; a here@id1 b there c later");
    EXPECT_EQ(said(second.report), "changed c later | unsaved");
}

TEST(ListMerge, StampsTheBoardGaveInMemoryAreNoChange) {
    // The file has no creation dates at all. The open list gets them below in memory, so the two
    // sides differ in every task before anybody has edited anything.
    const QByteArray unstamped = QByteArray(baseList).replace("<CDate>200829</CDate>", "");
    const xml::Document mine = parseXml(unstamped);
    // As the board build stamps a task without CDate.
    for (xml::Node t = tasksElement(mine).firstChild(); t; t = t.nextSibling()) {
        t.appendChild(mine.createElement(tags::creationDate)).setText("20080209140509_0001");
    }
    // Taken after the stamping and before the edit of c. Taken later, "c here" would belong to the
    // base, and the untouched c of the file would look like a change made there.
    const ListFingerprints base = ListFingerprints::of(mine);
    const xml::Document theirs = parseXml(unstamped);
    retext("b", "b there")(theirs);
    retext("c", "c here")(mine);
    const MergeOutcome outcome = mergeLists(mine, base, theirs);
    // If the creation date counted, each task of the file would seem changed there. Task c,
    // changed here as well, would then stand in the list twice.
    EXPECT_EQ(summary(mine), "Home; id1=Work id2=Home; a@id1 b there c here");
    EXPECT_EQ(said(outcome.report), "changed b there | unsaved");
}

TEST(ListMerge, TheMessageNamesWhatCameFromOutside) {
    MergeReport report;
    report.tasksChangedThere = {"Buy milk"};
    // At 54 characters this is too long for the message: it is cut to its first 39 with an
    // ellipsis as the 40th.
    report.tasksChangedOnBothSides = {"Call the plumber about the leak under the kitchen sink"};
    // Seven names, of which the message shows five and counts the rest as "2 more".
    report.tasksAddedThere = {"1", "2", "3", "4", "5", "6", "7"};
    report.unsavedChangesKept = true;
    // Kinds of change without names get no line, so deletions and categories do not appear here.
    // The reminder at the end goes with the unsaved changes set above.
    EXPECT_EQ(
        report.message("/home/u/todo.xml"),
        "The list file /home/u/todo.xml was changed by another program. Its changes were merged into the "
        "open list; nothing of either side was lost:\n"
        "- tasks changed there: \"Buy milk\"\n"
        "- tasks added there: \"1\", \"2\", \"3\", \"4\", \"5\" and 2 more\n"
        "- changed on both sides, kept twice (the other version right after yours): "
        "\"Call the plumber about the leak under t\u2026\"\n\n"
        "The merged list is not saved yet.");
}

} // namespace
