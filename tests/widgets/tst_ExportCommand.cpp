#include "app/frmMain.h"
#include "document/BoardBuildWalk.h"
#include "export/ExportCommand.h"
#include "model/BoardLayout.h"
#include "model/Housekeeping.h"
#include "support/BoardFixtures.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestDoubles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexo;
using test::readFile;
using test::TaskSpec;

namespace {

const char* const formats[] = {"text", "html", "ics"};

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

class ExportCommandTest : public ::testing::Test {
protected:
    ExportCommandTest() { test::writeDefaultClassesDat(t); }

    CommandResult runCommand(const QStringList& arguments) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = ExportCommand::run(arguments, t.clock, out, err);
        return {status, out.str(), err.str()};
    }

    // What the program writes: Open List, the housekeeping ticks, then Export with the given type.
    QByteArray programExport(const QString& list, int type) {
        AppContext context = t.context();
        frmMain main(context);
        main.loadListFile(list);
        while (main.deletedTaskPending()) {
            main.onMainTimerTick();
        }
        const QString target = t.path(QStringLiteral("program.%1").arg(type));
        t.fileDialog.expectPath(target);
        bool exported = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto* option = dialog->findChild<QRadioButton*>(QStringLiteral("optExportType(%1)").arg(type));
            ASSERT_NE(option, nullptr);
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
            ASSERT_TRUE(option->isChecked());
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
            exported = true;
        });
        QTest::mouseClick(main.findChild<QPushButton*>("cmdExport"), Qt::LeftButton);
        EXPECT_TRUE(exported);
        return readFile(target);
    }

    void expectSameBytesAsTheProgram(const QString& list) {
        const QByteArray original = readFile(list);
        for (int type = 0; type < 3; ++type) {
            const QString target = t.path(QStringLiteral("command.%1").arg(type));
            const CommandResult result = runCommand({list, "--format", formats[type], "--output", target});
            EXPECT_EQ(result.status, ExportCommand::exitSuccess) << result.err;
            const QByteArray written = readFile(target);
            EXPECT_FALSE(written.isEmpty());
            EXPECT_EQ(written, programExport(list, type)) << formats[type];
            EXPECT_EQ(readFile(list), original) << "the list file is only read";
        }
    }

    test::TestContext t;
};

TEST_F(ExportCommandTest, WritesWhatTheProgramWritesForASmallListWithStampsAndDeletedTasks) {
    const QByteArray tasks = test::taskXml({"A", "id1", "Buy paint</BR>for the door", "1", ""}) +
                             test::taskXml({"F", "id2", "to be removed", "1"}) +
                             test::taskXml({"E", "id0", "Tax return", "1", ""}) +
                             test::taskXml({"C", "id9", "hidden & <odd>", "0", ""}) +
                             test::taskXml({"B", "id2", "Müller € 日本", "1"});
    const QByteArray categories =
        test::categoryXml("id1", "Work", 0, 16777215) + test::categoryXml("id2", "Home, garden", 255, 65280);
    const QString list = test::writeFile(t.path("list.xml"), test::listXml(tasks, categories));
    expectSameBytesAsTheProgram(list);
}

TEST_F(ExportCommandTest, WritesWhatTheProgramWritesForTheSampleList) {
    expectSameBytesAsTheProgram(QStringLiteral(VEXO_SOURCE_DIR "/examples/sample-list.xml"));
}

TEST_F(ExportCommandTest, WritesWhatTheProgramWritesForTenThousandTasks) {
    QByteArray tasks;
    for (int i = 0; i < 10000; ++i) {
        const QString taskClass(QChar(u'A' + i % 5));
        tasks += test::taskXml({taskClass, QStringLiteral("id%1").arg(i % 7),
                                QStringLiteral("Task %1</BR>second line").arg(i), i % 13 == 0 ? "0" : "1",
                                i % 11 == 0 ? QString() : QStringLiteral("2008%1").arg(i)});
    }
    const QByteArray categories =
        test::categoryXml("id1", "One", 0, 255) + test::categoryXml("id3", "Three", 0, 0);
    const QString list = test::writeFile(t.path("big.xml"), test::listXml(tasks, categories));
    t.messages.answerAllOk(); // the board's entry limit, once per build
    expectSameBytesAsTheProgram(list);
}

