/*
 * Builds the main window on a test context and checks it through its named child controls, its
 * entries and the document it holds. A typical test writes a list file, loads it with loadListFile
 * and compares the board, the two text boxes and the enabled commands. Message answers must be
 * queued before the step that brings the box up, which may already be the window's constructor.
 * The failure tests load a good list first, so that what remains on the board shows how far the
 * failed load got.
 */
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "platform/Twips.h"
#include "support/BoardFixtures.h"
#include "support/DialogDriver.h"
#include "support/TaskListFixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <map>

using namespace vexo;
using namespace vexo::test;

namespace {

// Usable only while a list is loaded; together with the names below they make up the ten buttons
// of the top row.
const QStringList listCommands{"cmdAdd", "cmdSaveXML", "cmdCategories", "cmdFilter", "cmdSort", "cmdExport"};
const QStringList alwaysEnabled{"cmdNew", "cmdLoadXML", "cmdAbout", "cmdExit"};

template <typename T> T* control(const QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    // Records the failure but still returns null, since the ASSERT macros can't be used in a
    // function that returns a value.
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

bool enabled(const QWidget& window, const QString& name) {
    return control<QWidget>(window, name)->isEnabled();
}

// The box also carries status texts, such as "List not loaded" or the notice that a file can't be
// read.
QString pathBox(const QWidget& window) {
    return control<QLineEdit>(window, "txtFilePath")->text();
}

QString titleBox(const QWidget& window) {
    return control<QLineEdit>(window, "txtListTitle")->text();
}

QStringList subjects(const frmMain& window) {
    QStringList texts;
    // Entries are numbered from 1 to entryCount, not from 0.
    for (int k = 1; k <= window.entryCount(); ++k) {
        texts << window.entry(k).getDescription();
    }
    return texts;
}

class MainWindowTest : public ::testing::Test {
protected:
    // Every window built on this context looks for classes.dat and warns when it is missing;
    // writing it here keeps that message out of the other tests.
    MainWindowTest() { writeDefaultClassesDat(test); }

    // Calls with the same name write to the same path, so a test that needs two files at once has
    // to name one of them.
    QString listFile(const QByteArray& bytes, const QString& name = "list.xml") {
        return writeFile(test.path(name), bytes);
    }

    TestContext test;
    // Made from `test`, so it must be declared after it.
    AppContext context = test.context();
};

TEST_F(MainWindowTest, StartsWithNoListAndOnlyTheFileCommands) {
    frmMain window(context);
    window.show();
    EXPECT_EQ(window.windowTitle(), "VexoTODO");
    EXPECT_EQ(titleBox(window), "");
    EXPECT_EQ(pathBox(window), "List not loaded");
    for (const QString& name : listCommands) {
        EXPECT_FALSE(enabled(window, name)) << name.toStdString();
    }
    for (const QString& name : alwaysEnabled) {
        EXPECT_TRUE(enabled(window, name)) << name.toStdString();
    }
    EXPECT_FALSE(window.listDOM().has_value());
    EXPECT_EQ(window.entryCount(), 0);
    EXPECT_FALSE(window.listIsChanged());
    EXPECT_FALSE(control<QScrollBar>(window, "vScroll")->isEnabled());
}

TEST_F(MainWindowTest, ControlsSitAtTheirDesignedPlaces) {
    frmMain window(context);
    const QStringList buttons{"cmdAdd",    "cmdNew",  "cmdLoadXML", "cmdSaveXML", "cmdCategories",
                              "cmdFilter", "cmdSort", "cmdExport",  "cmdAbout",   "cmdExit"};
    const QStringList captions{"Add Task", "New List", "Open List", "Save List", "Edit Categories",
                               "Filter",   "Sort",     "Export",    "About",     "Exit"};
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = control<QPushButton>(window, buttons.at(i));
        EXPECT_EQ(button->text(), captions.at(i));
        // The buttons are 960 twips apart but 975 wide, so each reaches 15 twips into the next;
        // cmdSort, with index 6, starts at 5760.
        EXPECT_EQ(button->geometry(), QRect(toPixels(960 * i), 0, toPixels(975), toPixels(795)));
    }
    EXPECT_EQ(control<QWidget>(window, "txtListTitle")->geometry(), QRect(0, 56, 229, 17));
    EXPECT_EQ(control<QWidget>(window, "txtListTitle")->toolTip(), "Task LIst Title");
    EXPECT_EQ(control<QWidget>(window, "txtFilePath")->geometry(), QRect(228, 56, 437, 17));
    EXPECT_TRUE(control<QLineEdit>(window, "txtFilePath")->isReadOnly());
    EXPECT_EQ(control<QWidget>(window, "con")->geometry().topLeft(), QPoint(0, 72));
    EXPECT_EQ(control<QWidget>(window, "con")->width(), toPixels(9555));
    EXPECT_EQ(control<QWidget>(window, "vScroll")->geometry().topLeft(), QPoint(toPixels(9540), 72));
    auto* bar = control<QScrollBar>(window, "vScroll");
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->pageStep(), 10);
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_NE(window.findChild<QObject*>("mainTimer"), nullptr);
    EXPECT_NE(window.findChild<QWidget*>("picClassMenu"), nullptr);
    EXPECT_NE(window.findChild<QWidget*>("classSelector(5)"), nullptr);
    EXPECT_NE(window.findChild<QWidget*>("lblClassSelector2(4)"), nullptr);
    EXPECT_NE(window.findChild<QWidget*>("tvCategories"), nullptr);
}

