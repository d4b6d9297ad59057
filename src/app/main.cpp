#include "app/CommandLine.h"
#include "app/frmMain.h"
#include "board/TaskClasses.h"
#include "categories/CategoryTable.h"
#include "categories/mdColorChooser.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/DesktopLook.h"
#include "platform/ProgramInfo.h"
#include "platform/QtFileDialogService.h"
#include "platform/QtMessageBoxService.h"
#include "platform/SettingsStore.h"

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

    vexo::QtProgramInfo program;
    vexo::QtMessageBoxService messages;
    vexo::QtFileDialogService fileDialog;
    vexo::mdColorChooser colorChooser;
    vexo::IniSettingsStore settings(vexo::IniSettingsStore::userFile(program.applicationName()));
    vexo::SystemClock clock;
    vexo::CategoryTable categories;
    vexo::TaskClasses classes;
    vexo::AppContext context{messages, fileDialog, colorChooser, settings,
                             clock,    program,    categories,   classes};

    vexo::frmMain window(context);
    window.show();
    if (!request.listPath.isEmpty()) {
        // Once the window is up, as if the list had been chosen with Open List.
        QTimer::singleShot(0, &window, [&window, &request] { window.openGivenList(request.listPath); });
    }
    return QApplication::exec();
}