// The program keeps libxml2's memory in regions of its own until it ends; its exports are the
// bytes written here with the ordinary allocator. The texts grow the parser's buffers step by
// step, and one of them is past the parser's size limit, so that the list is read twice. (The
// page is left out: it carries the day of the export, which here is the test's clock.)
TEST_F(ExportCommandTest, TheProgramWritesWhatTheCommandWritesInThisProcess) {
    QByteArray tasks;
    for (int i = 0; i < 5000; ++i) {
        const QString description =
            QStringLiteral("Task %1 & <b> caf\u00e9 \u20ac \u65e5\u672c</BR>").arg(i) +
            QString(i % 400, u'x');
        tasks += test::taskXml({QString(QChar(u'A' + i % 6)), QStringLiteral("id%1").arg(i % 3), description,
                                i % 9 == 0 ? "0" : "1"});
    }
    tasks += test::taskXml({"B", "id1", QString(11 * 1024 * 1024, u'y'), "1"});
    const QByteArray categories = test::categoryXml("id1", "Work & more", 0, 255);
    const QString list = test::writeFile(t.path("list.xml"), test::listXml(tasks, categories));
    for (const char* format : {"text", "ics"}) {
        const QString here = t.path(QStringLiteral("here.%1").arg(format));
        const CommandResult result = runCommand({list, "--format", format, "--output", here});
        ASSERT_EQ(result.status, ExportCommand::exitSuccess) << result.err;
        const QString there = t.path(QStringLiteral("there.%1").arg(format));
        QProcess program;
        program.start(QStringLiteral(VEXO_EXPORT_PROGRAM), {list, "--format", format, "--output", there});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), ExportCommand::exitSuccess)
            << program.readAllStandardError().toStdString();
        EXPECT_EQ(readFile(there), readFile(here)) << format;
    }
}

