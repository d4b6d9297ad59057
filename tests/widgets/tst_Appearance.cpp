// What the user sees of every form: list text shown as typed, captions that fit their boxes,
// and the same look in a light and a dark desktop theme where a form fixes its colours.
#include "app/ToolbarButton.h"
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "support/BoardFixtures.h"
#include "support/DialogDriver.h"
#include "widgets/QtMessageBoxService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Tags, a bare ampersand and an escaped one stand in these texts because rich-text display would
// swallow the tags and decode the entity, so a caption treated as markup can no longer match.
const QString markupCaption = QStringLiteral("<i>Home</i> & more");
const QString markupTitle = QStringLiteral("<b>Title</b> &amp; co");
const QString markupDescription = QStringLiteral("<u>urgent</u> & <br>soon");

// The dialogs of the toolbar: the button, the dialog's name and the button that closes it.
struct ToolbarDialog {
    const char* button;
    const char* dialog;
    // Null makes visitForms send Escape to the dialog instead of clicking a button.
    const char* closeButton;
};
// These five dialogs and the main window make the six forms that ThemeTest asserts, so a new row
// here needs that number raised too.
const ToolbarDialog toolbarDialogs[] = {{"cmdCategories", "frmCatagory", "cmdClose"},
                                        {"cmdFilter", "frmFilter", "cmdAbort"},
                                        {"cmdSort", "frmSort", "cmdClose"},
                                        {"cmdExport", "frmExport", "cmdClose"},
                                        {"cmdAbout", "frmSplash", nullptr}};

// A list with markup in its user texts, opened from a folder whose name is markup too; the
// class pop-up and, if asked for, the category pop-up open beside the first entry.
class AppearanceTest : public ::testing::Test {
protected:
    // The files are written after t has been constructed and before a test body builds its window.
    // Tasks one and two become entries 1 and 2; the third, with "0" as its last value, is the
    // hidden one that sets off the Filter button's highlight.
    AppearanceTest() {
        QStringList lines{"A", "B", "C", "D", "E", "F"};
        // Only the first class gets a description with markup, so lblClassSelector2(0) is the tile
        // to look at.
        lines[0] = markupDescription;
        writeClassesDat(t, lines);
        // The folder comes first, since the list file is then written into it.
        QDir(t.dir()).mkdir("<i>lists &amp; more");
        listPath =
            writeFile(t.path("<i>lists &amp; more/list.xml"),
                      listXml(taskXml({"A", "id1", "Buy paint"}) + taskXml({"E", "id0", "Done <b>it</b>"}) +
                                  taskXml({"C", "id1", "hidden", "0"}) + shownTasks(5),
                              categoryXml("id1", markupCaption, 0x000000, 0x00FFFF), markupTitle));
    }

    // The window is shown before the pop-ups open, because the visitors skip every widget that is
    // not visible. Entries are counted from 1.
    void openWindow(frmMain& window, bool categoryPopup = true) {
        window.show();
        window.loadListFile(listPath);
        window.viewClassSelector(window.entry(1));
        if (categoryPopup) {
            window.viewCategorySelector(window.entry(1));
        }
    }

    // The main window, then every toolbar dialog while it is open.
    void visitForms(frmMain& window, const std::function<void(QWidget& form)>& visit) {
        // The main window is visited while no dialog is open yet, with whatever pop-ups openWindow
        // left showing.
        visit(window);
        for (const ToolbarDialog& entry : toolbarDialogs) {
            // The click that opens the dialog and the work done inside it are passed as separate
            // callbacks. The second must end by closing the dialog, or the walk could not go on to
            // the next button.
            const bool opened = whileModal(
                entry.dialog,
                [&] { QTest::mouseClick(window.findChild<QWidget*>(entry.button), Qt::LeftButton); },
                [&](QWidget& dialog) {
                    // The visit has to come before the close, since it reads and renders widgets
                    // that must still be visible.
                    visit(dialog);
                    if (entry.closeButton) {
                        click(dialog, entry.closeButton);
                    } else {
                        QTest::keyClick(&dialog, Qt::Key_Escape);
                    }
                });
            // A dialog that did not open is reported by name, and the loop still goes on to the
            // others.
            EXPECT_TRUE(opened) << entry.dialog;
        }
    }

