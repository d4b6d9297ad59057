#pragma once

#include "document/RecoveryStore.h"
#include "model/AppContext.h"
#include "model/TaskClasses.h"
#include "platform/Clock.h"
#include "platform/ColorChooserService.h"
#include "platform/FileDialogService.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"
#include "platform/SettingsStore.h"

namespace vexo::bench {

// Every box answered as if the user closed it: OK where it is the only button, else No.
class SilentMessages : public MessageBoxService {
public:
    MessageAnswer show(const MessageBoxRequest& request) override;
};

class NoFileDialog : public FileDialogService {
public:
    FileDialogResult show(const FileDialogRequest&) override { return {}; }
};

class NoColorChooser : public ColorChooserService {
public:
    std::optional<std::int32_t> chooseColor() override { return std::nullopt; }
};

class BenchProgramInfo : public ProgramInfo {
public:
    QString applicationDir() const override;
    QString applicationName() const override { return QStringLiteral("vexotodo"); }
};

// Everything a main window needs, with the executable's folder in the benchmark's temporary one.
struct BenchContext {
    BenchContext();
    SilentMessages messages;
    NoFileDialog fileDialog;
    NoColorChooser colorChooser;
    BenchProgramInfo program;
    IniSettingsStore settings;
    SystemClock clock;
    TaskClasses classes;
    RecoveryStore recovery;
    AppContext context{messages, fileDialog, colorChooser, settings, clock, program, classes, recovery};
};

} // namespace vexo::bench
