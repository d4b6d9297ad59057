/*
 * Builds the About box in code, fills it once and closes it on a key or a click. The constructor
 * places the controls, loads icon, version, build date and maker into them and then starts
 * watching their keys. Colours, background picture and licence text can be changed before
 * showModal centres the box and waits in exec. Keys take two routes to the same test: the event
 * filter for the controls, keyPressEvent for the box itself.
 */
#include "about/frmSplash.h"

#include "about/generated/mdCompDateValue.h"
#include "platform/ColorContrast.h"
#include "platform/ProgramInfo.h"
#include "platform/Twips.h"
#include "widgets/ClickArea.h"
#include "widgets/Colors.h"
#include "widgets/WidgetLook.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>

namespace vexo {

namespace {

const QString makerName = QStringLiteral("VexoTODO developers");
const QString makerUrl = QStringLiteral("www.vexotodo.example");

// Colours hold blue, green and red from the high byte down: 0x000000C0 has only its lowest byte
// set, which gives the close square its red.
constexpr std::int32_t designedBackColor = 0x00FFC0C0;
constexpr std::int32_t labelColor = 0x00FFFFFF;
constexpr std::int32_t closeColor = 0x000000C0;
constexpr int iconExtent = 32;

QFont arial(qreal points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Every key that produces a character closes the box, Enter, Escape and Backspace included.
// Tab moves the focus and Delete produces no character, as on the desktop the box was made for.
bool closesBox(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
        return true;
    // Tab carries a tab character as its text, so the default test would close the box on it; it
    // has to be ruled out by name.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;
    default:
        return !event.text().isEmpty();
    }
}

} // namespace

// The box keeps a reference to program, which must outlive it. Both colours are set before the
// body runs, because createControls ends by deriving the label colour from them.
frmSplash::frmSplash(const ProgramInfo& program, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), program_(program), foreColor_(labelColor),
      backColor_(designedBackColor) {
    setObjectName(QStringLiteral("frmSplash"));
    // A frameless box has no title to be announced by.
    setAccessibleName(QStringLiteral("About ") + applicationTitle);
    setFixedSize(toPixels(7380), toPixels(4185));
    setAutoFillBackground(true);
    setRoleColor(*this, QPalette::Window, designedBackColor);
    createControls();
    load();
    // Key preview: a key reaches the box whichever control has the focus.
    for (QWidget* child : findChildren<QWidget*>()) {
        // findChildren sees only controls that exist by now, nested ones such as a text box's
        // viewport included, so this comes after createControls. A text box added later would take
        // characters as typing.
        child->installEventFilter(this);
    }
}

void frmSplash::createControls() {
    auto label = [this](const char* name, QRect geometry, QFont font) {
        auto* control = new QLabel(this);
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(geometry);
        control->setFont(font);
        return control;
    };
    auto textBox = [this](const char* name, QRect geometry) {
        auto* control = new QPlainTextEdit(this);
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(geometry);
        control->setFont(arial(8.25, false));
        control->setFrameShape(QFrame::NoFrame);
        // closesBox lets Tab through; without this the text box would insert a tab instead of
        // passing the focus on.
        control->setTabChangesFocus(true);
        return control;
    };
    auto pictureBox = [](auto* control, const char* name, QRect geometry, std::int32_t color) {
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(geometry);
        control->setAutoFillBackground(true);
        setRoleColor(*control, QPalette::Window, color);
        return control;
    };

    iconPic_ = pictureBox(new QLabel(this), "iconPic", twipsRect(480, 900, 555, 555), designedBackColor);
    lblProductName_ = label("lblProductName", twipsRect(1140, 780, 3270, 765), arial(32.25, true));
    lblVersion_ = label("lblVersion", twipsRect(4620, 840, 2145, 285), arial(12, true));
    lblBuild_ = label("lblBuild", twipsRect(4620, 1140, 2160, 285), arial(12, true));
    lblURL_ = label("lblURL", twipsRect(420, 1920, 4650, 435), arial(18, true));
    lblCopyright_ = label("lblCopyright", twipsRect(180, 2760, 2415, 255), arial(8.25, false));
    lblCopyright_->setText(QStringLiteral("Copyright"));
    txtCopyright_ = textBox("txtCopyright", twipsRect(180, 3000, 3315, 1035));
    lblLicenseTo_ = label("lblLicenseTo", twipsRect(3900, 2760, 1155, 255), arial(8.25, false));
    lblLicenseTo_->setText(QStringLiteral("License"));
    txtLicense_ = textBox("txtLicense", twipsRect(3900, 3000, 3315, 1035));
    closePic_ = pictureBox(new ClickArea(this), "closePic", twipsRect(7080, 0, 315, 315), closeColor);
    closePic_->setAccessibleName(QStringLiteral("Close"));
    connect(closePic_, &ClickArea::clicked, this, &QWidget::close);
    // The captions name the text boxes beneath them.
    lblCopyright_->setBuddy(txtCopyright_);
    lblLicenseTo_->setBuddy(txtLicense_);
    // showLabelColor walks this array, so it must be filled first. A new label that should follow
    // the text colour belongs here too.
    labels_ = {lblProductName_, lblVersion_, lblBuild_, lblURL_, lblCopyright_, lblLicenseTo_};
    showLabelColor();
}

void frmSplash::load() {
    const QWidget* owner = parentWidget();
    const QIcon icon = owner ? owner->windowIcon() : QGuiApplication::windowIcon();
    if (!icon.isNull()) {
        const QPixmap picture = icon.pixmap(iconExtent);
        iconPic_->setPixmap(picture);
        // The label takes the logical size: a 64-pixel picture with a device pixel ratio of 2
        // makes it 32 wide.
        iconPic_->resize(picture.deviceIndependentSize().toSize());
    }
    const ProgramInfo& program = program_;
    lblVersion_->setText(QStringLiteral("Version %1.%2.%3")
                             .arg(program.versionMajor())
                             .arg(program.versionMinor())
                             .arg(program.versionRevision()));
    // adjustSize measures the text held at that moment, so it has to follow setText.
    lblVersion_->adjustSize();
    lblProductName_->setText(applicationTitle);
    lblProductName_->adjustSize();
    lblURL_->setText(makerUrl);
    lblURL_->adjustSize();
    txtCopyright_->setPlainText(makerName + QStringLiteral("\r\n") + makerUrl);
    // The stamp file is written in single bytes, so its bytes are ISO-8859-1.
    lblBuild_->setText(QStringLiteral("Build date ") +
                       QString::fromLatin1(mdCompDateValue::COMPILATION_DATE));
    lblBuild_->adjustSize();
}

// Stores the wished colour, not the one shown, so that a later background change starts from the
// wish again and not from an earlier correction.
void frmSplash::setForeColor(std::int32_t color) {
    foreColor_ = color;
    showLabelColor();
}

void frmSplash::setBackColor(std::int32_t color) {
    backColor_ = color;
    setRoleColor(*this, QPalette::Window, color);
    showLabelColor();
}

void frmSplash::showLabelColor() {
    // White on the box's lavender reads at about 2 to 1: the colours stay, the text turns dark.
    const std::int32_t color = ColorContrast::readableText(foreColor_, backColor_);
    for (QLabel* control : labels_) {
        setRoleColor(*control, QPalette::WindowText, color);
    }
}

void frmSplash::loadBackPic(const QString& relativeLink) {
    const QString path = program_.pathBesideExecutable(relativeLink);
    // Loading into a local pixmap leaves an earlier background standing when the load fails.
    QPixmap picture;
    if (QFileInfo(path).isFile() && picture.load(path)) {
        backPic_ = picture;
        update();
    }
}

void frmSplash::setLicenseText(const QString& text) {
    txtLicense_->setPlainText(text);
}

void frmSplash::showModal() {
    centreOnScreen();
    exec();
}

// The plain rectangle is enough, as a frameless window has no title bar to add. On an available
// area of 1920 by 1040 at the origin, a 500 by 280 box is centred on (959, 519) and moved to (710,
// 380). Without a screen the position is left alone.
void frmSplash::centreOnScreen() {
    const QWidget* owner = parentWidget();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    // The type test must come first, as the cast is valid only for key events. Returning true
    // keeps the closing character from also being typed into a text box.
    if (event->type() == QEvent::KeyPress && closesBox(*static_cast<QKeyEvent*>(event))) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // The filter sits on the children only, so this covers keys that arrive while the box itself
    // has the focus.
    if (closesBox(*event)) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSplash::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!backPic_.isNull()) {
        // The picture is drawn unscaled from the top left corner; the part beyond the box is
        // clipped, and the child controls are painted over it.
        QPainter(this).drawPixmap(0, 0, backPic_);
    }
}

} // namespace vexo
