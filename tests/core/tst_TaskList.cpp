/*
 * Drives a task list through load, restore, save and close on real files, and checks after each
 * step that path, change flag, document, category table and signals agree. A log connected to the
 * list records signals in order; where a test connects it decides which steps are recorded.
 * Failure cases matter most: a failed load empties the list, while a failed save leaves it
 * untouched.
 */
#include "model/TaskList.h"
#include "support/BoardFixtures.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// What the list's signals told, in order.
struct SignalLog {
    // The lambdas hold this and stay connected, so the list must send no signal once the log is
    // gone.
    explicit SignalLog(TaskList& list) {
        QObject::connect(&list, &TaskList::replaced, [this] { events << "replaced"; });
        QObject::connect(&list, &TaskList::changed, [this] { events << "changed"; });
        QObject::connect(&list, &TaskList::saved,
                         [this](const QString& previous) { events << "saved " + previous; });
    }
    QStringList events;
};

const QByteArray homeList = listXml(shownTasks(1), categoryXml("id1", "Home", 0, 255));

TEST(TaskList, ALoadThatFailsLeavesAnEmptyListOfNoFileAndSaysWhy) {
    TestContext t;
    const QString good = writeFile(t.path("good.xml"), homeList);
    // The root element is never closed, so the parser rejects the file.
    const QString broken = writeFile(t.path("broken.xml"), "<VexoTaskList>");
    TaskList list;
    ASSERT_TRUE(list.load(good).ok);
    // Sets the flag that the failed load must clear. The log is connected afterwards, so this
    // change is not in it.
    list.markChanged();
    SignalLog log(list);

    const FileResult result = list.load(broken);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.errorText.startsWith("File " + broken + " not found\n"))
        << result.errorText.toStdString();
    // A failed load leaves a document without children, not the absence of a document.
    ASSERT_TRUE(list.document().has_value());
    EXPECT_FALSE(list.document()->hasChildNodes());
    EXPECT_EQ(list.path(), "");
    EXPECT_FALSE(list.isChanged());
    EXPECT_FALSE(list.categories().hasCategoriesElement());
    EXPECT_EQ(log.events, QStringList{"replaced"});
}

TEST(TaskList, ItsCategoryTableFollowsTheDocument) {
    TestContext t;
    TaskList list;
    ASSERT_TRUE(list.load(writeFile(t.path("list.xml"), homeList)).ok);
    EXPECT_EQ(list.categories().getCaptionByCategoryID("id1"), "Home");
    // A document that is no list has no categories, and binding it does not fail.
    ASSERT_TRUE(list.load(writeFile(t.path("other.xml"), "<OtherList><CATEGORIES/></OtherList>")).ok);
    EXPECT_FALSE(list.categories().hasCategoriesElement());
    list.restore(t.path("list.xml"), parseXml(homeList));
    EXPECT_EQ(list.categories().getCaptionByCategoryID("id1"), "Home");
    list.close();
    EXPECT_FALSE(list.categories().hasCategoriesElement());
}

TEST(TaskList, ASaveUnderANewNameMovesTheListAndNamesTheFileItLeft) {
    TestContext t;
    const QString first = writeFile(t.path("first.xml"), homeList);
    TaskList list;
    ASSERT_TRUE(list.load(first).ok);
    SignalLog log(list);
    list.markChanged();

    const QString second = t.path("second.xml");
    ASSERT_TRUE(list.save(second).ok);
    EXPECT_EQ(list.path(), second);
    EXPECT_FALSE(list.isChanged());
    EXPECT_EQ(readFile(second), list.document()->committedBytes());
    // The signal carries the path from before the save, although path() already gives the new one.
    EXPECT_EQ(log.events, (QStringList{"changed", "saved " + first}));
}

TEST(TaskList, AFailedSaveKeepsTheChangesAndTheFile) {
    TestContext t;
    const QString path = writeFile(t.path("list.xml"), homeList);
    TaskList list;
    // restore leaves the list marked as changed, which is why isChanged() holds below without
    // markChanged.
    list.restore(path, parseXml(homeList));
    SignalLog log(list);

    // The parent folder does not exist, so the file cannot be created.
    const FileResult result = list.save(t.path("no folder/list.xml"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.errorText.isEmpty());
    EXPECT_EQ(list.path(), path);
    EXPECT_TRUE(list.isChanged());
    EXPECT_TRUE(log.events.isEmpty());

    list.close();
    // With no list open the save is refused before the existing file is touched.
    const FileResult nothingOpen = list.save(path);
    EXPECT_FALSE(nothingOpen.ok);
    EXPECT_EQ(nothingOpen.errorText, "No task list is open.");
    EXPECT_EQ(readFile(path), homeList);
}

} // namespace
