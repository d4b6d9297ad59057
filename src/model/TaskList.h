#pragma once

#include "model/CategoryTable.h"
#include "model/ListFile.h"
#include "model/ListMerge.h"
#include "platform/XmlDocument.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace vexo {

// What came of reading or writing a list file: ok, or the reason it failed. The reason comes
// without the prefix of its message ("XML-Read-Error: "), which whoever reports it adds.
struct FileResult {
    bool ok = true;
    QString errorText;
    // Of a save: what another writer had changed in the file, merged into the document before
    // it was written (the document has changed then, also when the save failed later).
    std::optional<MergeReport> merged;
    // Of a save: the list's path now leads to another file; nothing was written.
    bool redirected = false;
};

// What the list found on disk (TaskList::checkDisk).
struct DiskCheck {
    enum class Outcome {
        // Nothing to do: the file is as the list last read or wrote it, or what changed was
        // told already.
        Unchanged,
        // The list had no unsaved changes and is the file's new version now.
        Reloaded,
        // The file's new version was merged into the list's unsaved changes (see report).
        Merged,
        // The file was deleted or moved away; the list stays, marked as changed.
        Gone,
        // The list's path leads to another file now.
        Redirected,
        // The file's new version is no readable list (see reason); the list stays, marked as
        // changed, and the next save replaces it.
        Unreadable,
    };
    Outcome outcome = Outcome::Unchanged;
    std::optional<MergeReport> report;
    QString reason;
};

// The open task list: its document, the file it belongs to and whether it holds changes that
// file has not. It owns the list's category table, bound to the document whenever that is
// replaced. The window, its board and dialogs, and the recovery copies all work on this one
// object and learn from its signals what happened to the list.
class TaskList : public QObject {
    Q_OBJECT
public:
    TaskList();
    Q_DISABLE_COPY_MOVE(TaskList)

    // No document while no list is open.
    const std::optional<xml::Document>& document() const { return document_; }
    // The file the list is saved to; empty when it belongs to none.
    const QString& path() const { return path_; }
    bool isChanged() const { return changed_; }
    CategoryTable& categories() { return categories_; }

    // Reads the file into a new document. On success the list is the file's, without changes;
    // on failure it is an empty document that belongs to no file.
    FileResult load(const QString& path);
    // A document that holds changes its file has not (a recovery copy) becomes the list of path.
    // file: the list's file once the copy was merged with it (ListFile::mergeIntoCopy); without
    // it the list knows no version of the file, and its first save writes it as it is.
    void restore(const QString& path, const xml::Document& document,
                 std::optional<ListFile> file = std::nullopt);
    // Writes the document to the file, which the list then belongs to, without changes. To the
    // list's own file it is the merge-and-check save of ListFile: what another writer changed
    // there since the list read or wrote it is merged in first. A failed write leaves the list
    // as it was, changes and file included (and what was merged).
    FileResult save(const QString& path);
    // The list's file as the list last read or wrote it; none while the list belongs to none.
    const std::optional<ListFile>& file() const { return file_; }
    // Save writes the list's own file: it is there, or it was deleted or moved away and its
    // folder is still there.
    bool writesItsOwnFile() const;
    // No list is open any more.
    void close();
    // The same when the process ends next: the document is left to the system, which takes a
    // process's memory back at once, instead of being freed node by node (a list of a million
    // tasks holds ten million nodes). It stays reachable, so leak checkers report nothing.
    void closeLeavingMemoryToProcessExit();
    // The document could not be shown as a list: it stays, but belongs to no file and holds
    // nothing to save, so that nothing writes it over one.
    void detachFromFile();
    // Looks at the list's file (one file-status call when nothing changed) and takes in what
    // another writer changed: reloads a list without unsaved changes, merges into one with
    // them. Gone and redirected files are reported once.
    DiskCheck checkDisk();

    // An edit of the document.
    void markChanged();
    // The document holds nothing its file has not, whatever was written into it since it was read.
    void markUnchanged();

    // Work on the list that may open a nested event loop before the document is ready (a load
    // and its board build, a question about replacing the list) holds it for its scope; what a
    // timer would do with the document meanwhile (a recovery copy, a removal pass) waits.
    class Hold {
    public:
        explicit Hold(TaskList& list) : list_(list) { ++list_.holds_; }
        ~Hold() { --list_.holds_; }
        Q_DISABLE_COPY_MOVE(Hold)

    private:
        TaskList& list_;
    };
    bool isHeld() const { return holds_ > 0; }

Q_SIGNALS:
    // The document is another one (or none): a load, a restored copy, the list closed.
    void replaced();
    void changed();
    // The list was written to path(); previousPath is the file it belonged to before, the same
    // one unless it was saved under a new name.
    void saved(const QString& previousPath);
    // The list's file or its folder changed on disk (also by the list's own save): time for a
    // checkDisk().
    void fileTouched();

private:
    void replace(std::optional<xml::Document> document, const QString& path, bool changed);
    // Watches the list's file and the folders of its path and of the file it leads to: other
    // programs replace a file by a rename, which the watch of the file alone does not outlive.
    void watchFile();

    std::optional<xml::Document> document_;
    QString path_;
    std::optional<ListFile> file_;
    bool changed_ = false;
    CategoryTable categories_;
    int holds_ = 0;
    QFileSystemWatcher watcher_;
    // Events come in bursts (a write, then a rename): one look once they have settled.
    QTimer settle_;
    // What was told once and not again until the file is back.
    bool goneTold_ = false;
    bool redirectTold_ = false;
};

} // namespace vexo
