/*
 * Keeps what one list and one collection last agreed on as compact JSON, in a file named by a hash
 * of the two. load() fills the object table and a second copy of it; callers change the table
 * through objects(), and save() compares it with that copy to decide whether to write. The file
 * name is set only by load(), so a state to be saved has to come from there.
 */
#include "sync/SyncState.h"

#include "platform/Error.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace vexo {

namespace {

// A relative XDG_STATE_HOME counts as unset, as the XDG base directory specification asks: "state"
// gives ~/.local/state, not a folder under the working directory.
QString stateHome() {
    const QString base = qEnvironmentVariable("XDG_STATE_HOME");
    return base.isEmpty() || !QDir::isAbsolutePath(base)
               ? QDir::home().filePath(QStringLiteral(".local/state"))
               : base;
}

// The folder of the states: the user's alone, reached without following links.
std::optional<PrivateFolder> stateFolder(bool create) {
    return PrivateFolder::open(stateHome(), {QStringLiteral("vexotodo"), QStringLiteral("sync")}, create);
}

} // namespace

SyncState SyncState::load(const QString& listPath, const QUrl& collection) {
    SyncState state;
    // Absolute, so that a list gives the same key from any working directory.
    state.listPath_ = QFileInfo(listPath).absoluteFilePath();
    // One collection however its URL is spelt: "%40" or "@", with or without the final slash.
    const QUrl normalized = collection.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
    state.collection_ = QStringLiteral("%1://%2:%3%4")
                            .arg(normalized.scheme().toLower(), normalized.host().toLower())
                            .arg(normalized.port(normalized.scheme().toLower() == u"https" ? 443 : 80))
                            .arg(normalized.path(QUrl::FullyDecoded));
    // The first 32 of the hash's 64 hex digits name the file. A change to how this key is built
    // would leave existing states unfound, and load() would return empty ones.
    const QByteArray key = QCryptographicHash::hash((state.listPath_ + u'\n' + state.collection_).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(32);
    state.name_ = QString::fromLatin1(key) + QStringLiteral(".json");
    state.path_ = QDir(stateHome()).filePath(QStringLiteral("vexotodo/sync/") + state.name_);
    const std::optional<PrivateFolder> folder = stateFolder(false);
    // Nothing is created here: the state goes back without objects but with its names set, so that
    // save() can make the folder and the file.
    if (!folder || !folder->status(state.name_)) {
        return state;
    }
    QJsonParseError error{};
    const QJsonObject root =
        QJsonDocument::fromJson(folder->openForReading(state.name_)->readAll(), &error).object();
    // Thrown rather than taken as empty, because an empty state means that nothing was agreed on
    // yet.
    if (error.error != QJsonParseError::NoError) {
        throw FileError(QStringLiteral("The sync state %1 cannot be read: %2; remove it to sync afresh.")
                            .arg(state.path_, error.errorString()));
    }
    for (const QJsonValue& value : root.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject o = value.toObject();
        state.objects_.insert(o.value(QStringLiteral("uid")).toString(),
                              {o.value(QStringLiteral("href")).toString(),
                               o.value(QStringLiteral("etag")).toString().toUtf8(),
                               o.value(QStringLiteral("fingerprint")).toString().toLatin1(),
                               o.value(QStringLiteral("openClass")).toString()});
    }
    state.saved_ = state.objects_;
    return state;
}

void SyncState::save() {
    const auto same = [](const Object& a, const Object& b) {
        return a.href == b.href && a.etag == b.etag && a.fingerprint == b.fingerprint &&
               a.openClass == b.openClass;
    };
    std::optional<PrivateFolder> folder = stateFolder(true);
    // An existing file with the same content is left alone. Equal sizes, with each current key
    // found in saved_, rule out a removed entry as well: if one of three was removed and another
    // added, the sizes match but the added key is not found.
    if (objects_.size() == saved_.size() && folder->status(name_) &&
        std::all_of(objects_.keyValueBegin(), objects_.keyValueEnd(), [&](const auto& entry) {
            const auto found = saved_.constFind(entry.first);
            return found != saved_.constEnd() && same(*found, entry.second);
        })) {
        return;
    }
    // An array, not an object keyed by identifier: Qt keeps an object's keys sorted, and
    // inserting 10,000 of them one by one costs more than the whole sync.
    QJsonArray objects;
    for (auto it = objects_.begin(); it != objects_.end(); ++it) {
        objects.append(QJsonObject{{QStringLiteral("uid"), it.key()},
                                   {QStringLiteral("href"), it->href},
                                   {QStringLiteral("etag"), QString::fromUtf8(it->etag)},
                                   {QStringLiteral("fingerprint"), QString::fromLatin1(it->fingerprint)},
                                   {QStringLiteral("openClass"), it->openClass}});
    }
    const QJsonObject root{{QStringLiteral("list"), listPath_},
                           {QStringLiteral("collection"), collection_},
                           {QStringLiteral("objects"), objects}};
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    folder->replaceFile(name_, [&](QFile& file) {
        if (file.write(bytes) != bytes.size()) {
            throw FileError(
                QStringLiteral("Cannot write the sync state %1: %2").arg(path_, file.errorString()));
        }
    });
    // Copied only once the file is written: after a throw saved_ still holds the old content, so a
    // later save() tries again.
    saved_ = objects_;
}

} // namespace vexo
