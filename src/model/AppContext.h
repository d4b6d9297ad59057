#pragma once

namespace vexo {

class Clock;
class ColorChooserService;
class FileDialogService;
class MessageBoxService;
class ProgramInfo;
class RecoveryStore;
class SettingsStore;
class TaskClasses;

// The seams to the platform and the program-wide objects, handed to every form, so that a
// test answers the boxes and dialogs of its own window and nothing leaks between tests.
struct AppContext {
    MessageBoxService& messages;
    FileDialogService& fileDialog;
    ColorChooserService& colorChooser;
    SettingsStore& settings;
    Clock& clock;
    ProgramInfo& program;
    // The class table with the descriptions read from classes.dat.
    TaskClasses& classes;
    // Where the copies of unsaved changes wait for a crash.
    RecoveryStore& recovery;
};

} // namespace vexo
