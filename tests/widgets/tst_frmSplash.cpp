/*
 * Checks the About box: its texts, geometry, colours, background picture, and which keys and
 * clicks close it. Tests of still properties build a frmSplash and read its child controls by
 * object name, or grab its pixels without showing it. Tests of closing go through closedBy(),
 * which shows a fresh box modally and acts on it from a timer, since showModal() does not return
 * before the box closes. The last test takes the whole path from the main window's About button.
 * Colours are passed in as integers with red in the lowest byte.
 */
#include "about/LicenseText.h"
#include "about/frmSplash.h"
#include "about/generated/mdCompDateValue.h"
#include "about/mdCompDateUpdate.h"
#include "app/frmMain.h"
#include "platform/Twips.h"
#include "support/BoardFixtures.h"
#include "support/TestDoubles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vexo {
namespace {

// Blue is the highest of the three bytes: FF, B4, AA read as blue 255, green 180, red 170, which
// the tests below expect as QColor(170, 180, 255).
constexpr std::int32_t aboutBackColor = 0x00FFB4AA;

QRect twips(int left, int top, int width, int height) {
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

// A missing control is reported by name and comes back as null; an ASSERT would not compile here,
// because it needs a function returning void.
template <typename T = QWidget> T* control(QWidget& box, const char* name) {
    T* found = box.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Labels are tried first; a name that is no label must be a plain text box, or control() fails the
// test.
QString text(QWidget& box, const char* name) {
    if (auto* label = box.findChild<QLabel*>(QString::fromLatin1(name))) {
        return label->text();
    }
    return control<QPlainTextEdit>(box, name)->toPlainText();
}

// grab() renders the box into a pixmap, so this also works on a box that has never been shown.
QColor pixel(QWidget& box, QPoint at) {
    return box.grab().toImage().pixelColor(at);
}

QColor labelColor(QWidget& box, const char* name) {
    return control(box, name)->palette().color(QPalette::WindowText);
}

// An owner whose window icon is a red square inside a transparent margin.
class Owner : public QWidget {
public:
    Owner() {
        QPixmap picture(32, 32);
        picture.fill(Qt::transparent);
        // The temporary painter ends with this statement, so the pixmap is no longer being painted
        // when the icon is made from it. The square covers 8 to 23 in both directions, leaving (1,
        // 1) transparent and (16, 16) red.
        QPainter(&picture).fillRect(8, 8, 16, 16, Qt::red);
        setWindowIcon(QIcon(picture));
    }
};

class SplashTest : public ::testing::Test {
protected:
    // A box as the About command makes it.
    std::unique_ptr<frmSplash> makeBox() {
        auto box = std::make_unique<frmSplash>(ctx.program, &owner);
        box->setBackColor(aboutBackColor);
        return box;
    }

    // Shows the box modally, runs the action inside its event loop and tells whether that
    // closed the box. A box still open is closed afterwards, so the test goes on either way.
    bool closedBy(const std::function<void(frmSplash&)>& action) {
        const std::unique_ptr<frmSplash> box = makeBox();
        bool closed = false;
        // The timer is set before showModal() blocks and fires inside its event loop. The result
        // is taken before the fallback close(), which would otherwise make each box look closed by
        // the action.
        QTimer::singleShot(0, box.get(), [&] {
            action(*box);
            closed = !box->isVisible();
            if (!closed) {
                box->close();
            }
        });
        box->showModal();
        return closed;
    }

    test::TestContext ctx;
    Owner owner;
};

TEST_F(SplashTest, FillsInItsTextsWhenLoaded) {
    ctx.program.revision = 12;
    // A stamp written now is not what this build compiled in.
    ctx.clock.date = QDate(1990, 1, 1);
    // The stamp is written before the box is built, so a box reading it afresh would show 1990
    // here.
    mdCompDateUpdate::updateCompilationDate(ctx.program, ctx.clock);
    frmSplash box(ctx.program, nullptr);
    EXPECT_EQ(text(box, "lblProductName"), QStringLiteral("VexoTODO"));
    EXPECT_EQ(text(box, "lblVersion"), QStringLiteral("Version 1.0.12"));
    EXPECT_EQ(text(box, "lblBuild"),
              QStringLiteral("Build date ") + QString::fromLatin1(mdCompDateValue::COMPILATION_DATE));
    EXPECT_NE(text(box, "lblBuild"), QStringLiteral("Build date 01.01.1990"));
    EXPECT_EQ(text(box, "lblURL"), QStringLiteral("www.vexotodo.example"));
    EXPECT_EQ(text(box, "txtCopyright"), QStringLiteral("VexoTODO developers\nwww.vexotodo.example"));
    EXPECT_EQ(text(box, "lblCopyright"), QStringLiteral("Copyright"));
    EXPECT_EQ(text(box, "lblLicenseTo"), QStringLiteral("License"));
    EXPECT_EQ(text(box, "txtLicense"), QString());
    box.setLicenseText(QStringLiteral("Free to use.\nNo warranty."));
    EXPECT_EQ(text(box, "txtLicense"), QStringLiteral("Free to use.\nNo warranty."));
}

TEST_F(SplashTest, VersionNumbersAreWrittenPlainly) {
    ctx.program.major = 2;
    ctx.program.minor = 10;
    ctx.program.revision = 0;
    frmSplash box(ctx.program, nullptr);
    EXPECT_EQ(text(box, "lblVersion"), QStringLiteral("Version 2.10.0"));
}

TEST_F(SplashTest, IsAFramelessPanelOfTheDesignedSize) {
    frmSplash box(ctx.program, &owner);
    EXPECT_EQ(box.size(), QSize(toPixels(7380), toPixels(4185)));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    // The type bits are compared as a whole, since Qt::Tool shares bits with Qt::Window and other
    // types and a plain & test would also match those.
    EXPECT_EQ(box.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "not shown in the task bar";
    struct Placed {
        const char* name;
        QRect geometry;
    };
    const Placed fixed[] = {
        {"lblCopyright", twips(180, 2760, 2415, 255)},  {"txtCopyright", twips(180, 3000, 3315, 1035)},
        {"lblLicenseTo", twips(3900, 2760, 1155, 255)}, {"txtLicense", twips(3900, 3000, 3315, 1035)},
        {"closePic", twips(7080, 0, 315, 315)},
    };
    for (const Placed& placed : fixed) {
        EXPECT_EQ(control(box, placed.name)->geometry(), placed.geometry) << placed.name;
    }
    // These size themselves to their contents.
    const Placed sized[] = {
        {"iconPic", twips(480, 900, 480, 480)}, {"lblProductName", twips(1140, 780, 0, 0)},
        {"lblVersion", twips(4620, 840, 0, 0)}, {"lblBuild", twips(4620, 1140, 0, 0)},
        {"lblURL", twips(420, 1920, 0, 0)},
    };
    for (const Placed& placed : sized) {
        // Width and height are left at 0 in the table where the text decides them; only the corner
        // is compared.
        EXPECT_EQ(control(box, placed.name)->pos(), placed.geometry.topLeft()) << placed.name;
    }
    EXPECT_EQ(control(box, "iconPic")->size(), QSize(32, 32)) << "the size of the owner's icon";
}

TEST_F(SplashTest, IsCentredOnTheScreenWhileShown) {
    QRect shownAt;
    QPoint screenCentre;
    EXPECT_TRUE(closedBy([&](frmSplash& box) {
        shownAt = box.frameGeometry();
        screenCentre = box.screen()->availableGeometry().center();
        QTest::keyClick(&box, Qt::Key_Space);
    }));
    // QRect::center() rounds to whole pixels, so an even size can be off by one.
    EXPECT_LE((shownAt.center() - screenCentre).manhattanLength(), 1);
}

TEST_F(SplashTest, ShowsTheAboutBackgroundWhileTheIconKeepsItsOwn) {
    const std::unique_ptr<frmSplash> box = makeBox();
    const QImage image = box->grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 200), QColor(170, 180, 255));
    const QPoint icon = control(*box, "iconPic")->pos();
    // The box got the About colour, but the icon's field keeps (192, 192, 255), the colour a box
    // has before setBackColor().
    EXPECT_EQ(image.pixelColor(icon + QPoint(1, 1)), QColor(192, 192, 255)) << "behind the icon";
    EXPECT_EQ(image.pixelColor(icon + QPoint(16, 16)), QColor(Qt::red)) << "the owner's icon";
    EXPECT_EQ(image.pixelColor(control(*box, "closePic")->geometry().center()), QColor(192, 0, 0));
    // White would read at about 2 to 1 on the lavender: the colours stay, the text is dark.
    EXPECT_EQ(labelColor(*box, "lblProductName"), QColor(Qt::black));
    box->setBackColor(0x00800000);
    // 0x00800000 is blue 128 with no red or green, dark enough that the label text turns from
    // black to white.
    EXPECT_EQ(labelColor(*box, "lblProductName"), QColor(Qt::white)) << "on a dark blue";
}

TEST_F(SplashTest, ForeColorReachesTheLabelsOnly) {
    frmSplash box(ctx.program, &owner);
    const QColor textBoxText = control(box, "txtLicense")->palette().color(QPalette::Text);
    box.setForeColor(0x00112233);
    for (const char* name :
         {"lblProductName", "lblVersion", "lblBuild", "lblURL", "lblCopyright", "lblLicenseTo"}) {
        // 0x00112233 is read from the low end: red 33, green 22, blue 11, all hexadecimal.
        EXPECT_EQ(labelColor(box, name), QColor(0x33, 0x22, 0x11)) << name;
    }
    EXPECT_EQ(control(box, "txtLicense")->palette().color(QPalette::Text), textBoxText);
    EXPECT_EQ(control(box, "txtCopyright")->palette().color(QPalette::Text), textBoxText);
    EXPECT_EQ(pixel(box, control(box, "closePic")->geometry().center()), QColor(192, 0, 0));
}

TEST_F(SplashTest, LoadsABackgroundPictureFromBesideTheProgram) {
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 0));
    ASSERT_TRUE(picture.save(ctx.path(QStringLiteral("back.png"))));
    frmSplash box(ctx.program, &owner);
    box.loadBackPic(QStringLiteral("back.png"));
    EXPECT_EQ(pixel(box, {2, 2}), QColor(0, 128, 0));
    // The picture covers 10 by 10 pixels from the corner: (2, 2) lies inside it, (20, 20) outside.
    // Stretched over the box it would be green at both.
    EXPECT_EQ(pixel(box, {20, 20}), QColor(192, 192, 255)) << "the picture is not stretched";
}

