/*
 * Runs the export dialog modally, clicks its real controls and looks at the files, settings and
 * message boxes that result. The save dialog and the message service are test doubles: a test
 * queues their answers before the click that needs them and reads what they recorded afterwards.
 * Recorded requests pile up during a test, so at(2) means its third export. Most exports build a
 * new dialog on the shared test context, so a folder that comes back must have been kept outside
 * the dialog. The last test goes through the main window, because the refusal depends on which
 * list file is open there.
 */
#include "app/frmMain.h"
#include "export/frmExport.h"
#include "platform/Twips.h"
#include "support/BoardFixtures.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace vexo;
using test::readFile;

namespace {

// Passed as the default of a settings read, so a key that was never written can be told from one
// that holds an empty text.
const QString unset = QStringLiteral("<unset>");

class frmExportTest : public ::testing::Test {
protected:
    frmExportTest() { t.categories.setCategoriesDOMElement(list); }

    // Opens a new dialog as the Export button does, runs `act` while it is shown, and checks
    // that the dialog has closed when `act` is done.
    void openDialog(const std::function<void(frmExport&)>& act) {
        // A fresh context for each dialog picks up the settings object that the test holds at this
        // moment, which the restart test relies on.
        AppContext context = t.context();
        frmExport dialog(context, t.categories, nullptr);
        dialog.setDOM(list);
        bool ran = false;
        // The timer has to be queued before showModal, which blocks in its own event loop until
        // the dialog closes; the step then runs inside that loop.
        QTimer::singleShot(0, [&] {
            ran = true;
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
            act(dialog);
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                // Without this a dialog left open would keep showModal from returning, and the
                // test would hang instead of failing.
                dialog.reject();
            }
        });
        dialog.showModal();
        // Catches a showModal that returns without running its event loop, where none of the
        // checks in `act` would have been made.
        EXPECT_TRUE(ran);
    }

    // Picks the type, confirms, and answers the save dialog with the path (or cancels).
    void exportAs(int type, const QString& path) {
        // A null string stands for Cancel; an empty but non-null one would count as a path. The
        // answer is queued first because the save dialog comes up inside the click on OK.
        if (path.isNull()) {
            t.fileDialog.expectCancel();
        } else {
            t.fileDialog.expectPath(path);
        }
        openDialog([type](frmExport& dialog) {
            pick(dialog, type);
            QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        });
    }

    // A click on the option's round button, where a user clicks.
    static void pick(frmExport& dialog, int type) {
        // Without a point QTest clicks the middle of the widget, which behind a short caption can
        // lie outside the part that reacts to the mouse.
        QRadioButton* button = option(dialog, type);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    static QRadioButton* option(frmExport& dialog, int type) {
        auto* button = dialog.findChild<QRadioButton*>(QStringLiteral("optExportType(%1)").arg(type));
        // The ASSERT macros need a function that returns void, so a missing option is recorded
        // here and the null pointer is still handed to the caller.
        EXPECT_NE(button, nullptr);
        return button;
    }

    QString folderSetting(const QString& extension) const {
        // Each type has its own section, for example FileExptxt for the text export.
        return t.settings->read("FileExp" + extension, "Path", unset);
    }

    // The trailing slash matters: callers append a file name directly, and the remembered folder
    // is compared with the slash included.
    QString mkdir(const QString& name) const {
        QDir(t.dir()).mkpath(name);
        return t.path(name) + u'/';
    }

    test::TestContext t;
    // One task of class A in the category Work, so a text export of this list begins with "[A]
    // Work".
    xml::Document list = test::taskList("T", {{"id1", "Work"}}, {{"A", "id1", "Buy paint"}});
};

TEST_F(frmExportTest, LayoutAndCaptions) {
    openDialog([](frmExport& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "VexoTODO Data Export");
        EXPECT_EQ(dialog.size(), QSize(toPixels(4680), toPixels(1635)));
        auto* label = dialog.findChild<QLabel*>("Label1");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Export data as ");
        EXPECT_EQ(label->geometry(), QRect(toPixels(180), toPixels(120), toPixels(2775), toPixels(195)));
        const QStringList captions{"Text File", "HTML File", "Mozilla Calendar File"};
        for (int i = 0; i < 3; ++i) {
            QRadioButton* button = option(dialog, i);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), captions.at(i));
            // The options are 360 twips apart, which puts them at 480, 840 and 1200.
            EXPECT_EQ(button->geometry(),
                      QRect(toPixels(180), toPixels(480 + 360 * i), toPixels(2835), toPixels(315)));
            EXPECT_EQ(button->isChecked(), i == 1);
        }
        auto* ok = dialog.findChild<QPushButton*>("cmdOK");
        auto* abort = dialog.findChild<QPushButton*>("cmdClose");
        ASSERT_TRUE(ok != nullptr && abort != nullptr);
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_EQ(abort->text(), "Abort");
        EXPECT_EQ(ok->geometry(), QRect(toPixels(3240), toPixels(660), toPixels(1335), toPixels(375)));
        EXPECT_EQ(abort->geometry(), QRect(toPixels(3240), toPixels(1140), toPixels(1335), toPixels(375)));
        // One group: picking one option clears the others.
        pick(dialog, 2);
        EXPECT_FALSE(option(dialog, 1)->isChecked());
        EXPECT_TRUE(option(dialog, 2)->isChecked());
        // openDialog reports a dialog that is still visible as a failure, so even a test that only
        // looks has to close it.
        QTest::mouseClick(abort, Qt::LeftButton);
    });
}