    // A fixture member, so it outlives the AppContext and frmMain that the test bodies create as
    // locals.
    TestContext t;
    QString listPath;
};

// EXPECT is used because a fatal assertion cannot stand in a function that returns a value. A
// missing widget is reported by name and null is returned.
template <typename Widget> Widget* find(QWidget& form, const QString& name) {
    auto* widget = form.findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// Both checks are needed: text() returns the raw string even when the label renders it as rich
// text, so only the format tells that the tags are really shown. A null label ends the function
// early.
void expectShownAsTyped(QLabel* label, const QString& text) {
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text) << label->objectName().toStdString();
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// Collects the texts of all trees and lists under the name of their form while each form is open,
// then compares them once the dialogs are closed.
TEST_F(AppearanceTest, ListTextIsShownAsTypedInEveryWidget) {
    AppContext context = t.context();
    frmMain window(context);
    openWindow(window);
    const QDir lists(t.path("<i>lists &amp; more"));
    QHash<QString, QStringList> shown;
    visitForms(window, [&](QWidget& form) {
        for (const QTreeWidget* tree : form.findChildren<QTreeWidget*>()) {
            // Only top-level nodes and their first column are read.
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                shown[form.objectName()] << tree->topLevelItem(i)->text(0);
            }
        }
        for (const QListWidget* list : form.findChildren<QListWidget*>()) {
            for (int i = 0; i < list->count(); ++i) {
                // List rows are appended to the same entry as tree rows, so a form's expected
                // value has to cover both kinds of widget.
                shown[form.objectName()] << list->item(i)->text();
            }
        }
    });
    // The comparison is exact: one row with the typed caption. A form that showed no list yields
    // an empty QStringList and fails here.
    EXPECT_EQ(shown["frmMain"], QStringList{markupCaption}); // the category pop-up
    EXPECT_EQ(shown["frmCatagory"], QStringList{markupCaption});
    EXPECT_EQ(shown["frmFilter"], QStringList{markupCaption});

    expectShownAsTyped(window.entry(1).panel()->findChild<QLabel*>("lblCategory"), markupCaption);
    expectShownAsTyped(window.entry(1).panel()->findChild<QLabel*>("lblClass"), "A");
    expectShownAsTyped(find<QLabel>(window, "lblClassSelector2(0)"), markupDescription);
    // Entry 2 is the task of class E; its tags have to come back from the description unchanged.
    EXPECT_EQ(window.entry(2).getDescription(), "Done <b>it</b>");
    EXPECT_EQ(find<QLineEdit>(window, "txtListTitle")->text(), markupTitle);
    // The path box must show the folder name with its tag and entity, exactly as QDir joins it
    // with the file name.
    EXPECT_EQ(find<QLineEdit>(window, "txtFilePath")->text(), lists.filePath("list.xml"));
}

// Runs the load of a missing file against real QMessageBox windows and answers them from a timer,
// recording what each one said.
TEST_F(AppearanceTest, MessageBoxesQuoteUserTextAsTyped) {
    QtMessageBoxService boxes;
    AppContext context = t.context();
    // Only the first member differs from the fixture's context; the other services stay those of
    // the test support.
    AppContext real{boxes,         context.fileDialog, context.colorChooser, context.settings,
                    context.clock, context.program,    context.classes,      context.recovery};
    frmMain window(real);
    window.show();
    QStringList texts;
    QTimer answer;
    // An interval of 0 fires whenever the event loop is idle, including the nested loop a modal
    // box runs while loadListFile is waiting for the answer.
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Ticks that find no modal message box do nothing, so the timer may run before, between
        // and after the boxes.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            texts << box->text();
            // Accepting the box lets the load continue to its next message; without it the test
            // would hang in the first one.
            box->accept();
        }
    });
    answer.start();
    // Nothing creates this file, and its name carries an open tag and an ampersand into the
    // message.
    const QString missing = t.path("<b>gone & lost.xml");
    window.loadListFile(missing);
    // Fatal, because the two lines below index into the list.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], "XML-Read-Error: File " + missing + " not found");
    EXPECT_TRUE(texts[1].startsWith("File-Format-Error: "));
}

