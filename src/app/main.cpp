#include "platform/AppContext.h"
#include "app/frmMain.h"
#include "board/TaskClasses.h"
#include "categories/CategoryTable.h"
#include "categories/mdColorChooser.h"
#include "platform/Clock.h"
#include "platform/ProgramInfo.h"
#include "platform/QtFileDialogService.h"
#include "platform/QtMessageBoxService.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Fusion draws the buttons' background colour on every desktop (the Filter highlight).
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    vexo::QtProgramInfo program;
    vexo::QtMessageBoxService messages;
    vexo::QtFileDialogService fileDialog;
    vexo::mdColorChooser colorChooser;
    vexo::QtSettingsStore settings(program.applicationName());
    vexo::SystemClock clock;
    vexo::CategoryTable categories;
    vexo::TaskClasses classes;
    vexo::AppContext context{messages, fileDialog, colorChooser, settings,
                             clock,    program,    categories,   classes};

    vexo::frmMain window(context);
    window.show();
    return QApplication::exec();
}
