#include "app/CommandLine.h"
#include "app/ListInstances.h"
#include "app/frmMain.h"
#include "categories/mdColorChooser.h"
#include "document/RecoveryStore.h"
#include "model/AppContext.h"
#include "model/TaskClasses.h"
#include "platform/Clock.h"
#include "platform/ProgramInfo.h"
#include "platform/SettingsStore.h"
#include "widgets/DesktopLook.h"
#include "widgets/QtFileDialogService.h"
#include "widgets/QtMessageBoxService.h"

#include <QApplication>
#include <QTimer>
#include <iostream>

int main(int argc, char* argv[]) {
    // Help, version and bad arguments are answered before the window system is needed.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const vexo::CommandLine::StartRequest request = vexo::CommandLine::parse(arguments, std::cout, std::cerr);
    if (request.exitStatus) {
        return *request.exitStatus;
    }

    QApplication app(argc, argv);
    // The desktop entry the window belongs to (its icon and name in task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vexotodo.VexoTODO"));
    vexo::applyDesktopLook();

    // A list that a running instance shows comes to the front there; this one ends.
    if (!request.listPath.isEmpty() && vexo::ListInstances::handOverToRunning(request.listPath)) {
        return 0;
    }

    vexo::QtProgramInfo program;
    vexo::QtMessageBoxService messages;
    vexo::QtFileDialogService fileDialog;
    vexo::mdColorChooser colorChooser;
    vexo::IniSettingsStore settings(vexo::IniSettingsStore::userFile(program.applicationName()));
    vexo::SystemClock clock;
    vexo::TaskClasses classes;
    vexo::RecoveryStore recovery(vexo::RecoveryStore::userStateHome());
    vexo::AppContext context{messages, fileDialog, colorChooser, settings, clock, program, classes, recovery};

    vexo::frmMain window(context);
    // Exit ends the process without freeing the list node by node, however long the list.
    window.leaveListMemoryToProcessExit();
    window.show();
    // Once the window is up: the list as if chosen with Open List, which offers its recovery
    // copy, or else the newest copy that a crash left behind.
    QTimer::singleShot(0, &window, [&window, &request] {
        if (request.listPath.isEmpty()) {
            window.offerRecoveryCopy();
        } else {
            window.openGivenList(request.listPath);
        }
    });
    return QApplication::exec();
}
