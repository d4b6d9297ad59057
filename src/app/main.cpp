#include "app/frmMain.h"
#include "board/TaskClasses.h"
#include "categories/CategoryTable.h"
#include "categories/mdColorChooser.h"
#include "document/RecoveryStore.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/ProgramInfo.h"
#include "platform/QtFileDialogService.h"
#include "platform/QtMessageBoxService.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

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
    vexo::RecoveryStore recovery(vexo::RecoveryStore::userStateHome());
    vexo::AppContext context{messages, fileDialog, colorChooser, settings, clock,
                             program,  categories, classes,      recovery};

    vexo::frmMain window(context);
    window.show();
    // Once the window is up, so that the question has its owner.
    QTimer::singleShot(0, &window, &vexo::frmMain::offerRecoveryCopy);
    return QApplication::exec();
}
