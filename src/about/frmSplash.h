#pragma once

#include <QDialog>
#include <QPixmap>
#include <array>
#include <cstdint>

class QLabel;
class QPlainTextEdit;

namespace vexo {

class ClickArea;
class ProgramInfo;

// The About box: a frameless panel with the title, icon, version, build date, the maker and
// a licence text. Any character key or a click on the red square closes it; it deletes
// itself when closed, so every showing starts from the designed look.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    frmSplash(const ProgramInfo& program, QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmSplash)

    // Text colour of the labels; text boxes and picture boxes keep theirs.
    void setForeColor(std::int32_t color);
    // Background of the box; iconPic keeps its own.
    void setBackColor(std::int32_t color);
    // A picture beside the executable as background; a missing or unreadable file changes nothing.
    void loadBackPic(const QString& relativeLink);
    void setLicenseText(const QString& text);

    // Shows the box modally, centred on the screen, and returns when it has closed.
    void showModal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createControls();
    void load();
    void centreOnScreen();
    void showLabelColor();

    const ProgramInfo& program_;
    QLabel* iconPic_ = nullptr;
    QLabel* lblProductName_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QLabel* lblBuild_ = nullptr;
    QLabel* lblURL_ = nullptr;
    QLabel* lblCopyright_ = nullptr;
    QPlainTextEdit* txtCopyright_ = nullptr;
    QLabel* lblLicenseTo_ = nullptr;
    QPlainTextEdit* txtLicense_ = nullptr;
    ClickArea* closePic_ = nullptr;
    std::array<QLabel*, 6> labels_{};
    std::int32_t foreColor_;
    std::int32_t backColor_;
    QPixmap backPic_;
};

} // namespace vexo