TEST_F(MainWindowTest, MissingClassesDatWarnsWithItsFullPath) {
    QFile::remove(test.path("classes.dat"));
    // The warning comes from the constructor, so its answer has to be queued before the window
    // exists.
    test.messages.expect(MessageAnswer::Ok);
    frmMain window(context);
    ASSERT_EQ(test.messages.shown().size(), 1u);
    EXPECT_EQ(test.messages.shown().at(0).text, test.path("classes.dat") + " not found!");
    EXPECT_EQ(test.messages.shown().at(0).title, "Warning");
    EXPECT_EQ(test.messages.shown().at(0).icon, MessageIcon::Warning);
    // With no file to read, the built-in description stays, here compared with that of a fresh
    // TaskClasses.
    EXPECT_EQ(test.classes.description(0), TaskClasses().description(0));
}

TEST_F(MainWindowTest, ClassesDatReplacesTheDescriptionsItHas) {
    struct Case {
        int lines;
        int replaced;
    };
    // Of eight lines only the first six are used; with three lines, classes 0 to 2 are replaced
    // and the rest keep their built-in texts.
    for (const Case& c : {Case{8, 6}, Case{6, 6}, Case{3, 3}}) {
        // The descriptions live in the context, so a shared one would carry the texts of one case
        // into the next.
        TestContext local;
        QStringList lines;
        for (int i = 1; i <= c.lines; ++i) {
            lines << QStringLiteral("line %1").arg(i);
        }
        writeClassesDat(local, lines);
        AppContext localContext = local.context();
        frmMain window(localContext);
        for (int i = 0; i < TaskClasses::count; ++i) {
            const QString expected = i < c.replaced ? lines.at(i) : TaskClasses().description(i);
            EXPECT_EQ(local.classes.description(i), expected) << c.lines << " lines, class " << i;
        }
    }
}

TEST_F(MainWindowTest, AFolderNamedClassesDatCountsAsMissing) {
    // The file written by the fixture must go first, or the folder of the same name could not be
    // created.
    QFile::remove(test.path("classes.dat"));
    QDir(test.dir()).mkdir("classes.dat");
    test.messages.expect(MessageAnswer::Ok);
    frmMain window(context);
    EXPECT_EQ(test.messages.texts(), QStringList{test.path("classes.dat") + " not found!"});
}

TEST_F(MainWindowTest, WindowKeepsItsWidthAndAMinimumHeight) {
    frmMain window(context);
    window.show();
    // Window sizes are outer sizes, frame included.
    EXPECT_EQ(window.frameGeometry().width(), toPixels(10100));
    EXPECT_EQ(window.frameGeometry().height(), toPixels(8865));
    // The area height is kept in twips: the outer height less 1080 and 550, which gives 7235 here
    // and 3870 at the minimum height of 5500.
    EXPECT_EQ(window.areaHeight(), 8865 - 1080 - 550);

    // Asks for a window that is both too wide and too low, so that both limits apply in one step.
    window.resize(toPixels(12000), toPixels(3000));
    // The correction may arrive only with later events, so the test waits for the height before it
    // checks the rest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().height() == toPixels(5500); }));
    EXPECT_EQ(window.frameGeometry().width(), toPixels(10100));
    EXPECT_EQ(window.areaHeight(), 5500 - 1080 - 550);
    EXPECT_EQ(toTwips(window.findChild<QWidget*>("vScroll")->height()), window.areaHeight());
}