TEST_F(frmExportTest, FirstExportOfEachTypeOpensInTheProgramsFolderAndRemembersTheChosenOne) {
    struct Case {
        int type;
        QString extension, typeName, firstLine;
    };
    const std::vector<Case> cases{{0, "txt", "Text File", "[A] Work"},
                                  {1, "html", "HTML File", "<html>"},
                                  {2, "ics", "Mozilla Calendar File", "BEGIN:VCALENDAR"}};
    // The cases share one context on purpose: the HTML export comes after a text export to out-txt
    // and must still start in the program's folder, which shows that the types don't share a
    // remembered folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension.toStdString());
        const QString path = mkdir("out-" + c.extension) + "list." + c.extension;
        exportAs(c.type, path);
        const FileDialogRequest& request = t.fileDialog.requests().back();
        EXPECT_EQ(request.mode, FileDialogMode::Save);
        EXPECT_EQ(request.initDir, t.program.dir);
        // For the text type this gives "Text File (*.txt)|*.txt".
        EXPECT_EQ(request.filter, c.typeName + " (*." + c.extension + ")|*." + c.extension);
        EXPECT_EQ(request.title, "Export file as " + c.typeName);
        EXPECT_EQ(request.fileName, "");
        EXPECT_TRUE(readFile(path).startsWith(c.firstLine.toLatin1() + "\r\n"));
        EXPECT_EQ(folderSetting(c.extension), t.path("out-" + c.extension) + u'/');
    }
    // The exports leave the general File section alone; only the FileExp sections have been
    // written.
    EXPECT_EQ(t.settings->read("File", "Path", unset), unset);
}

TEST_F(frmExportTest, EachTypeKeepsItsOwnFolderAlsoAcrossARestart) {
    const QString htmlFolder = mkdir("pages");
    exportAs(1, htmlFolder + "a.html");
    exportAs(0, mkdir("texts") + "a.txt");
    EXPECT_EQ(t.fileDialog.requests().at(1).initDir, t.program.dir);
    exportAs(1, htmlFolder + "b.html");
    EXPECT_EQ(t.fileDialog.requests().at(2).initDir, htmlFolder);
    // The save dialog never proposes a name, not even right after an export of the same type.
    EXPECT_EQ(t.fileDialog.requests().at(2).fileName, "");

    // The new settings object can only know what was stored through the old one. The three
    // cancelled exports below merely make the dialog ask for a folder, as requests 3, 4 and 5; the
    // calendar type was never exported and so falls back to the program's folder.
    t.settings = t.reopenSettings();
    exportAs(1, QString());
    exportAs(0, QString());
    exportAs(2, QString());
    EXPECT_EQ(t.fileDialog.requests().at(3).initDir, htmlFolder);
    EXPECT_EQ(t.fileDialog.requests().at(4).initDir, t.path("texts") + u'/');
    EXPECT_EQ(t.fileDialog.requests().at(5).initDir, t.program.dir);
}

TEST_F(frmExportTest, CancelWritesNothingAndKeepsTheFolder) {
    const QString folder = mkdir("first");
    exportAs(2, folder + "a.ics");
    const QByteArray before = list.serialize();
    exportAs(2, QString());
    EXPECT_EQ(folderSetting("ics"), folder);
    // The second cancel is needed to see the folder offered after the first one: request 0 is the
    // export, 1 and 2 are the cancels.
    exportAs(2, QString());
    EXPECT_EQ(t.fileDialog.requests().at(2).initDir, folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"a.ics"});
    EXPECT_EQ(list.serialize(), before);
}

TEST_F(frmExportTest, AbortEscapeAndTheCloseBoxWriteNothing) {
    const std::vector<std::function<void(frmExport&)>> closers{
        [](frmExport& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>("cmdClose"), Qt::LeftButton);
        },
        [](frmExport& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [](frmExport& dialog) { dialog.close(); },
    };
    for (const auto& close : closers) {
        openDialog([&close](frmExport& dialog) {
            // Text is picked first so that a closer which exported by mistake would leave a
            // request and a txt folder setting behind.
            pick(dialog, 0);
            close(dialog);
        });
    }
    EXPECT_TRUE(t.fileDialog.requests().empty());
    EXPECT_EQ(folderSetting("txt"), unset);
    EXPECT_EQ(QDir(t.dir()).entryList(QDir::Files), QStringList{});
}