TEST_F(SplashTest, AMissingOrBrokenBackgroundPictureChangesNothing) {
    test::writeFile(ctx.path(QStringLiteral("broken.png")), "no picture");
    frmSplash box(ctx.program, &owner);
    box.setBackColor(aboutBackColor);
    box.loadBackPic(QStringLiteral("missing.png"));
    box.loadBackPic(QStringLiteral("broken.png"));
    box.loadBackPic(QString());
    EXPECT_EQ(pixel(box, {2, 2}), QColor(170, 180, 255));
    EXPECT_TRUE(ctx.messages.shown().empty());
}

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool closes;
    const char* what;
};

// What closes the box is a key that yields a character, and Enter, Escape and Backspace count as
// such with their control characters. Shift alone, arrows, function keys and Home yield none.
const KeyCase keyCases[] = {
    {Qt::Key_A, Qt::NoModifier, true, "letter"},
    {Qt::Key_Z, Qt::ShiftModifier, true, "capital letter"},
    {Qt::Key_5, Qt::NoModifier, true, "digit"},
    {Qt::Key_Space, Qt::NoModifier, true, "space"},
    {Qt::Key_Return, Qt::NoModifier, true, "Enter"},
    {Qt::Key_Enter, Qt::KeypadModifier, true, "keypad Enter"},
    {Qt::Key_Escape, Qt::NoModifier, true, "Escape"},
    {Qt::Key_Backspace, Qt::NoModifier, true, "Backspace"},
    {Qt::Key_Left, Qt::NoModifier, false, "arrow left"},
    {Qt::Key_Down, Qt::NoModifier, false, "arrow down"},
    {Qt::Key_F1, Qt::NoModifier, false, "F1"},
    {Qt::Key_F12, Qt::NoModifier, false, "F12"},
    {Qt::Key_Shift, Qt::ShiftModifier, false, "Shift alone"},
    {Qt::Key_Home, Qt::NoModifier, false, "Home"},
};