TEST_F(MainWindowTest, LoadShowsTheVisibleTasksInOrder) {
    QByteArray tasks;
    for (const char* text : {"first", "second", "third"}) {
        TaskSpec task;
        task.description = text;
        tasks += taskXml(task);
    }
    const QString path = listFile(listXml(tasks));
    frmMain window(context);
    window.show();
    window.loadListFile(path);
    EXPECT_EQ(subjects(window), (QStringList{"first", "second", "third"}));
    EXPECT_EQ(titleBox(window), "My Tasks");
    EXPECT_EQ(pathBox(window), path);
    EXPECT_EQ(window.currentFilePath(), path);
    // Filling the title box and the entries during a load must not count as an edit.
    EXPECT_FALSE(window.listIsChanged());
    for (const QString& name : listCommands) {
        EXPECT_TRUE(enabled(window, name)) << name.toStdString();
    }
}

TEST_F(MainWindowTest, UnreadableFileGivesTwoMessagesAndKeepsTheBoard) {
    const QString good = listFile(listXml(shownTasks(2)));
    const QString broken = listFile("<VexoTaskList><Title>x</Title>", "broken.xml");
    const QString missing = test.path("missing.xml");
    // A file that is there but no readable list gets the reason on a second line.
    const std::map<QString, QString> reasons = {
        {missing, ""},
        {broken, "\nPremature end of data in tag VexoTaskList (line 1, column 31)"},
        {test.dir(), "\n" + test.dir() + " is not a file."},
    };
    for (const auto& [path, reason] : reasons) {
        frmMain window(context);
        window.show();
        window.loadListFile(good);
        test.messages.clear();
        // Two boxes follow each other, first the read error and then the format error, and each
        // needs its own answer.
        test.messages.expect(MessageAnswer::Ok);
        test.messages.expect(MessageAnswer::Ok);
        window.loadListFile(path);
        ASSERT_EQ(test.messages.shown().size(), 2u) << path.toStdString();
        EXPECT_EQ(test.messages.shown().at(0).text, "XML-Read-Error: File " + path + " not found" + reason);
        EXPECT_TRUE(test.messages.shown().at(1).text.startsWith("File-Format-Error: "));
        EXPECT_EQ(test.messages.shown().at(1).title, "Error");
        EXPECT_EQ(pathBox(window), "Can't read file " + path);
        // The path is forgotten although the old entries stay on the board, so the window no
        // longer names a file as the open one.
        EXPECT_EQ(window.currentFilePath(), "");
        for (const QString& name : listCommands) {
            EXPECT_FALSE(enabled(window, name)) << name.toStdString();
        }
        EXPECT_EQ(subjects(window), (QStringList{"Task 1", "Task 2"}));
        EXPECT_TRUE(window.isEnabled());
    }
}

struct FormatCase {
    const char* name;
    QByteArray file;
    // The entries and the title left after the failed load; they tell which step of the build was
    // reached.
    QStringList entriesAfter;
    QString titleAfter;
};

TEST_F(MainWindowTest, MalformedListsFailTheBuildAtTheirStep) {
    const QByteArray declaration = "<?xml version=\"1.0\"?>";
    // The cases follow the order of the build. A wrong root stops it before the old board is
    // touched. Without Title the old entries are gone, but the old title remains. Without TASKS
    // the new title is already shown. The comment stops the build after the first task, and the
    // shown task without Class leaves an entry whose description is still empty.
    const std::vector<FormatCase> cases{
        {"no root", declaration + "<OtherList><Title>t</Title><TASKS/></OtherList>", {"Task 1"}, "My Tasks"},
        {"no Title",
         declaration + "<VexoTaskList><TASKS>" + shownTasks(1) + "</TASKS></VexoTaskList>",
         {},
         "My Tasks"},
        {"no TASKS", declaration + "<VexoTaskList><Title>Other</Title></VexoTaskList>", {}, "Other"},
        {"comment between tasks",
         listXml(shownTasks(1) + "<!-- note -->" + shownTasks(1)),
         {"Task 1"},
         "My Tasks"},
        {"shown task without Class",
         listXml("<TASK><CategoryID>id0</CategoryID><CDate>1</CDate><Description>d</Description>"
                 "<isVisible>1</isVisible></TASK>"),
         {""},
         "My Tasks"},
    };
    for (const FormatCase& c : cases) {
        frmMain window(context);
        window.show();
        // This good list supplies the "Task 1" and "My Tasks" that a case may still find
        // afterwards.
        window.loadListFile(listFile(listXml(shownTasks(1))));
        test.messages.clear();
        test.messages.expect(MessageAnswer::Ok);
        window.loadListFile(listFile(c.file, "case.xml"));
        ASSERT_EQ(test.messages.shown().size(), 1u) << c.name;
        EXPECT_TRUE(test.messages.shown().at(0).text.startsWith("File-Format-Error: ")) << c.name;
        EXPECT_EQ(subjects(window), c.entriesAfter) << c.name;
        EXPECT_EQ(titleBox(window), c.titleAfter) << c.name;
        EXPECT_FALSE(enabled(window, "cmdAdd")) << c.name;
    }
}