// Where a control draws its caption, as its style lays it out, in the control's coordinates.
QRect captionRect(QWidget* widget) {
    // Asked before the general button case, so that the button's own captionArea decides rather
    // than the style's push button layout.
    if (auto* toolbar = qobject_cast<ToolbarButton*>(widget)) {
        return toolbar->captionArea();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        // initFrom copies the rectangle, state, palette and font metrics but not the caption,
        // which is therefore set by hand.
        option.initFrom(button);
        option.text = button->text();
        // For check boxes and radio buttons the contents rectangle leaves out the indicator, so
        // the caption is measured against the space beside it. Any other button is laid out as a
        // push button.
        const QStyle::SubElement element = qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents
                                           : qobject_cast<QRadioButton*>(button)
                                               ? QStyle::SE_RadioButtonContents
                                               : QStyle::SE_PushButtonContents;
        return button->style()->subElementRect(element, &option, button);
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        // The style is asked for the rectangle of the title alone, not of the frame or the
        // contents.
        option.subControls = QStyle::SC_GroupBoxLabel;
        return box->style()
            ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box)
            .adjusted(0, 0, 1, 0);
    }
    // The cast is unchecked: anything that is neither a button nor a group box must be a QLabel
    // here. Callers ensure this by passing only widgets for which captionOf returned text.
    return static_cast<QLabel*>(widget)->contentsRect();
}

QString captionOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        return box->title();
    }
    auto* label = qobject_cast<QLabel*>(widget);
    // An empty result means either an empty caption or a widget of another kind; lookOf uses it to
    // tell captioned widgets from the rest.
    return label ? label->text() : QString();
}

// Toolbar buttons count as wrapping whatever their caption, labels only when their wordWrap is
// set.
bool wraps(QWidget* widget) {
    auto* label = qobject_cast<QLabel*>(widget);
    return qobject_cast<ToolbarButton*>(widget) || (label && label->wordWrap());
}

// Why a caption does not fit its box, or nothing.
QString misfit(QWidget* widget) {
    // The result is a message for the failed expectation, so an empty string means the caption
    // fits. A caption 90 wide and 15 high in a box of 80 by 20 gives "90 x 15 in 80 x 20".
    const QString caption = captionOf(widget);
    const QFontMetrics metrics(widget->font());
    const QRect area = captionRect(widget);
    if (!wraps(widget)) {
        const int width = metrics.horizontalAdvance(caption);
        return width <= area.width() && metrics.height() <= area.height()
                   ? QString()
                   : QStringLiteral("%1 x %2 in %3 x %4")
                         .arg(width)
                         .arg(metrics.height())
                         .arg(area.width())
                         .arg(area.height());
    }
    // Checked before the height, because wrapping cannot help a single word wider than the box: it
    // would be cut off even if the number of lines were right.
    for (const QString& word : caption.split(u' ', Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > area.width()) {
            return QStringLiteral("the word %1 is wider than %2").arg(word).arg(area.width());
        }
    }
    // The text is wrapped at the area's width, but the returned rectangle may grow past its
    // height, and that excess is what the comparison finds.
    const int height = metrics.boundingRect(area, Qt::TextWordWrap, caption).height();
    return height <= area.height() ? QString()
                                   : QStringLiteral("%1 high in %2").arg(height).arg(area.height());
}

TEST_F(AppearanceTest, EveryCaptionFitsItsBox) {
    // Puts the default class texts in place of the markup description from the fixture, before the
    // window is built.
    writeDefaultClassesDat(t);
    AppContext context = t.context();
    frmMain window(context);
    openWindow(window);
    int checked = 0;
    visitForms(window, [&](QWidget& form) {
        for (QWidget* widget : form.findChildren<QWidget*>()) {
            // The three kinds that captionRect can measure. Hidden widgets are left out, which is
            // why openWindow opens both pop-ups first.
            const bool captioned = qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                                   qobject_cast<QGroupBox*>(widget);
            // A category caption is the user's, of any length; the fixed ones are checked below.
            if (!captioned || !widget->isVisible() || captionOf(widget).isEmpty() ||
                widget->objectName() == "lblCategory") {
                continue;
            }
            ++checked;
            EXPECT_EQ(misfit(widget), QString())
                << form.objectName().toStdString() << " " << widget->objectName().toStdString() << " \""
                << captionOf(widget).toStdString() << "\"";
        }
    });
    // Guards against a pass in which the filter above skipped nearly everything.
    EXPECT_GT(checked, 60);

    // The category label in its designed 9.75-point regular font holds every fixed caption on one line.
    auto* category = window.entry(2).panel()->findChild<QLabel*>("lblCategory");
    // The font is pinned first, since the widths measured below mean something only for that font.
    EXPECT_FALSE(category->font().bold());
    EXPECT_EQ(category->font().pointSizeF(), 9.75);
    for (const char* caption : {"Not assigned", "Not available", "Not specified"}) {
        EXPECT_LE(QFontMetrics(category->font()).horizontalAdvance(caption), category->contentsRect().width())
            << caption;
    }
}

