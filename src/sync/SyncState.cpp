#include "sync/SyncState.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <sys/stat.h>

namespace vexo {

namespace {

QString stateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    }
    return QDir(base).filePath(QStringLiteral("vexotodo/sync"));
}

// Makes the folder and those above it as needed; the last one for this user alone.
void makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw FileError(QStringLiteral("Cannot create the folder %1 for the sync state.").arg(folder));
    }
    if (::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0) {
        throw FileError(QStringLiteral("Cannot make the folder %1 private.").arg(folder));
    }
}

} // namespace

SyncState SyncState::load(const QString& listPath, const QUrl& collection) {
    SyncState state;
    state.listPath_ = QFileInfo(listPath).absoluteFilePath();
    // One collection however its URL is spelt: "%40" or "@", with or without the final slash.
    const QUrl normalized = collection.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
    state.collection_ = QStringLiteral("%1://%2:%3%4")
                            .arg(normalized.scheme().toLower(), normalized.host().toLower())
                            .arg(normalized.port(normalized.scheme().toLower() == u"https" ? 443 : 80))
                            .arg(normalized.path(QUrl::FullyDecoded));
    const QByteArray key = QCryptographicHash::hash((state.listPath_ + u'\n' + state.collection_).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(32);
    state.path_ = QDir(stateFolder()).filePath(QString::fromLatin1(key) + QStringLiteral(".json"));
    QFile file(state.path_);
    if (!file.exists()) {
        return state;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(
            QStringLiteral("Cannot read the sync state %1: %2").arg(state.path_, file.errorString()));
    }
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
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
    makePrivateFolder(QFileInfo(path_).path());
    const auto same = [](const Object& a, const Object& b) {
        return a.href == b.href && a.etag == b.etag && a.fingerprint == b.fingerprint &&
               a.openClass == b.openClass;
    };
    if (objects_.size() == saved_.size() && QFileInfo::exists(path_) &&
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
    // Made private before anything is in it: the temporary file beside it takes its mode.
    if (!QFileInfo::exists(path_)) {
        QFile created(path_);
        if (!created.open(QIODevice::WriteOnly) ||
            !created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            throw FileError(
                QStringLiteral("Cannot write the sync state %1: %2").arg(path_, created.errorString()));
        }
    }
    writeFileAtomically(path_, QJsonDocument(root).toJson(QJsonDocument::Compact));
    saved_ = objects_;
}

} // namespace vexo