TEST_F(frmExportTest, ANameWithoutExtensionIsWrittenAsTyped) {
    const QString path = mkdir("plain") + "tasks";
    exportAs(0, path);
    // No ".txt" is added to the name, although the text type was chosen.
    EXPECT_EQ(QDir(t.path("plain")).entryList(QDir::Files), QStringList{"tasks"});
    EXPECT_EQ(readFile(path), QByteArray("[A] Work\r\nBuy paint\r\n\r\n"));
}

TEST_F(frmExportTest, HtmlIsSelectedAtEveryOpening) {
    exportAs(0, mkdir("t") + "a.txt");
    openDialog([](frmExport& dialog) {
        EXPECT_TRUE(option(dialog, 1)->isChecked());
        QTest::mouseClick(dialog.findChild<QPushButton*>("cmdClose"), Qt::LeftButton);
    });
    // Also when the same dialog object is shown again.
    AppContext context = t.context();
    frmExport dialog(context, t.categories, nullptr);
    for (int showing = 0; showing < 2; ++showing) {
        // A single shot fires once, so it is queued again for each showing. The first showing
        // leaves the calendar option picked, and the second must start with HTML all the same.
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(option(dialog, 1)->isChecked());
            pick(dialog, 2);
            dialog.reject();
        });
        dialog.showModal();
    }
}

TEST_F(frmExportTest, AWriterFailureIsReportedAndTheDialogCloses) {
    const QString path = t.path("missing/a.html");
    // The message box opens inside the click on OK, so its answer must be waiting before the
    // export starts.
    t.messages.expect(MessageAnswer::Ok);
    exportAs(1, path);
    ASSERT_EQ(t.messages.texts().size(), 1);
    EXPECT_TRUE(t.messages.texts().at(0).startsWith("HTML-Export-Error: "));
    // The failed export must not create the folder that was missing.
    EXPECT_FALSE(QFileInfo::exists(t.path("missing")));
}

// The list's own file under any of its names: an export would replace the list with a page.
TEST_F(frmExportTest, TheOpenListsOwnFileIsRefusedUnderEveryNameAndNothingIsWritten) {
    // Without classes.dat the main window would warn while it is built, and that message would mix
    // with the ones checked here.
    test::writeDefaultClassesDat(t);
    const QString listPath = test::writeFile(t.path("list.xml"), test::listXml(test::shownTasks(2)));
    const QByteArray listBytes = readFile(listPath);
    // The folder must exist for the path "sub/../list.xml" to resolve to the list file.
    QDir(t.dir()).mkdir("sub");
    ASSERT_TRUE(QFile::link(listPath, t.path("link.xml")));
    const struct {
        int type;
        QString target;
        QString prefix;
    } cases[] = {
        {0, listPath, "Text-Export-Error: "},
        {1, t.path("sub/../list.xml"), "HTML-Export-Error: "},
        {2, t.path("link.xml"), "ICS-Export-Error: "},
    };
    AppContext context = t.context();
    frmMain window(context);
    window.loadListFile(listPath);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        t.fileDialog.expectPath(c.target);
        t.messages.expect(MessageAnswer::Ok);
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<frmExport*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, not the test; `clicked` then stays false
            // and is reported below.
            ASSERT_NE(dialog, nullptr);
            pick(*dialog, c.type);
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
            clicked = !dialog->isVisible();
        });
        QTest::mouseClick(window.findChild<QPushButton*>("cmdExport"), Qt::LeftButton);
        EXPECT_TRUE(clicked) << "OK closes the dialog";
        // The message repeats the path as it was chosen, with "sub/.." or the link's name, not the
        // resolved path of the list.
        EXPECT_EQ(t.messages.texts(), QStringList{c.prefix + "The file " + c.target +
                                                  " is the open list; an export never replaces it."});
        EXPECT_EQ(t.messages.shown().at(0).icon, MessageIcon::Critical);
        // Clearing lets the next round compare the complete list of texts and read its own message
        // at index 0.
        t.messages.clear();
        EXPECT_EQ(readFile(listPath), listBytes);
        // Comparing the bytes alone would miss an export that replaced the link itself with a
        // regular file.
        EXPECT_TRUE(QFileInfo(t.path("link.xml")).isSymLink());
    }
    EXPECT_EQ(QDir(t.path("sub")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(window.currentFilePath(), listPath);
}

} // namespace
