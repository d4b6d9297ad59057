#pragma once

#include "platform/XmlDocument.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

namespace vexo {

// 128 bits that tell two versions of a part of a list apart. They come from Qt's hashing,
// which may differ between machines and builds: they hold for this process only and are
// never stored.
struct Fingerprint {
    quint64 first = 0;
    quint64 second = 0;

    static Fingerprint of(QByteArrayView bytes);
    static Fingerprint of(const std::string& bytes) { return of(QByteArrayView(bytes.data(), bytes.size())); }
    bool operator==(const Fingerprint&) const = default;
};

inline size_t qHash(const Fingerprint& print, size_t seed = 0) noexcept {
    return static_cast<size_t>(print.first) ^ seed;
}

// A task's key in the fingerprints: the fingerprint of its identifier.
using TaskKey = Fingerprint;

// One task of a version of the list.
struct TaskPrint {
    TaskKey key;
    // Everything stored in the task but its identifier and its visibility.
    Fingerprint content;
    // Its isVisible child, which the filter writes.
    Fingerprint visibility;
};

// One category of a version of the list.
struct CategoryPrint {
    // Its caption, colours and identifier.
    Fingerprint content;
    int position = 0;
};

// One version of a list as fingerprints: what a three-way merge compares each side with (the
// version both sides started from) and what it learns of each side. Tasks are known by their
// identifier, categories by theirs (ID).
struct ListFingerprints {
    Fingerprint title;
    // The whole CATEGORIES element.
    Fingerprint categories;
    // The visibility of every task, by identifier, whatever the order.
    Fingerprint filter;
    // In list order.
    std::vector<TaskPrint> tasks;
    QHash<TaskKey, int> taskPositions;
    QHash<QString, CategoryPrint> categoryPrints;
    std::vector<QString> categoryOrder;
    // Positions of the tasks without CDate (the board build gives them one in memory).
    std::vector<int> withoutCreationDate;
    // Every task has an identifier of its own.
    bool identifiersComplete = true;

    // The fingerprints of the list. A task without an identifier of its own (see
    // TaskIdentity::assignMissing) and a category without ID are known by their position.
    // taskNodes, when given, receives the tasks in list order, categoryNodes the categories.
    // A list without root, Title or TASKS, or with a node under TASKS that is no element,
    // throws XmlError.
    static ListFingerprints of(const xml::Document& list, std::vector<xml::NodeView>* taskNodes = nullptr,
                               std::vector<xml::NodeView>* categoryNodes = nullptr);
    // Like of(), once the tasks that lack an identifier of their own have got one, as the board
    // build gives them (TaskIdentity::assignMissing).
    static ListFingerprints ofIdentified(const xml::Document& list,
                                         std::vector<xml::NodeView>* taskNodes = nullptr,
                                         std::vector<xml::NodeView>* categoryNodes = nullptr);
    // The key of a task with that identifier.
    static TaskKey keyOf(QByteArrayView identifier);
    // The task of that key, or null.
    const TaskPrint* findTask(const TaskKey& key) const;
};

} // namespace vexo
