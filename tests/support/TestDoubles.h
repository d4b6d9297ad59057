#pragma once

#include "document/RecoveryStore.h"
#include "model/AppContext.h"
#include "model/CategoryTable.h"
#include "model/TaskClasses.h"
#include "platform/Clock.h"
#include "platform/ColorChooserService.h"
#include "platform/FileDialogService.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"
#include "platform/SettingsStore.h"

#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

// Readable QStrings in failure messages.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);

namespace vexo::test {

// Records every box and answers from a queue; a box nobody expected fails the test.
class ScriptedMessageBoxService : public MessageBoxService {
public:
    MessageAnswer show(const MessageBoxRequest& request) override;

    // The next box is answered so; whileOpen runs while it is "open" (a nested event loop).
    void expect(MessageAnswer answer, std::function<void()> whileOpen = {});
    // Answers every OK box without expecting it (for tests that only look at shown()).
    void answerAllOk(bool on = true) { answerAllOk_ = on; }

    // The next choice is answered so.
    void expectChoice(ChoiceAnswer answer) { choiceAnswers_.push_back(answer); }
    ChoiceAnswer askChoice(const ChoiceRequest& request) override;

    const std::vector<MessageBoxRequest>& shown() const { return shown_; }
    QStringList texts() const;
    const std::vector<ChoiceRequest>& choices() const { return choices_; }
    void clear() {
        shown_.clear();
        choices_.clear();
    }
    bool allAnswered() const { return answers_.empty() && choiceAnswers_.empty(); }

private:
    struct Answer {
        MessageAnswer answer;
        std::function<void()> whileOpen;
    };
    std::deque<Answer> answers_;
    std::vector<MessageBoxRequest> shown_;
    std::deque<ChoiceAnswer> choiceAnswers_;
    std::vector<ChoiceRequest> choices_;
    bool answerAllOk_ = false;
};

// Returns prepared paths or "cancelled"; records every request.
class ScriptedFileDialogService : public FileDialogService {
public:
    FileDialogResult show(const FileDialogRequest& request) override;

    void expectPath(const QString& fullPath, std::function<void()> whileOpen = {});
    void expectCancel(std::function<void()> whileOpen = {});

    const std::vector<FileDialogRequest>& requests() const { return requests_; }
    bool allAnswered() const { return answers_.empty(); }

private:
    struct Answer {
        FileDialogResult result;
        std::function<void()> whileOpen;
    };
    std::deque<Answer> answers_;
    std::vector<FileDialogRequest> requests_;
};

class ScriptedColorChooser : public ColorChooserService {
public:
    std::optional<std::int32_t> chooseColor() override;
    void expect(std::optional<std::int32_t> answer) { answers_.push_back(answer); }
    int calls() const { return calls_; }

private:
    std::deque<std::optional<std::int32_t>> answers_;
    int calls_ = 0;
};

// A clock that stands still until a test moves it; short dates read dd.MM.yyyy.
class FixedClock : public Clock {
public:
    QDate currentDate() const override { return date; }
    QTime currentTime() const override { return time; }
    QString shortDate(const QDate& d) const override { return d.toString(QStringLiteral("dd.MM.yyyy")); }

    QDate date{2008, 2, 9};
    QTime time{14, 5, 9};
};

class FakeProgramInfo : public ProgramInfo {
public:
    QString applicationDir() const override { return dir; }
    QString applicationName() const override { return QStringLiteral("vexotodo"); }
    int versionMajor() const override { return major; }
    int versionMinor() const override { return minor; }
    int versionRevision() const override { return revision; }

    QString dir;
    int major = 1;
    int minor = 0;
    int revision = 1;
};

// Everything a form needs, with doubles and a temporary folder standing in for the
// executable's folder; settings live in an INI file inside it.
class TestContext {
public:
    TestContext();
    ~TestContext();

    AppContext context();
    QString dir() const { return folder.path(); }
    QString path(const QString& name) const { return folder.filePath(name); }
    // Settings as a new run of the program sees them.
    std::unique_ptr<IniSettingsStore> reopenSettings() const;

    QTemporaryDir folder;
    ScriptedMessageBoxService messages;
    ScriptedFileDialogService fileDialog;
    ScriptedColorChooser colorChooser;
    FixedClock clock;
    FakeProgramInfo program;
    std::unique_ptr<IniSettingsStore> settings;
    // For the dialogs and writers tested without a window; a window works on its own list's.
    CategoryTable categories;
    TaskClasses classes;
    // Recovery copies go to a state folder inside the temporary folder.
    RecoveryStore recovery{folder.filePath(QStringLiteral("state"))};
};

// Writes a file (bytes as given) and returns its path.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// The paths of the files in a folder, by name.
QStringList filesIn(const QString& folder);

} // namespace vexo::test
