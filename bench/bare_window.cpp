// The anchors of the start-up figure: the least a Qt Widgets program does to show a window of the
// main window's size; with --line-box, the same window with one empty line box, the least a
// window with a text box does (the box's construction starts Qt's font database and fontconfig
// before the window can show).
#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(705, 591);
    if (argc > 1 && std::strcmp(argv[1], "--line-box") == 0) {
        (new QLineEdit(&window))->setGeometry(0, 56, 229, 17);
    }
    window.show();
    return QApplication::exec();
}