TEST_F(MainWindowTest, ListsThatLoadDespiteMissingParts) {
    // The task lacks Class, CategoryID and Description, but a hidden task gets no entry, so their
    // absence does no harm. The shown task without Class in the test above fails.
    const QByteArray hiddenBare = "<TASK><isVisible>0</isVisible><CDate>1</CDate></TASK>";
    const QByteArray noCategories = "<?xml version=\"1.0\"?><VexoTaskList><Title>t</Title><TASKS>" +
                                    shownTasks(1) + "</TASKS></VexoTaskList>";
    for (const QByteArray& file : {listXml(hiddenBare + shownTasks(1)), noCategories}) {
        frmMain window(context);
        window.show();
        window.loadListFile(listFile(file));
        EXPECT_EQ(subjects(window), QStringList{"Task 1"});
        EXPECT_TRUE(enabled(window, "cmdAdd"));
    }
}

TEST_F(MainWindowTest, HiddenTasksMakeTheFilterCaptionBold) {
    TaskSpec hidden;
    hidden.isVisible = "0";
    frmMain window(context);
    window.show();
    auto* filter = control<QPushButton>(window, "cmdFilter");

    window.loadListFile(listFile(listXml(taskXml(hidden) + taskXml(hidden))));
    EXPECT_EQ(window.entryCount(), 0);
    // The bold caption is the user's sign that tasks exist which the board does not show.
    EXPECT_TRUE(filter->font().bold());
    EXPECT_TRUE(window.filterSignalPending());

    window.loadListFile(listFile(listXml({}), "empty.xml"));
    // An empty list has no entries either, but nothing is hidden, so the sign must go away again.
    EXPECT_FALSE(filter->font().bold());

    window.loadListFile(listFile(listXml(shownTasks(2)), "shown.xml"));
    EXPECT_FALSE(filter->font().bold());
    EXPECT_FALSE(window.filterSignalPending());
}

TEST_F(MainWindowTest, TasksWithoutStampGetNumberedBuildStamps) {
    TaskSpec unstamped;
    unstamped.creationDate.clear();
    TaskSpec stamped;
    stamped.creationDate = "20010101";
    const QString path = listFile(listXml(taskXml(unstamped) + taskXml(stamped) + taskXml(unstamped)));
    frmMain window(context);
    window.loadListFile(path);
    EXPECT_FALSE(window.listIsChanged());
    const QByteArray saved = window.listDOM()->serialize();
    // Only tasks without a stamp are counted: the first gets _0001, the middle one keeps its own
    // date, and the third gets _0002. The stamps go into the document without marking the list as
    // changed.
    EXPECT_TRUE(saved.contains("<CDate>20080209140509_0001</CDate>"));
    EXPECT_TRUE(saved.contains("<CDate>20010101</CDate>"));
    EXPECT_TRUE(saved.contains("<CDate>20080209140509_0002</CDate>"));
    EXPECT_FALSE(saved.contains("_0003"));
    EXPECT_EQ(test::identifiersOf(saved).size(), 3); // given at the same time, also unmarked
}

TEST_F(MainWindowTest, MoreThanTwoHundredShownTasksGiveExactlyTwoHundredEntries) {
    const QString path = listFile(listXml(shownTasks(203)));
    frmMain window(context);
    window.show();
    test.messages.expect(MessageAnswer::Ok);
    window.loadListFile(path);
    // The three surplus tasks bring up one message, not three.
    EXPECT_EQ(test.messages.texts(),
              QStringList{"Error: Reached max. number of entries. Max number of entries is 200"});
    ASSERT_EQ(window.entryCount(), 200);
    for (int k = 1; k <= 200; ++k) {
        EXPECT_EQ(window.entry(k).getDescription(), QStringLiteral("Task %1").arg(k));
    }
    // Reaching the limit is not a failed load, so the list commands stay enabled.
    EXPECT_TRUE(enabled(window, "cmdAdd"));
}