TEST_F(SplashTest, CharacterKeysCloseItOtherKeysDoNot) {
    for (const char* focus : {"", "txtCopyright", "txtLicense"}) {
        for (const KeyCase& key : keyCases) {
            // Each of the 3 focus places is tried with each of the 14 keys on a new box, 42 in
            // all, because a key that closes the box would leave nothing for the next one.
            const bool closed = closedBy([&](frmSplash& box) {
                QWidget* target = *focus ? control(box, focus) : &box;
                target->setFocus();
                QTest::keyClick(target, key.key, key.modifiers);
            });
            EXPECT_EQ(closed, key.closes) << key.what << " in " << (*focus ? focus : "the box");
        }
    }
}

TEST_F(SplashTest, AKeyInATextBoxTypesNothing) {
    QString typed;
    closedBy([&](frmSplash& box) {
        auto* license = control<QPlainTextEdit>(box, "txtLicense");
        license->setFocus();
        QTest::keyClick(license, Qt::Key_X);
        // Read inside the action, while the box still exists; closedBy() destroys it on return.
        typed = license->toPlainText();
    });
    EXPECT_EQ(typed, QString());
}

TEST_F(SplashTest, AClickOnTheRedSquareClosesIt) {
    EXPECT_TRUE(
        closedBy([](frmSplash& box) { QTest::mouseClick(control(box, "closePic"), Qt::LeftButton); }));
}