// ---------------------------------------------------------------------------------------------
// Light and dark desktop themes

QPalette darkPalette() {
    QPalette dark;
    // lighter and darker scale these greys: the window's 53 becomes about 79 at 150 for Light and
    // about 35 for Dark, so raised edges keep a bright and a shaded side.
    const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xF0, 0xF0, 0xF0);
    for (const auto& [role, color] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, window},
             {QPalette::WindowText, text},
             {QPalette::Base, base},
             {QPalette::AlternateBase, window},
             {QPalette::Text, text},
             {QPalette::Button, window},
             {QPalette::ButtonText, text},
             {QPalette::BrightText, Qt::red},
             {QPalette::Light, window.lighter(150)},
             {QPalette::Midlight, window.lighter(125)},
             {QPalette::Mid, window.darker(120)},
             {QPalette::Dark, window.darker(150)},
             {QPalette::Shadow, Qt::black},
             {QPalette::Highlight, QColor(0x2A, 0x82, 0xDA)},
             {QPalette::HighlightedText, Qt::white},
             {QPalette::PlaceholderText, Qt::gray},
             {QPalette::ToolTipBase, window},
             {QPalette::ToolTipText, text}}) {
        // Without a group, setColor writes the active, inactive and disabled colours alike.
        dark.setColor(role, color);
    }
    // These must follow the loop, which would otherwise overwrite the grey of disabled text.
    dark.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
    dark.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::gray);
    return dark;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white; the three weights add up
// to 1.
double luminance(QRgb rgb) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        // The curve is linear near black: a channel value of 10 gives 0.0392 and takes the first
        // branch, 11 gives 0.0431 and takes the power.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// Ranges from 1 for equal colours to 1.05 / 0.05 = 21 for black and white. Taking the larger
// luminance on top makes the order of the arguments irrelevant.
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast of any pixel against the region's commonest colour, its background.
double textContrast(const QImage& region) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < region.height(); ++y) {
        for (int x = 0; x < region.width(); ++x) {
            ++counts[region.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // On a tie the colour met first in the hash's order is kept.
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // 1 is the contrast of a colour with itself, so a region of one colour, or an empty one,
    // returns 1.
    double strongest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        strongest = std::max(strongest, contrast(it.key(), background));
    }
    return strongest;
}

// The regions of one form that show text, and those on a colour the form fixes, as rendered.
struct FormLook {
    // Both maps use the key built in lookOf, which has to come out the same in two separate runs
    // for the themes to be compared.
    QHash<QString, QImage> textRegions;
    QHash<QString, QImage> fixedRegions;
};

// The rectangle is given in the widget's own coordinates and is moved by the widget's place in the
// form before the cut.
QImage regionOf(const QImage& form, QWidget& formWidget, QWidget* widget, QRect rect) {
    return form.copy(rect.translated(widget->mapTo(&formWidget, QPoint(0, 0))));
}

FormLook lookOf(QWidget& form, const QStringList& fixedNames) {
    // The name becomes the key of the form's look in looksIn; an empty one could not be matched to
    // its form.
    EXPECT_FALSE(form.objectName().isEmpty());
    FormLook look;
    // One format without alpha for all pictures, so that pixels and whole regions can be compared
    // directly.
    const QImage image = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        // Board rows repeat the same object names, so the parent's name and the vertical position
        // are added to tell them apart, in the form name@parent120.
        const QString name = widget->objectName() + u'@' + widget->parentWidget()->objectName() +
                             QString::number(widget->mapTo(&form, QPoint(0, 0)).y());
        // Stays empty for a widget without text, which then adds no text region.
        QRect text;
        if (!captionOf(widget).isEmpty()) {
            text = captionRect(widget);
        } else if (auto* box = qobject_cast<QLineEdit*>(widget); box && !box->text().isEmpty()) {
            text = box->rect();
        } else if (auto* edit = qobject_cast<QTextEdit*>(widget); edit && !edit->toPlainText().isEmpty()) {
            // The viewport's geometry is in the text box's coordinates, as regionOf expects, and
            // leaves out the frame around it.
            text = edit->viewport()->geometry();
        }
        if (!text.isEmpty()) {
            look.textRegions[name] = regionOf(image, form, widget, text);
        }
        if (fixedNames.contains(widget->objectName())) {
            // Inside any frame, which the style draws in the theme's colours.
            const QRect inner = qobject_cast<QAbstractButton*>(widget) ? captionRect(widget) : widget->rect();
            // Two pixels go from each side, so a region of 20 by 10 is compared as 16 by 6.
            look.fixedRegions[name] = regionOf(image, form, widget, inner.adjusted(2, 2, -2, -2));
        }
    }
    return look;
}

