/*
 * Implements the doubles that stand in for message boxes, file dialogs and the colour dialog, and
 * the temporary surroundings a window runs in. Tests queue answers first; each call from the
 * program is recorded or counted, then takes the front answer, and a call with no answer left
 * fails the test but still gets a harmless reply so that it can go on. TestContext owns the
 * doubles and the folder, and its destructor checks that no prepared box or file dialog answer is
 * left over.
 */
#include "support/TestDoubles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

// GoogleTest finds PrintTo through the namespace of the argument's type, so these overloads stand
// in the global one, beside QString and QByteArray.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

namespace vexo::test {

MessageAnswer ScriptedMessageBoxService::show(const MessageBoxRequest& request) {
    // Recorded before anything else, so shown() also holds a box that nobody expected.
    shown_.push_back(request);
    if (answers_.empty()) {
        // Consulted only when the queue is empty: prepared answers go first, and a Yes/No box
        // still fails.
        if (answerAllOk_ && request.buttons == MessageButtons::Ok) {
            return MessageAnswer::Ok;
        }
        ADD_FAILURE() << "Unexpected message box \"" << request.title.toStdString()
                      << "\": " << request.text.toStdString();
        return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
    Answer next = std::move(answers_.front());
    // Taken off the queue before whileOpen runs, so a box opened from inside it gets the next
    // answer and not this one again.
    answers_.pop_front();
    // As on the screen, the only answers are the box's buttons: a question has no Escape.
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    // Both sides equal means a mismatch: Ok for a Yes/No box is true == true, Yes for an OK box is
    // false == false. The answer is returned all the same.
    if ((next.answer == MessageAnswer::Ok) == yesNo) {
        ADD_FAILURE() << "An answer that the box \"" << request.text.toStdString() << "\" has no button for";
    }
    if (next.whileOpen) {
        next.whileOpen();
    }
    return next.answer;
}

void ScriptedMessageBoxService::expect(MessageAnswer answer, std::function<void()> whileOpen) {
    answers_.push_back({answer, std::move(whileOpen)});
}

ChoiceAnswer ScriptedMessageBoxService::askChoice(const ChoiceRequest& request) {
    choices_.push_back(request);
    if (choiceAnswers_.empty()) {
        ADD_FAILURE() << "Unexpected choice \"" << request.title.toStdString()
                      << "\": " << request.text.toStdString();
        return {};
    }
    const ChoiceAnswer next = choiceAnswers_.front();
    choiceAnswers_.pop_front();
    // Items count from 0, so a choice of three accepts 0 to 2.
    if (next.item < 0 || next.item >= request.items.size()) {
        ADD_FAILURE() << "The choice \"" << request.text.toStdString() << "\" has no item " << next.item;
    }
    return next;
}

QStringList ScriptedMessageBoxService::texts() const {
    QStringList result;
    for (const MessageBoxRequest& request : shown_) {
        result << request.text;
    }
    return result;
}

FileDialogResult ScriptedFileDialogService::show(const FileDialogRequest& request) {
    requests_.push_back(request);
    if (answers_.empty()) {
        ADD_FAILURE() << "Unexpected file dialog \"" << request.title.toStdString() << "\"";
        return {};
    }
    Answer next = std::move(answers_.front());
    answers_.pop_front();
    if (next.whileOpen) {
        next.whileOpen();
    }
    return next.result;
}

void ScriptedFileDialogService::expectPath(const QString& fullPath, std::function<void()> whileOpen) {
    // The title is what follows the last slash: "/tmp/a/new.xml" gives "new.xml".
    const QString title = fullPath.section(u'/', -1);
    answers_.push_back({{false, fullPath, title}, std::move(whileOpen)});
}

void ScriptedFileDialogService::expectCancel(std::function<void()> whileOpen) {
    // An empty result stands for a cancelled dialog.
    answers_.push_back({{}, std::move(whileOpen)});
}

std::optional<std::int32_t> ScriptedColorChooser::chooseColor() {
    ++calls_;
    if (answers_.empty()) {
        ADD_FAILURE() << "Unexpected colour dialog";
        return std::nullopt;
    }
    const std::optional<std::int32_t> answer = answers_.front();
    answers_.pop_front();
    return answer;
}

TestContext::TestContext() {
    program.dir = folder.path();
    // The store has to exist before context() is called, which dereferences it.
    settings = reopenSettings();
}

TestContext::~TestContext() {
    EXPECT_TRUE(messages.allAnswered()) << "A message box answer was prepared but never used";
    EXPECT_TRUE(fileDialog.allAnswered()) << "A file dialog answer was prepared but never used";
}

// The context works on these very doubles, so answers queued after it was made still reach the
// window. This object must therefore outlive each context and window built from it.
AppContext TestContext::context() {
    return AppContext{messages, fileDialog, colorChooser, *settings, clock, program, classes, recovery};
}

std::unique_ptr<IniSettingsStore> TestContext::reopenSettings() const {
    return std::make_unique<IniSettingsStore>(folder.filePath(QStringLiteral("settings/vexotodo.ini")));
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure too. An existing file is emptied first, and the file is
    // closed when the function returns.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "Cannot write " << path.toStdString();
    }
    return path;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing file reads as empty bytes without failing the test.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QStringList filesIn(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    // Hidden files are left out, and a folder that does not exist gives an empty list.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        paths << dir.filePath(name);
    }
    return paths;
}

} // namespace vexo::test
