#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

namespace vexo {

// What a list and a collection last agreed on, object by object, kept between runs so that a
// sync knows which side changed what. Stored under $XDG_STATE_HOME/vexotodo/sync/ (else
// ~/.local/state/...), one file per list and collection, in folders of the user's alone (a
// folder others can write, or a link, is refused), the file readable by the user alone.
class SyncState {
public:
    SyncState() = default;

    struct Object {
        QString href;           // the object's href, as the server lists it
        QByteArray etag;        // empty when the server gave none with the last write
        QByteArray fingerprint; // of the fields the list and the object agreed on
        QString openClass;      // the last class before done, for a task reopened on the phone
    };

    // The state of this list and collection; empty when there is none yet. A state file that
    // cannot be read throws FileError.
    static SyncState load(const QString& listPath, const QUrl& collection);

    // Written as a save is, mode 0600, its folder 0700, when it differs from what was read or
    // last written. Throws FileError.
    void save();

    QHash<QString, Object>& objects() { return objects_; } // by UID
    const QString& path() const { return path_; }

private:
    QString name_; // in the state folder
    QString path_;
    QString listPath_;
    QString collection_;
    QHash<QString, Object> objects_;
    QHash<QString, Object> saved_;
};

} // namespace vexo