// A full board tells of its limit when the list opens and at every Add Task, which then adds
// nothing: a task without an entry could be neither seen nor reached. The rebuilds of Sort and
// of the removal pass do not tell it again (the message service fails on a box not expected).
TEST_F(MainWindowTest, AFullBoardTellsItsLimitOncePerListAndAddsNothing) {
    const QString path = listFile(listXml(shownTasks(203)));
    frmMain window(context);
    window.show();
    test.messages.expect(MessageAnswer::Ok);
    window.loadListFile(path);
    ASSERT_EQ(test.messages.shown().size(), 1u);
    // Taken after loading, because the load itself adds identifiers that the file may not have.
    const QByteArray opened = window.listDOM()->serialize();

    test.messages.expect(MessageAnswer::Ok);
    QTest::mouseClick(control<QPushButton>(window, "cmdAdd"), Qt::LeftButton);
    // The messages were not cleared, so the list holds the text from opening and the one from Add
    // Task.
    EXPECT_EQ(test.messages.texts(),
              QStringList(2, "Error: Reached max. number of entries. Max number of entries is 200"));
    EXPECT_EQ(window.listDOM()->serialize(), opened);
    EXPECT_FALSE(window.listIsChanged());
    EXPECT_EQ(window.entryCount(), 200);

    EXPECT_TRUE(whileModal(
        "frmSort", [&] { QTest::mouseClick(control<QPushButton>(window, "cmdSort"), Qt::LeftButton); },
        [](QWidget& dialog) { click(dialog, "cmdOK"); }));
    // Clicking the class label opens the class choice for entry 1, and choice 5 marks its task for
    // removal; the timer pass then takes it out.
    QTest::mouseClick(window.entry(1).panel()->findChild<QLabel*>("lblClass"), Qt::LeftButton);
    QTest::mouseClick(control<QWidget>(window, "classSelector(5)"), Qt::LeftButton);
    // Called directly, so the test does not depend on when the real timer fires.
    window.onMainTimerTick();
    EXPECT_EQ(test.messages.shown().size(), 2u);
    EXPECT_EQ(window.entryCount(), 200);
    // One of the 203 tasks has been removed from the document. The remaining 202 still exceed the
    // limit, so the board is full again with 200 entries.
    EXPECT_EQ(window.listDOM()->serialize().count("<TASK UID="), 202);

    // Loading the list again, even from the same path, counts as a new opening and tells of the
    // limit once more.
    test.messages.expect(MessageAnswer::Ok);
    window.loadListFile(path);
    EXPECT_EQ(test.messages.shown().size(), 3u);
}

TEST_F(MainWindowTest, TitleEditsGoIntoTheDocumentAndMarkAChange) {
    frmMain window(context);
    window.show();
    window.loadListFile(listFile(listXml(shownTasks(1))));
    auto* title = control<QLineEdit>(window, "txtListTitle");
    title->selectAll();
    QTest::keyClicks(title, "Renamed");
    // The edit reaches the document as it is typed, without a save or a change of focus.
    EXPECT_TRUE(window.listDOM()->serialize().contains("<Title>Renamed</Title>"));
    EXPECT_TRUE(window.listIsChanged());
}

TEST_F(MainWindowTest, AddTaskAppendsAFocusedEntryAndMarksTheListChanged) {
    frmMain window(context);
    window.show();
    // A widget reports focus only in the active window, so the hasFocus check below depends on
    // this.
    QApplication::setActiveWindow(&window);
    window.loadListFile(listFile(listXml(shownTasks(1))));
    QTest::mouseClick(control<QPushButton>(window, "cmdAdd"), Qt::LeftButton);
    ASSERT_EQ(window.entryCount(), 2);
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(window.entry(2).getDescription(), "");
    EXPECT_EQ(window.entry(2).getClass(), "A");
    EXPECT_TRUE(window.entry(2).panel()->findChild<QTextEdit*>("txtSubject")->hasFocus());
    const QByteArray saved = window.listDOM()->serialize();
    // The closing TASKS tag in the expected text proves that the new task is the last one. Its
    // identifier is stripped first, since it would stand inside the TASK tag. The date is written
    // without leading zeros, 200829, unlike the build stamps that begin with 20080209.
    EXPECT_TRUE(test::withoutIdentifiers(saved).contains(
        "<TASK><Class>A</Class><CategoryID>id0</CategoryID><CDate>200829</CDate><Description/>"
        "<isVisible>1</isVisible></TASK></TASKS>"));
    // The loaded task and the added one each carry an identifier.
    EXPECT_EQ(test::identifiersOf(saved).size(), 2);
}

} // namespace
