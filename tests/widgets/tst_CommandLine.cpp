#include "app/CommandLine.h"
#include "app/frmMain.h"
#include "support/BoardFixtures.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sstream>

using namespace vexo;
using namespace vexo::test;

namespace {

struct Parsed {
    CommandLine::StartRequest request;
    std::string out;
    std::string err;
};

Parsed parse(const QStringList& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    CommandLine::StartRequest request = CommandLine::parse(QStringList{"vexotodo"} + arguments, out, err);
    return {request, out.str(), err.str()};
}

TEST(CommandLine, StartsWithTheListGivenOrWithNone) {
    const struct {
        QStringList arguments;
        QString list;
    } cases[] = {
        {{}, ""},
        {{"lists/work.xml"}, "lists/work.xml"},
        {{"--", "-odd name.xml"}, "-odd name.xml"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.request.exitStatus.has_value()) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.request.listPath, c.list);
        EXPECT_TRUE(parsed.out.empty());
        EXPECT_TRUE(parsed.err.empty());
    }
}

TEST(CommandLine, HelpVersionAndBadArgumentsEndTheProgramWithTheirAnswer) {
    const struct {
        QStringList arguments;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "Usage: vexotodo [LIST]", nullptr},
        {{"-h", "list.xml"}, 0, "Usage: vexotodo [LIST]", nullptr},
        {{"--version"}, 0, "vexotodo 1.0.1\n", nullptr},
        {{"-v"}, 0, "vexotodo 1.0.1\n", nullptr},
        {{"--colour"}, 2, nullptr, "vexotodo: Unknown option 'colour'."},
        {{"one.xml", "two.xml"}, 2, nullptr, "vexotodo: more than one list given"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        ASSERT_TRUE(parsed.request.exitStatus.has_value()) << label;
        EXPECT_EQ(*parsed.request.exitStatus, c.status) << label;
        if (c.out) {
            EXPECT_EQ(parsed.out.find(c.out), 0u) << label << ": " << parsed.out;
            EXPECT_TRUE(parsed.err.empty()) << label;
        } else {
            EXPECT_TRUE(parsed.out.empty()) << label;
            EXPECT_EQ(parsed.err.find(c.err), 0u) << label << ": " << parsed.err;
            EXPECT_NE(parsed.err.find("Usage: vexotodo [LIST]"), std::string::npos) << label;
        }
    }
}

// The real programs, with no display of any kind to connect to.
TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        headless.remove(name);
    }
    const struct {
        const char* program;
        QStringList arguments;
        int status;
        const char* out;
    } cases[] = {
        {VEXO_PROGRAM, {"--help"}, 0, "Usage: vexotodo [LIST]"},
        {VEXO_PROGRAM, {"--version"}, 0, "vexotodo 1.0.1\n"},
        {VEXO_PROGRAM, {"--no-such-option"}, 2, ""},
        {VEXO_EXPORT_PROGRAM, {"--version"}, 0, "vexotodo-export 1.0.1\n"},
        {VEXO_EXPORT_PROGRAM, {"--help"}, 0, "Usage: vexotodo-export"},
    };
    for (const auto& c : cases) {
        QProcess process;
        process.setProcessEnvironment(headless);
        process.start(QString::fromUtf8(c.program), c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << c.program;
        const QByteArray out = process.readAllStandardOutput();
        const std::string label = std::string(c.program) + ' ' + c.arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << label;
        EXPECT_EQ(process.exitCode(), c.status)
            << label << ": " << process.readAllStandardError().toStdString();
        EXPECT_TRUE(out.startsWith(c.out)) << label << ": " << out.toStdString();
    }
}

class ListArgumentTest : public ::testing::Test {
protected:
    struct Outcome {
        QString pathBox;
        QStringList messages;
        QString rememberedFolder;
        int entries;
        bool listOpen;
    };

    // What a fresh window shows after open(window) has opened a list.
    template <typename Open> Outcome outcomeOf(Open open) {
        TestContext test;
        writeDefaultClassesDat(test);
        test.messages.answerAllOk();
        AppContext context = test.context();
        frmMain window(context);
        window.show();
        open(window, test);
        return {window.findChild<QLineEdit*>("txtFilePath")->text(), test.messages.texts(),
                test.settings->read("File", "Path", "none"), window.entryCount(),
                window.listDOM().has_value()};
    }

    QTemporaryDir lists;
};

TEST_F(ListArgumentTest, OpensTheListExactlyAsOpenListDoes) {
    const QString good = writeFile(lists.filePath("good.xml"), listXml(shownTasks(2)));
    const QString broken = writeFile(lists.filePath("broken.xml"), "<VexoTaskList><Title>");
    const QString missing = lists.filePath("missing.xml");
    for (const QString& path : {good, broken, missing}) {
        const Outcome given = outcomeOf([&](frmMain& window, TestContext&) { window.openGivenList(path); });
        const Outcome chosen = outcomeOf([&](frmMain& window, TestContext& test) {
            test.fileDialog.expectPath(path);
            QTest::mouseClick(window.findChild<QPushButton*>("cmdLoadXML"), Qt::LeftButton);
        });
        EXPECT_EQ(given.pathBox, chosen.pathBox) << path.toStdString();
        EXPECT_EQ(given.messages, chosen.messages) << path.toStdString();
        EXPECT_EQ(given.rememberedFolder, chosen.rememberedFolder) << path.toStdString();
        EXPECT_EQ(given.entries, chosen.entries) << path.toStdString();
        EXPECT_EQ(given.listOpen, chosen.listOpen) << path.toStdString();
    }
    const Outcome opened = outcomeOf([&](frmMain& window, TestContext&) { window.openGivenList(good); });
    EXPECT_EQ(opened.pathBox, good);
    EXPECT_EQ(opened.entries, 2);
    EXPECT_EQ(opened.rememberedFolder, lists.path() + '/');
    EXPECT_TRUE(opened.messages.isEmpty());
}

TEST_F(ListArgumentTest, ARelativePathIsShownAndRememberedInFull) {
    writeFile(lists.filePath("good.xml"), listXml(shownTasks(1)));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(lists.path()));
    const Outcome opened = outcomeOf([](frmMain& window, TestContext&) { window.openGivenList("good.xml"); });
    QDir::setCurrent(before);
    EXPECT_EQ(opened.pathBox, lists.filePath("good.xml"));
    EXPECT_EQ(opened.rememberedFolder, lists.path() + '/');
    EXPECT_EQ(opened.entries, 1);
}

} // namespace