// The controls whose colours the forms fix: their regions look the same in every theme.
const QHash<QString, QStringList> fixedControls{
    {"frmMain",
     {"lblClass", "lblCategory", "txtSubject", "ic", "picClassMenu", "classSelector(0)", "cmdFilter"}},
    {"frmFilter", {"Shape2", "Label1", "Shape3", "Label2", "chkClass(0)", "chkClass(4)"}},
    {"frmSplash",
     {"lblProductName", "lblVersion", "lblURL", "lblCopyright", "lblLicenseTo", "iconPic", "closePic"}}};

// Every form as it looks with the palette of a desktop theme.
class ThemeTest : public AppearanceTest {
protected:
    // Builds a fresh window under the given palette and records each form. The inner block
    // destroys the window before the former palette returns, so no widget of this run sees the
    // change back.
    QHash<QString, FormLook> looksIn(const QPalette& palette) {
        // The palette belongs to the whole application, so it is kept and put back for the tests
        // that follow.
        const QPalette before = QApplication::palette();
        QApplication::setPalette(palette);
        QHash<QString, FormLook> looks;
        {
            AppContext context = t.context();
            frmMain window(context);
            openWindow(window, false);
            // The Filter button's highlight runs: hidden tasks were met.
            window.onMainTimerTick();
            visitForms(window, [&](QWidget& form) {
                // A form that fixedControls does not list gets an empty list of names and so no
                // fixed regions.
                looks[form.objectName()] = lookOf(form, fixedControls.value(form.objectName()));
            });
        }
        QApplication::setPalette(before);
        return looks;
    }
};

TEST_F(ThemeTest, FormsReadTheSameInALightAndADarkTheme) {
    const QHash<QString, FormLook> light = looksIn(QApplication::style()->standardPalette());
    const QHash<QString, FormLook> dark = looksIn(darkPalette());
    // The main window and five dialogs, each under its own name; a form that never opened would
    // make the number smaller.
    ASSERT_EQ(dark.size(), 6);
    int fixed = 0;
    for (auto form = dark.cbegin(); form != dark.cend(); ++form) {
        // Text reads as well as in the light theme, or at least at 3 to 1 (some designed
        // colours, white on the About box's blue, are paler in any theme).
        for (auto region = form->textRegions.cbegin(); region != form->textRegions.cend(); ++region) {
            const double inLight = textContrast(light[form.key()].textRegions[region.key()]);
            // A light contrast of 12 asks for 3 in the dark, while a pale 2 asks only for 1.9, so
            // a colour weak by design is held to its own level.
            EXPECT_GE(textContrast(region.value()), std::min(3.0, inLight * 0.95))
                << "paler in the dark theme: " << form.key().toStdString() << " "
                << region.key().toStdString();
        }
        for (auto region = form->fixedRegions.cbegin(); region != form->fixedRegions.cend(); ++region) {
            ++fixed;
            // Fixed colours must match pixel for pixel, not merely read equally well.
            EXPECT_EQ(region.value(), light[form.key()].fixedRegions[region.key()])
                << "differs between the themes: " << form.key().toStdString() << " "
                << region.key().toStdString();
        }
    }
    // Shows that the names in fixedControls really found widgets; with no match the loop above
    // would check nothing.
    EXPECT_GT(fixed, 20);
}

} // namespace
