#pragma once

#include "model/ListFingerprints.h"
#include "platform/XmlDocument.h"

#include <QString>
#include <QStringList>

namespace vexo {

// What a merge took from the other writer's version of the list and what it kept twice, in
// words for the user: tasks by the first line of their text, categories by their caption.
struct MergeReport {
    QStringList tasksChangedThere;
    QStringList tasksAddedThere;
    QStringList tasksDeletedThere;
    // Changed on both sides: the window's version and, right after it, the other one.
    QStringList tasksChangedOnBothSides;
    // Changed on one side, deleted on the other: kept as changed.
    QStringList tasksKeptAgainstDeletion;
    bool titleChangedThere = false;
    // Changed on both sides: the title holds both, this window's first.
    bool titleChangedOnBothSides = false;
    QStringList categoriesChangedThere;
    QStringList categoriesAddedThere;
    QStringList categoriesDeletedThere;
    // Changed (or added under the same ID) on both sides: the other one is kept beside.
    QStringList categoriesChangedOnBothSides;
    // Deleted on one side but changed or still used on the other: kept.
    QStringList categoriesKeptAgainstDeletion;
    // Tasks the other writer showed or hid.
    bool filterChangedThere = false;
    bool orderTakenFromThere = false;
    // The merged list differs from the other writer's version: it holds changes not yet saved.
    bool unsavedChangesKept = false;

    // Whether the other version brought anything.
    bool broughtChanges() const;
    // Adds what a later merge into the same list brought.
    void append(const MergeReport& later);
    // The one message that tells the user what came from outside into the list of path.
    QString message(const QString& path) const;
};

// The result of a merge and what the next one starts from.
struct MergeOutcome {
    MergeReport report;
    // The other version's fingerprints: after the merge it is the version on disk, the base
    // of the next merge.
    ListFingerprints theirs;
};

// Merges theirs, another writer's version of the list, into mine, task by task against base,
// the version both started from:
// - a task changed on one side only takes that side's version; new tasks on either side are
//   kept, in list order; one deleted on one side and unchanged on the other is deleted;
// - one changed on both sides differently is kept twice: mine's, then theirs' with a new
//   identifier; one changed on one side and deleted on the other is kept as changed;
// - the same rule holds for the title (both: "mine / theirs"), each category by its ID (a
//   category deleted on one side is kept while a task of the merged list uses it; one changed
//   on both sides keeps the other version beside it under a new ID) and each task's
//   visibility (the filter);
// - the order is mine's, unless only theirs moved tasks of the base.
// An empty base (no version known) deletes nothing and keeps both versions of a task that
// differ. Tasks of theirs without CDate take the one that mine gave the same task in memory,
// so that the board build's stamps are no change. Both lists must be readable (see
// ListFingerprints::of), else XmlError; mine is then left as it was.
MergeOutcome mergeLists(const xml::Document& mine, const ListFingerprints& base, const xml::Document& theirs);

// The fingerprints of base, a version of the list read from its file, as the base of mine, the
// window's list that started from it: tasks without CDate take the stamps that mine's board
// build gave them, as the base of an open list does (ListFile::takeBoardStamps). base gets
// those stamps and the identifiers its tasks lack. Both lists must be readable, else XmlError.
ListFingerprints fingerprintsOfBase(const xml::Document& base, const xml::Document& mine);

} // namespace vexo