TEST_F(SplashTest, ClicksElsewhereLeaveItOpen) {
    const std::function<void(frmSplash&)> clicks[] = {
        [](frmSplash& box) { QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 200)); },
        [](frmSplash& box) { QTest::mouseClick(control(box, "iconPic"), Qt::LeftButton); },
        [](frmSplash& box) { QTest::mouseClick(control(box, "lblProductName"), Qt::LeftButton); },
        [](frmSplash& box) {
            // The viewport is the child that receives the mouse in a scrolling text box.
            QTest::mouseClick(control<QPlainTextEdit>(box, "txtLicense")->viewport(), Qt::LeftButton);
        },
        [](frmSplash& box) { QTest::mouseClick(control(box, "closePic"), Qt::RightButton); },
        [](frmSplash& box) {
            QWidget* square = control(box, "closePic");
            QTest::mousePress(square, Qt::LeftButton);
            // The button goes down on the square but comes up at (-40, 40), outside its 21 by 21
            // pixels, so this is no click.
            QTest::mouseRelease(square, Qt::LeftButton, {}, QPoint(-40, 40));
        },
    };
    int index = 0;
    for (const auto& click : clicks) {
        EXPECT_FALSE(closedBy(click)) << "click " << index++;
    }
}

TEST(AboutCommand, ShowsTheBoxOverTheMainWindowAndClosesItOnAKey) {
    test::TestContext ctx;
    test::writeDefaultClassesDat(ctx);
    AppContext app = ctx.context();
    frmMain main(app);
    bool shown = false;
    // Queued before the click, because the mouseClick() below returns only after the modal box is
    // closed. ASSERT_NE leaves just this lambda, so shown tells the test whether the box was
    // found.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<frmSplash*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = true;
        EXPECT_EQ(box->palette().color(QPalette::Window), QColor(170, 180, 255));
        EXPECT_EQ(text(*box, "txtLicense"), licenseText);
        EXPECT_TRUE(licenseText.contains(QStringLiteral("GNU General Public License")));
        EXPECT_EQ(text(*box, "lblBuild"),
                  QStringLiteral("Build date ") + QString::fromLatin1(mdCompDateValue::COMPILATION_DATE));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::mouseClick(main.findChild<QPushButton*>("cmdAbout"), Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace vexo