TEST_F(ExportCommandTest, UnreadableListsFailWithTheProgramsMessagesAndWriteNothing) {
    test::writeFile(t.path("broken.xml"), "<VexoTaskList><Title>x</VexoTaskList>");
    QDir(t.dir()).mkdir("folder");
    for (const QString& name :
         {QStringLiteral("missing.xml"), QStringLiteral("broken.xml"), QStringLiteral("folder")}) {
        const QString target = t.path("out.html");
        const CommandResult result = runCommand({t.path(name), "--format", "html", "--output", target});
        EXPECT_EQ(result.status, ExportCommand::exitFailure) << name.toStdString();
        EXPECT_NE(result.err.find("XML-Read-Error: File " + t.path(name).toStdString() + " not found"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("(line 1, column 38)\n") != std::string::npos, name == "broken.xml")
            << result.err;
        EXPECT_NE(result.err.find("File-Format-Error: "), std::string::npos) << result.err;
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

TEST_F(ExportCommandTest, ADashForTheOutputWritesTheSameBytesToStandardOutput) {
    const QString list = test::writeFile(
        t.path("list.xml"),
        test::listXml(test::taskXml({"A", "id0", "café and more</BR>line two", "1", "2008"})));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(t.dir()));
    for (const char* format : formats) {
        const QString target = t.path(QStringLiteral("file.") + format);
        ASSERT_EQ(runCommand({list, "--format", format, "--output", target}).status,
                  ExportCommand::exitSuccess);
        const CommandResult piped = runCommand({list, "--format", format, "--output", "-"});
        EXPECT_EQ(piped.status, ExportCommand::exitSuccess) << format << piped.err;
        EXPECT_EQ(QByteArray::fromStdString(piped.out), readFile(target)) << format;
        EXPECT_TRUE(piped.err.empty()) << piped.err;
        EXPECT_FALSE(QFileInfo::exists(t.path("-"))) << "no file named -";
    }
    test::writeFile(t.path("broken.xml"), "<VexoTaskList><Title>x</VexoTaskList>");
    const CommandResult broken = runCommand({t.path("broken.xml"), "--format", "text", "--output", "-"});
    QDir::setCurrent(before);
    EXPECT_EQ(broken.status, ExportCommand::exitFailure);
    EXPECT_TRUE(broken.out.empty()) << broken.out;
    EXPECT_NE(broken.err.find("File-Format-Error: "), std::string::npos) << broken.err;
}

TEST_F(ExportCommandTest, ALargeExportReachesStandardOutputWholeAndAClosedOutputIsAFailure) {
    QByteArray tasks;
    for (int i = 0; i < 20000; ++i) {
        tasks +=
            test::taskXml({"A", "id0", QStringLiteral("task %1 with a longer text").arg(i), "1", "2008"});
    }
    const QString list = test::writeFile(t.path("list.xml"), test::listXml(tasks));
    const QString target = t.path("file.ics");
    ASSERT_EQ(runCommand({list, "--format", "ics", "--output", target}).status, ExportCommand::exitSuccess);
    ASSERT_GT(readFile(target).size(), 3 << 20);
    const CommandResult piped = runCommand({list, "--format", "ics", "--output", "-"});
    EXPECT_EQ(piped.status, ExportCommand::exitSuccess) << piped.err;
    EXPECT_EQ(QByteArray::fromStdString(piped.out), readFile(target));

    std::ostringstream closed;
    closed.setstate(std::ios::badbit);
    std::ostringstream err;
    EXPECT_EQ(ExportCommand::run({list, "--format", "ics", "--output", "-"}, t.clock, closed, err),
              ExportCommand::exitFailure);
    EXPECT_NE(err.str().find("cannot be written to standard output"), std::string::npos) << err.str();
}

TEST_F(ExportCommandTest, AnUnwritableOutputIsTheWritersFailure) {
    const QString list = test::writeFile(t.path("list.xml"), test::listXml(test::taskXml({})));
    QDir(t.dir()).mkdir("locked");
    test::ReadOnlyFolder locked(t.path("locked"));
    ASSERT_TRUE(locked.isEffective());
    const char* const prefixes[] = {"Text-Export-Error: ", "HTML-Export-Error: ", "ICS-Export-Error: "};
    for (int type = 0; type < 3; ++type) {
        const CommandResult result =
            runCommand({list, "--format", formats[type], "--output", t.path("locked/out")});
        EXPECT_EQ(result.status, ExportCommand::exitFailure);
        EXPECT_NE(result.err.find(prefixes[type]), std::string::npos) << result.err;
        EXPECT_FALSE(QFileInfo::exists(t.path("locked/out")));
    }
}

TEST_F(ExportCommandTest, BadArgumentsPrintTheUsageAndWriteNothing) {
    const QString list = test::writeFile(t.path("list.xml"), test::listXml(test::taskXml({})));
    const QString target = t.path("out");
    const QStringList cases[] = {
        {list, "--format", "pdf", "--output", target},
        {list, "--output", target},
        {list, "--format", "html"},
        {"--format", "html", "--output", target},
        {list, list, "--format", "html", "--output", target},
        {list, "--format", "html", "--output", target, "--colour"},
        {list, "--format"},
        {list, "--format", "ics", "--output", "https://dav.example.org/tasks/"},
        {list, "--format", "ical", "--output", "https://alice:secret@dav.example.org/tasks/"},
        {list, "--format", "ical", "--output", "https://"},
        {list, "--format", "ical", "--output", "https://dav.example.org/tasks/", "--timeout", "0"},
        {list, "--format", "ical", "--output", "https://dav.example.org/tasks/", "--timeout", "soon"},
        {},
    };
    for (const QStringList& arguments : cases) {
        const CommandResult result = runCommand(arguments);
        EXPECT_EQ(result.status, ExportCommand::exitUsage) << arguments.join(' ').toStdString();
        EXPECT_NE(result.err.find("Usage: vexotodo-export"), std::string::npos);
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    const CommandResult help = runCommand({"--help"});
    EXPECT_EQ(help.status, ExportCommand::exitSuccess);
    EXPECT_NE(help.out.find("Usage: vexotodo-export"), std::string::npos);
    for (const char* version : {"--version", "-v"}) {
        const CommandResult shown = runCommand({version});
        EXPECT_EQ(shown.status, ExportCommand::exitSuccess);
        EXPECT_EQ(shown.out, "vexotodo-export 1.0.1\n");
    }
    EXPECT_EQ(runCommand({list, "--format=text", "--output=" + target}).status, ExportCommand::exitSuccess);
    EXPECT_TRUE(QFileInfo::exists(target));
}

// A random list around the board's entry limit: shown and hidden tasks of every class, DELETE
// ones among them, hidden tasks without Class, tasks without CDate, and with brokenShare a
// shown task now and then that lacks its Description.
struct RandomListShape {
    int tasks;
    double shownShare;
    double deleteShare;
    double brokenShare = 0;
};

QByteArray randomList(std::mt19937& random, const RandomListShape& shape) {
    std::uniform_real_distribution<double> share(0, 1);
    QByteArray tasks;
    for (int i = 0; i < shape.tasks; ++i) {
        const bool shown = share(random) < shape.shownShare;
        const QString taskClass = share(random) < shape.deleteShare
                                      ? QStringLiteral("F")
                                      : QString(QChar(u'A' + static_cast<int>(random() % 5)));
        QByteArray task = test::taskXml({taskClass, QStringLiteral("id%1").arg(random() % 3),
                                         QStringLiteral("task %1").arg(i), shown ? "1" : "0",
                                         random() % 3 == 0 ? QString() : QStringLiteral("200829")});
        if (!shown && random() % 20 == 0) {
            task.replace("<Class>" + taskClass.toLatin1() + "</Class>", "");
        }
        if (shown && share(random) < shape.brokenShare) {
            task.replace(QByteArray("<Description>task ") + QByteArray::number(i) + "</Description>", "");
        }
        tasks += task;
    }
    return test::listXml(tasks, test::categoryXml("id1", "One", 0, 255));
}

// The window's housekeeping without the window: a removal pass and a rebuild on every tick
// while one of the board's entries shows a task of class "F".
class PassesBoard : public BoardBuildTarget {
public:
    void bindDocument(const xml::Document&) override {}
    void clearBoard() override {
        entries = 0;
        deletedShown = false;
    }
    void showTitle(const xml::Node&) override {}
    bool addEntry() override { return entries < BoardLayout::maxEntries && ++entries > 0; }
    void setTaskDOMElement(const xml::Node&) override {}
    void setClass(const QString& classText) override {
        TaskClasses::classIndex(classText);
        deletedShown = deletedShown || classText == u"F";
    }
    void setCategory(const QString&) override {}
    void setDescription(const QString&) override {}
    void setAsNotChanged() override {}
    void setHiddenTasksMet(bool) override {}
    void showNoTasks() override {}

    int entries = 0;
    bool deletedShown = false;
};

struct LoadedList {
    QByteArray document;
    QString failure; // the first File-Format-Error, if any
};

LoadedList afterTickPasses(const QString& path, const Clock& clock) {
    xml::Document listDOM;
    listDOM.load(path);
    PassesBoard board;
    try {
        walkBoardBuild(listDOM, clock, board);
        while (board.deletedShown) {
            Housekeeping::removeFirstDeletedTask(listDOM);
            walkBoardBuild(listDOM, clock, board);
        }
    } catch (const std::exception& error) {
        return {{}, QStringLiteral("File-Format-Error: ") + QString::fromUtf8(error.what())};
    }
    return {listDOM.serialize(), {}};
}

LoadedList afterExportLoad(const QString& path, const Clock& clock) {
    xml::Document listDOM;
    CategoryTable categories;
    const ExportCommand::ListRead read = ExportCommand::loadList(path, listDOM, clock, categories);
    if (!read.ok) {
        return {{}, read.messages.join(u'\n')};
    }
    EXPECT_TRUE(read.messages.empty()) << read.messages.join(u'\n').toStdString();
    return {listDOM.serialize(), {}};
}

// The list file is never written, so only a format that names its tasks needs identifiers for
// the tasks that have none.
TEST_F(ExportCommandTest, OnlyAFormatThatNamesTasksGivesThemIdentifiers) {
    const QString list = test::writeFile(t.path("list.xml"), test::listXml(test::shownTasks(3)));
    for (const ExportCommand::Identities identities :
         {ExportCommand::Identities::Assign, ExportCommand::Identities::Skip}) {
        xml::Document listDOM;
        CategoryTable categories;
        const ExportCommand::ListRead read =
            ExportCommand::loadList(list, listDOM, t.clock, categories, identities);
        ASSERT_TRUE(read.ok);
        // No message: the program shows none for this list.
        EXPECT_TRUE(read.messages.empty()) << read.messages.join(u'\n').toStdString();
        EXPECT_EQ(listDOM.serialize().count("UID=\""),
                  identities == ExportCommand::Identities::Assign ? 3 : 0);
    }
}

TEST_F(ExportCommandTest, RemovesTheDeletedTasksAsTheTickPassesDoOnRandomLists) {
    std::mt19937 random(12);
    const RandomListShape shapes[] = {
        {0, 1, 0.5},      {30, 0.8, 0.3},  {250, 1, 0.02}, {260, 0.9, 0.1},        {420, 0.7, 0.3},
        {450, 0.95, 0.6}, {300, 0.2, 0.5}, {600, 1, 0.01}, {500, 0.9, 0.2, 0.004}, {500, 0.8, 0.4, 0.01}};
    int removed = 0;
    int failed = 0;
    for (int round = 0; round < 6; ++round) {
        for (const RandomListShape& shape : shapes) {
            const QByteArray bytes = randomList(random, shape);
            const QString list = test::writeFile(t.path("random.xml"), bytes);
            const LoadedList expected = afterTickPasses(list, t.clock);
            const LoadedList actual = afterExportLoad(list, t.clock);
            ASSERT_EQ(actual.failure, expected.failure) << shape.tasks << " tasks, round " << round;
            ASSERT_EQ(actual.document, expected.document) << shape.tasks << " tasks, round " << round;
            removed += bytes.count("<TASK>") - actual.document.count("<TASK>");
            failed += actual.failure.isEmpty() ? 0 : 1;
        }
    }
    // The lists exercised what they are for: removals and failures at the entry limit.
    EXPECT_GT(removed, 500);
    EXPECT_GT(failed, 3);
    EXPECT_LT(failed, 12);
}

TEST_F(ExportCommandTest, LeavesTheDocumentTheWindowLeavesAfterItsTicks) {
    std::mt19937 random(7);
    t.messages.answerAllOk(); // the board's entry limit, once per build
    const RandomListShape shapes[] = {{300, 0.95, 0.05}, {280, 0.9, 0.2}, {60, 0.7, 0.4}};
    for (const RandomListShape& shape : shapes) {
        const QString list = test::writeFile(t.path("random.xml"), randomList(random, shape));
        AppContext context = t.context();
        frmMain main(context);
        main.loadListFile(list);
        int ticks = 0;
        while (main.deletedTaskPending()) {
            main.onMainTimerTick();
            ++ticks;
        }
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(afterExportLoad(list, t.clock).document, main.listDOM()->serialize()) << shape.tasks;
    }
}

// The list file under its own and other names: same file, same device and inode.
TEST_F(ExportCommandTest, AnOutputThatIsTheListItselfIsRefusedUnderEveryName) {
    const QString list = test::writeFile(t.path("list.xml"), test::listXml(test::shownTasks(2)));
    const QByteArray listBytes = readFile(list);
    QDir(t.dir()).mkdir("sub");
    ASSERT_TRUE(QFile::link(list, t.path("symlink.xml")));
    ASSERT_EQ(
        ::link(QFile::encodeName(list).constData(), QFile::encodeName(t.path("hardlink.xml")).constData()),
        0);
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(t.dir()));
    const QStringList entriesBefore =
        QDir(t.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const struct {
        QString list;
        QString output;
    } cases[] = {
        {list, list},
        {list, "./list.xml"},
        {"list.xml", t.path("sub/../list.xml")},
        {list, t.path("symlink.xml")},
        {t.path("symlink.xml"), list},
        {list, "hardlink.xml"},
    };
    int format = 0;
    for (const auto& c : cases) {
        const char* const name = formats[format++ % 3];
        SCOPED_TRACE(c.output.toStdString() + " as " + name);
        const CommandResult result = runCommand({c.list, "--format", name, "--output", c.output});
        EXPECT_EQ(result.status, ExportCommand::exitUsage);
        EXPECT_NE(result.err.find("vexotodo-export: the output file " + c.output.toStdString() +
                                  " is the list file itself, which is only read"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(readFile(list), listBytes);
    }
    EXPECT_EQ(QDir(t.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
    EXPECT_TRUE(QFileInfo(t.path("symlink.xml")).isSymLink());
    EXPECT_TRUE(QDir::setCurrent(previousFolder));
}

// Writes past a size fail as on a full disk: the first write stops short at the limit, and
// only the next one tells the system's reason (here EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{bytes, saved_.rlim_max};
        isEffective_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isEffective() const { return isEffective_; }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
    bool isEffective_ = false;
};

// The disk fills up at the first write of a small export, and half way through a large one,
// whose first megabyte has reached the temporary file already.
TEST_F(ExportCommandTest, AFullDiskKeepsTheEarlierExportWholeAndTellsTheSystemsReason) {
    const struct {
        int tasks;
        rlim_t limit;
    } disks[] = {{300, 4096}, {60000, 5 << 18}};
    const QByteArray earlier = QByteArray(1000, 'e') + "\r\n";
    const char* const prefixes[] = {"Text-Export-Error: ", "HTML-Export-Error: ", "ICS-Export-Error: "};
    for (const auto& disk : disks) {
        const QString list = test::writeFile(t.path("list.xml"), test::listXml(test::shownTasks(disk.tasks)));
        for (int type = 0; type < 3; ++type) {
            SCOPED_TRACE(std::string(formats[type]) + " with " + std::to_string(disk.tasks) + " tasks");
            const QString target = test::writeFile(t.path("earlier"), earlier);
            const QStringList entriesBefore = QDir(t.dir()).entryList(QDir::Files | QDir::Hidden);
            CommandResult result;
            {
                const FileSizeLimit limit(disk.limit);
                ASSERT_TRUE(limit.isEffective());
                result = runCommand({list, "--format", formats[type], "--output", target});
            }
            EXPECT_EQ(result.status, ExportCommand::exitFailure);
            EXPECT_NE(result.err.find(std::string(prefixes[type]) + "The file " + target.toStdString() +
                                      " cannot be written: " + std::strerror(EFBIG)),
                      std::string::npos)
                << result.err;
            EXPECT_EQ(readFile(target), earlier);
            EXPECT_EQ(QDir(t.dir()).entryList(QDir::Files | QDir::Hidden), entriesBefore)
                << "no temporary file is left";
        }
    }
}

// A pipe (or a device such as /dev/stdout) has no earlier contents to keep: renaming a file over
// it would put a plain file in its place, so it is written as it is.
TEST_F(ExportCommandTest, APipeIsWrittenInPlace) {
    const QString list = test::writeFile(t.path("list.xml"), test::listXml(test::shownTasks(2)));
    const QString pipe = t.path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        const CommandResult result = runCommand({list, "--format", format, "--output", pipe});
        EXPECT_EQ(result.status, ExportCommand::exitSuccess) << result.err;
        QByteArray piped(1 << 16, '\0');
        const ssize_t size = ::read(reader, piped.data(), piped.size());
        ASSERT_GT(size, 0);
        piped.truncate(size);
        ASSERT_EQ(runCommand({list, "--format", format, "--output", t.path("file")}).status,
                  ExportCommand::exitSuccess);
        EXPECT_EQ(piped, readFile(t.path("file")));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
    ::close(reader);
}

} // namespace
