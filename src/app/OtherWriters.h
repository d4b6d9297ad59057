#pragma once

#include <QObject>
#include <QString>

namespace vexo {

class MessageBoxService;
struct FileResult;
struct MergeReport;
class TaskBoard;
class TaskList;

// What the window does when another program writes its list's file: once no load, build or
// dialog works on the list, a list without unsaved changes is reloaded, one with them gets the
// other version merged in, and the user is told what happened.
class OtherWriters : public QObject {
    Q_OBJECT
public:
    OtherWriters(TaskList& list, TaskBoard& board, MessageBoxService& messages);

    // What another writer changed, merged into the list: the board shows it, the user is told.
    void showMerged(const MergeReport& report);
    // What a save to path met of other writers: their changes merged in, or a path that now
    // leads to another file.
    void showSaved(const FileResult& saved, const QString& path);

Q_SIGNALS:
    // The list reloaded from path is no list the board can show.
    void reloadFailed(const QString& path);

private:
    // The list's file changed on disk: reload, merge or tell.
    void checkListFile();

    TaskList& list_;
    TaskBoard& board_;
    MessageBoxService& messages_;
};

} // namespace vexo
