/*
 * Merges another writer's version of a task list into the window's document in place, judging each
 * difference against fingerprints of the version both started from. A merge fingerprints both
 * documents, then settles tasks, title and categories in that order. Tasks must go first, because
 * the category step looks at which tasks were imported or changed here before it lets a deleted
 * category go. Tasks and categories are first edited, imported or removed, and only then put in
 * order, while one shared report collects what happened. The rest turns that report into a message
 * for the user and prepares a base whose creation dates match the window's.
 */
#include "model/ListMerge.h"

#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <utility>

namespace vexo {

namespace {

const QString categoryIdAttribute = QStringLiteral("ID");
const QString bothTitlesSeparator = QStringLiteral(" / ");

// The version both sides started from does not know the category, or the side changed it.
bool changedSince(const QHash<QString, CategoryPrint>& base, const QString& key, const CategoryPrint& print) {
    const auto known = base.constFind(key);
    // Position is left out of the comparison, so a category that merely moved counts as unchanged;
    // reordered() looks at positions. The cend() test must come first, as known cannot be
    // dereferenced there.
    return known == base.cend() || !(known->content == print.content);
}

// Whether the side moved categories of the base against each other (new ones aside).
bool reordered(const std::vector<QString>& order, const QHash<QString, CategoryPrint>& base) {
    // Starts below all positions, so the first known key never counts as moved. With base A, B, C
    // at 0, 1, 2, the order A, X, C, B skips X, raises last to 2 and returns true at B. A, C alone
    // returns false: a deletion leaves the rest ascending.
    int last = -1;
    for (const QString& key : order) {
        const auto known = base.constFind(key);
        if (known == base.cend()) {
            continue;
        }
        if (known->position < last) {
            return true;
        }
        last = known->position;
    }
    return false;
}

// The same for tasks.
bool reordered(const ListFingerprints& side, const ListFingerprints& base) {
    int last = -1;
    for (const TaskPrint& print : side.tasks) {
        const auto known = base.taskPositions.constFind(print.key);
        if (known == base.taskPositions.cend()) {
            continue;
        }
        if (*known < last) {
            return true;
        }
        last = *known;
    }
    return false;
}

// The kept keys in the order of primary; each kept key that only secondary has follows its
// nearest predecessor there that primary has, after the keys that only primary has right
// after that one (at the start when there is none), in secondary's order.
template <typename Key, typename InPrimary, typename InSecondary, typename Kept>
std::vector<Key> mergedOrder(const std::vector<Key>& primary, const std::vector<Key>& secondary,
                             const InPrimary& inPrimary, const InSecondary& inSecondary, const Kept& kept) {
    // Keys that wait for a place, grouped by the primary key they follow. Primary A, P, B and
    // secondary A, S, B, all kept, give after[A] = S and the result A, P, S, B.
    QHash<Key, std::vector<Key>> after;
    std::vector<Key> atStart;
    const Key* anchor = nullptr;
    for (const Key& key : secondary) {
        if (inPrimary(key)) {
            // The anchor moves even to a key that is not kept, so the keys behind a deleted one
            // still find their place.
            anchor = &key;
        } else if (kept(key)) {
            (anchor == nullptr ? atStart : after[*anchor]).push_back(key);
        }
    }
    std::vector<Key> order;
    order.reserve(primary.size() + atStart.size() + after.size());
    // The group that goes in before the next shared key, or null. It points into atStart or after,
    // neither of which changes once this loop runs.
    const std::vector<Key>* pending = &atStart;
    const auto flush = [&] {
        order.insert(order.end(), pending->begin(), pending->end());
        pending = nullptr;
    };
    for (const Key& key : primary) {
        const bool shared = inSecondary(key);
        // A shared key ends the run of keys that only primary has, so the waiting group must go in
        // before it.
        if (shared && pending != nullptr) {
            flush();
        }
        if (kept(key)) {
            order.push_back(key);
        }
        // Anchors are keys that both orders have, so a key of primary alone never has a group and
        // must leave pending as it is.
        if (shared) {
            const auto following = after.constFind(key);
            pending = following == after.cend() ? nullptr : &*following;
        }
    }
    // The group behind the last shared key lands at the end. If the two orders share no key, this
    // places atStart after all of primary.
    if (pending != nullptr) {
        flush();
    }
    return order;
}

// Puts the children of parent into the order of sequence, which holds each of them once; the
// children before the first one out of place stay where they are.
void arrangeChildren(const xml::Document& document, const xml::Node& parent,
                     const std::vector<xml::NodeView>& sequence) {
    // Counts the leading children that already match, so an order that is already right moves no
    // node at all.
    std::size_t inPlace = 0;
    for (xml::NodeView child = parent.view().firstChild();
         child && inPlace < sequence.size() && child == sequence[inPlace]; child = child.nextSibling()) {
        ++inPlace;
    }
    // Appending a node that is already a child moves it to the end, so appending the rest in turn
    // yields the sequence. Children A, B, C, D with sequence A, C, B, D keep A and then move C, B
    // and D. A child missing from the sequence stays ahead of the moved ones.
    for (std::size_t i = inPlace; i < sequence.size(); ++i) {
        parent.appendChild(document.handle(sequence[i]));
    }
}

// How the message names a task: the first line of its text.
QString taskName(const xml::Node& task) {
    const xml::Node description = task.selectSingleNode(tags::description);
    // Line breaks are stored masked, so they must be restored before the first line can be cut
    // off. A task without a description gets an empty name, which quoted() replaces by a
    // placeholder.
    const QString text = description ? mdStringMask::unmaskLineBreaks(description.text()) : QString();
    return text.section(QStringLiteral("\r\n"), 0, 0).trimmed();
}

QString categoryName(const xml::Node& category) {
    return category.text();
}

// The number of a category's ID ("id12" gives 12); 0 when there is none.
int categoryNumber(const QString& id) {
    bool ok = false;
    // The first two characters are dropped without a look at them. A rest that is empty, not a
    // number or too large for int leaves ok false and counts as 0.
    const int number = id.mid(2).toInt(&ok);
    return ok ? number : 0;
}

// A version of the list with its fingerprints and its tasks in list order.
struct IndexedList {
    // Holds references only, so it must not outlive the call it is built for. Entry i of tasks is
    // the node of prints.tasks[i]; lendCreationDates() relies on that to get from a key to a node.
    const xml::Document& list;
    const ListFingerprints& prints;
    const std::vector<xml::NodeView>& tasks;
};

// The board build stamps tasks without CDate in memory only; a version read from the file lacks
// those stamps, which would read as a change of every such task: its tasks without CDate take
// the one the window's version gave the same task. True when one took a stamp.
bool lendCreationDates(const IndexedList& window, const IndexedList& read) {
    bool lent = false;
    for (const int position : read.prints.withoutCreationDate) {
        const auto windowPosition =
            window.prints.taskPositions.constFind(read.prints.tasks[static_cast<std::size_t>(position)].key);
        if (windowPosition == window.prints.taskPositions.cend()) {
            // The window does not have this task, so there is no stamp to lend and it stays
            // without a date.
            continue;
        }
        const xml::Node date = window.list.handle(window.tasks[static_cast<std::size_t>(*windowPosition)])
                                   .selectSingleNode(tags::creationDate);
        if (date) {
            const xml::Node task = read.list.handle(read.tasks[static_cast<std::size_t>(position)]);
            // This changes the read document, so the fingerprints passed in no longer describe it.
            // That is why the caller must take them anew when the result is true.
            task.appendChild(read.list.createElement(tags::creationDate)).setText(date.text());
            lent = true;
        }
    }
    return lent;
}

// A part of the merged list as it came out: its node in mine's document and, when both sides
// changed it, theirs' version to stand right after it.
struct Kept {
    // Null when the task was dropped, which keptTask() reports as not kept.
    xml::NodeView node;
    xml::NodeView theirsBeside;
};

// The same pair for a category. It needs no null state, because a dropped category gets no entry
// in keptCategories_.
struct KeptCategory {
    xml::Node node;
    xml::Node theirsBeside;
};

// Good for a single run(), which moves the report and theirs' fingerprints out. The documents and
// the base are held by reference and must outlive it.
class Merge {
public:
    Merge(const xml::Document& mine, const ListFingerprints& base, const xml::Document& theirs)
        : mine_(mine), base_(base), theirs_(theirs) {}

    MergeOutcome run() {
        index();
        mergeTasks();
        mergeTitle();
        mergeCategories();
        // The merge steps copy from theirs without changing it, so these fingerprints still
        // describe that version, lent creation dates included.
        return {std::move(report_), std::move(theirsPrints_)};
    }

private:
    void index() {
        // Both lists are read before the first merge step touches mine, so a failure while reading
        // cannot leave a half-merged list. The node vectors run parallel to the fingerprints:
        // mineTasks_[i] belongs to minePrints_.tasks[i].
        minePrints_ = ListFingerprints::ofIdentified(mine_, &mineTasks_, &mineCategories_);
        theirsPrints_ = ListFingerprints::ofIdentified(theirs_, &theirsTasks_, &theirsCategories_);
        if (lendCreationDates({mine_, minePrints_, mineTasks_}, {theirs_, theirsPrints_, theirsTasks_})) {
            // A lent date alters the print of its task, so theirs is fingerprinted again. The
            // vectors are emptied first to keep their indexes in step with the new prints.
            theirsTasks_.clear();
            theirsCategories_.clear();
            theirsPrints_ = ListFingerprints::of(theirs_, &theirsTasks_, &theirsCategories_);
        }
    }

    // ---- tasks

    void mergeTasks() {
        tasks_ = tasksElement(mine_);
        mineKept_.resize(minePrints_.tasks.size());
        for (std::size_t i = 0; i < minePrints_.tasks.size(); ++i) {
            mergeMineTask(i);
        }
        // Tasks that both sides have were settled in the first pass; this one handles the keys
        // that mine lacks.
        for (std::size_t i = 0; i < theirsPrints_.tasks.size(); ++i) {
            if (!minePrints_.taskPositions.contains(theirsPrints_.tasks[i].key)) {
                mergeTheirsOnlyTask(i);
            }
        }
        // Has to come last: imported tasks may still sit at the end of the list, and the order
        // depends on which tasks were kept.
        arrangeTasks();
    }

    void mergeMineTask(std::size_t position) {
        const TaskPrint& minePrint = minePrints_.tasks[position];
        const TaskPrint* basePrint = base_.findTask(minePrint.key);
        const TaskPrint* theirsPrint = theirsPrints_.findTask(minePrint.key);
        // A task unknown to the base counts as changed here. With an empty base, no task of mine
        // can therefore be taken for one deleted there.
        const bool mineChanged = basePrint == nullptr || !(basePrint->content == minePrint.content);
        const xml::NodeView task = mineTasks_[position];
        Kept& kept = mineKept_[position];
        if (theirsPrint == nullptr) {
            // Deleted there and untouched here. Only the content decides, so a task that was
            // merely shown or hidden here is deleted as well. Its slot in mineKept_ stays null.
            if (basePrint != nullptr && !mineChanged) {
                report_.tasksDeletedThere << taskName(mine_.handle(task));
                tasks_.removeChild(mine_.handle(task));
                return;
            }
            // Without a base print the task was added here. It is kept too, but the report names
            // only those that survive a deletion.
            if (basePrint != nullptr) {
                report_.tasksKeptAgainstDeletion << taskName(mine_.handle(task));
            }
            kept.node = task;
            // Remembered so that settleDeletedCategories() keeps the category this task uses.
            changedHere_.push_back(mine_.handle(task));
            report_.unsavedChangesKept = true;
            return;
        }
        kept.node = task;
        if (minePrint.content == theirsPrint->content && minePrint.visibility == theirsPrint->visibility) {
            return; // the same on both sides, as most tasks are
        }
        // findTask() found this key in theirs above, so operator[] cannot insert a new entry.
        const xml::Node theirsTask = theirs_.handle(theirsTasks_[theirsPrints_.taskPositions[minePrint.key]]);
        bool tookTheirs = false;
        if (minePrint.content == theirsPrint->content) {
            // The same on both sides but for the visibility.
        } else if (basePrint != nullptr && !mineChanged) {
            // Only theirs changed the content, so its copy takes the place of the old node. That
            // node leaves the list, but mergeVisibility() below still reads its visibility.
            const xml::Node copy = replaceByTheirs(mine_.handle(task), theirsTask);
            kept.node = copy.view();
            tookTheirs = true;
            report_.tasksChangedThere << taskName(copy);
        } else if (basePrint != nullptr && basePrint->content == theirsPrint->content) {
            // Theirs still has the base's content, so only mine changed: its node stays, and the
            // file lacks that change.
            report_.unsavedChangesKept = true;
        } else {
            const xml::Node copy = importTask(theirsTask);
            // The copy came with the same identifier as mine's task. A new one keeps the two apart
            // as separate tasks from now on.
            copy.setAttribute(TaskIdentity::attribute, TaskIdentity::newIdentifier());
            kept.theirsBeside = copy.view();
            report_.tasksChangedOnBothSides << taskName(mine_.handle(task));
            report_.unsavedChangesKept = true;
        }
        mergeVisibility(mine_.handle(kept.node), tookTheirs, minePrint, basePrint, *theirsPrint,
                        mine_.handle(task), theirsTask);
        if (mineChanged && !tookTheirs) {
            changedHere_.push_back(mine_.handle(task));
        }
    }

    // The filter's rule for one task kept on both sides: theirs' visibility where mine did not
    // change it, else mine's.
    void mergeVisibility(const xml::Node& kept, bool tookTheirs, const TaskPrint& minePrint,
                         const TaskPrint* basePrint, const TaskPrint& theirsPrint, const xml::Node& mineTask,
                         const xml::Node& theirsTask) {
        if (minePrint.visibility == theirsPrint.visibility) {
            return;
        }
        // Without a base print nobody can tell who changed the visibility, so mine's stays.
        const bool takeTheirs = basePrint != nullptr && minePrint.visibility == basePrint->visibility;
        if (takeTheirs) {
            report_.filterChangedThere = true;
        } else {
            report_.unsavedChangesKept = true;
        }
        // The kept node already carries the visibility of the side its content came from, so text
        // is copied only when the two choices differ. If mine hid a task and theirs changed its
        // text, the node is theirs' copy (tookTheirs) but the visibility must be mine's, so it is
        // written back from mine's old node.
        if (takeTheirs != tookTheirs) {
            const xml::Node from = (takeTheirs ? theirsTask : mineTask).selectSingleNode(tags::isVisible);
            const xml::Node to = kept.selectSingleNode(tags::isVisible);
            // If either task lacks the element, the kept node stays as it is.
            if (from && to) {
                to.setText(from.text());
            }
        }
    }

    void mergeTheirsOnlyTask(std::size_t position) {
        const TaskPrint& theirsPrint = theirsPrints_.tasks[position];
        const TaskPrint* basePrint = base_.findTask(theirsPrint.key);
        const xml::Node theirsTask = theirs_.handle(theirsTasks_[position]);
        // Unknown to the base means added there. With an empty base this holds for all tasks that
        // mine lacks, so none of them is dropped.
        if (basePrint == nullptr) {
            report_.tasksAddedThere << taskName(theirsTask);
        } else if (!(basePrint->content == theirsPrint.content)) {
            report_.tasksKeptAgainstDeletion << taskName(theirsTask);
        } else {
            // Deleted here, unchanged there: it stays deleted.
            report_.unsavedChangesKept = true;
            return;
        }
        // There is no version of mine to stand beside, so the second node stays null.
        theirsOnlyKept_.insert(theirsPrint.key, {importTask(theirsTask).view(), {}});
    }

    xml::Node importTask(const xml::Node& theirsTask) {
        // The copy goes to the end of mine's list for now; arrangeTasks() or replaceByTheirs()
        // moves it. The record in importedTasks_ matters later: those tasks can keep a category
        // alive and may have their category ID renamed.
        xml::Node copy = tasks_.appendChild(mine_.importNode(theirsTask));
        importedTasks_.push_back(copy);
        return copy;
    }

    xml::Node replaceByTheirs(const xml::Node& task, const xml::Node& theirsTask) {
        xml::Node copy = importTask(theirsTask);
        // Moves the copy from the end to the place of task, which must still be a child at that
        // moment. The removal therefore comes second.
        tasks_.insertBefore(copy, task);
        tasks_.removeChild(task);
        return copy;
    }

    // The task kept under that key, or null.
    const Kept* keptTask(const TaskKey& key) const {
        const auto position = minePrints_.taskPositions.constFind(key);
        if (position != minePrints_.taskPositions.cend()) {
            const Kept& kept = mineKept_[static_cast<std::size_t>(*position)];
            // A task of mine that was dropped gives null here. The pointer returned leads into
            // mineKept_ or theirsOnlyKept_ and holds only while these do not change.
            return kept.node ? &kept : nullptr;
        }
        const auto theirsOnly = theirsOnlyKept_.constFind(key);
        return theirsOnly == theirsOnlyKept_.cend() ? nullptr : &*theirsOnly;
    }

    void arrangeTasks() {
        // Theirs' order wins only when theirs alone moved tasks of the base. If both sides did,
        // mine's order stays and theirs' moves are not taken over.
        const bool followTheirs = reordered(theirsPrints_, base_) && !reordered(minePrints_, base_);
        report_.orderTakenFromThere = followTheirs;
        std::vector<TaskKey> order;
        if (!followTheirs && theirsOnlyKept_.isEmpty()) {
            // Mine's order as it is, without the tasks deleted there: no look-ups.
            order.reserve(mineKept_.size());
            for (std::size_t i = 0; i < mineKept_.size(); ++i) {
                if (mineKept_[i].node) {
                    order.push_back(minePrints_.tasks[i].key);
                }
            }
        } else {
            const ListFingerprints& primary = followTheirs ? theirsPrints_ : minePrints_;
            const ListFingerprints& secondary = followTheirs ? minePrints_ : theirsPrints_;
            order = mergedOrder(
                keysOf(primary), keysOf(secondary),
                [&](const TaskKey& key) { return primary.taskPositions.contains(key); },
                [&](const TaskKey& key) { return secondary.taskPositions.contains(key); },
                [&](const TaskKey& key) { return keptTask(key) != nullptr; });
        }
        // Also true when a task is missing or extra, not just moved. Copies placed beside a task
        // have no key in this order, but mergeMineTask() has already set the flag for them.
        if (order != keysOf(theirsPrints_)) {
            report_.unsavedChangesKept = true;
        }
        std::vector<xml::NodeView> sequence;
        sequence.reserve(order.size());
        for (const TaskKey& key : order) {
            // Never null: both ways of building the order let in only keys whose task was kept.
            const Kept& kept = *keptTask(key);
            sequence.push_back(kept.node);
            if (kept.theirsBeside) {
                sequence.push_back(kept.theirsBeside);
            }
        }
        arrangeChildren(mine_, tasks_, sequence);
    }

    static std::vector<TaskKey> keysOf(const ListFingerprints& prints) {
        std::vector<TaskKey> keys;
        keys.reserve(prints.tasks.size());
        for (const TaskPrint& print : prints.tasks) {
            keys.push_back(print.key);
        }
        return keys;
    }

    // ---- title

    void mergeTitle() {
        const xml::Node title = mine_.requireChild(tags::root).requireChild(tags::title);
        const xml::Node theirsTitle = theirs_.requireChild(tags::root).requireChild(tags::title);
        if (minePrints_.title == theirsPrints_.title) {
            return;
        }
        // Mine still has the base's title, so the difference must come from there.
        if (minePrints_.title == base_.title) {
            title.setText(theirsTitle.text());
            report_.titleChangedThere = true;
            return;
        }
        report_.unsavedChangesKept = true;
        if (!(theirsPrints_.title == base_.title)) {
            // Both changed it, and to different titles, as equal ones returned above. Base "A",
            // mine "B" and theirs "C" give "B / C".
            title.setText(title.text() + bothTitlesSeparator + theirsTitle.text());
            report_.titleChangedOnBothSides = true;
        }
    }

    // ---- categories

    void mergeCategories() {
        categories_ = mine_.requireChild(tags::root).selectSingleNode(tags::categories);
        if (!categories_ || minePrints_.categories == theirsPrints_.categories) {
            return;
        }
        // Only mine changed them, and no task from there may need one that mine deleted.
        if (theirsPrints_.categories == base_.categories && importedTasks_.empty()) {
            report_.unsavedChangesKept = true;
            return;
        }
        // Starts above the numbers found on both sides, so a new ID meets none of theirs or
        // mine's. With id3 here and id12 there, the first new one is id13.
        nextCategoryNumber_ = highestCategoryNumber() + 1;
        for (std::size_t i = 0; i < minePrints_.categoryOrder.size(); ++i) {
            mergeMineCategory(minePrints_.categoryOrder[i], mine_.handle(mineCategories_[i]));
        }
        for (const QString& key : theirsPrints_.categoryOrder) {
            if (!minePrints_.categoryPrints.contains(key)) {
                mergeTheirsOnlyCategory(key);
            }
        }
        // Needs the complete deletedThere_ from the first loop, and must run before the ordering
        // because it can still add kept categories.
        settleDeletedCategories();
        arrangeCategories();
    }

    int highestCategoryNumber() const {
        int highest = 0;
        for (const ListFingerprints* prints : {&minePrints_, &theirsPrints_}) {
            for (const QString& key : prints->categoryOrder) {
                highest = std::max(highest, categoryNumber(key));
            }
        }
        return highest;
    }

    void mergeMineCategory(const QString& key, const xml::Node& category) {
        const CategoryPrint& minePrint = minePrints_.categoryPrints[key];
        // Asked separately because changedSince() is also true for a key the base lacks. Only a
        // category of the base can have been deleted there; any other one missing in theirs was
        // added here.
        const bool inBase = base_.categoryPrints.contains(key);
        const bool mineChanged = changedSince(base_.categoryPrints, key, minePrint);
        const auto theirsPrint = theirsPrints_.categoryPrints.constFind(key);
        if (theirsPrint == theirsPrints_.categoryPrints.cend()) {
            if (inBase && !mineChanged) {
                // Not decided yet: settleDeletedCategories() first checks whether a task changed
                // here uses it. Until then it has no entry in keptCategories_.
                deletedThere_.push_back({key, category});
                return;
            }
            if (inBase) {
                report_.categoriesKeptAgainstDeletion << categoryName(category);
            }
            report_.unsavedChangesKept = true;
            keptCategories_.insert(key, {category, {}});
            return;
        }
        const xml::Node theirsCategory = theirs_.handle(theirsCategories_[theirsPrint->position]);
        KeptCategory kept{category, {}};
        if (minePrint.content == theirsPrint->content) {
            // The same on both sides.
        } else if (inBase && !mineChanged) {
            // The import keeps the ID, so tasks that refer to this category need no change.
            kept.node = mine_.importNode(theirsCategory);
            categories_.insertBefore(kept.node, category);
            categories_.removeChild(category);
            report_.categoriesChangedThere << categoryName(kept.node);
        } else if (inBase && !changedSince(base_.categoryPrints, key, *theirsPrint)) {
            report_.unsavedChangesKept = true;
        } else {
            kept.theirsBeside = categoryBeside(theirsCategory);
            report_.categoriesChangedOnBothSides << categoryName(category);
            report_.unsavedChangesKept = true;
            // Added on both sides under one ID: the tasks that came from there mean theirs.
            if (!inBase) {
                // If both sides added id7, "Home" here and "Work" there, and 7 is the highest
                // number, theirs becomes id8 and imported tasks with id7 change to id8. For a
                // category of the base both versions mean the same one, so the tasks stay with
                // mine's.
                renameCategoryOfImportedTasks(key, kept.theirsBeside.requireAttribute(categoryIdAttribute));
            }
        }
        keptCategories_.insert(key, kept);
    }

    // Theirs' version of a category changed on both sides, under a new ID.
    xml::Node categoryBeside(const xml::Node& theirsCategory) {
        xml::Node copy = categories_.appendChild(mine_.importNode(theirsCategory));
        // Counting up with each use keeps several copies made in one merge from sharing an ID.
        copy.setAttribute(categoryIdAttribute, QStringLiteral("id") + QString::number(nextCategoryNumber_++));
        return copy;
    }

    void renameCategoryOfImportedTasks(const QString& from, const QString& to) {
        // Only imported tasks are touched. A task that was in mine already and has the same ID
        // means mine's category.
        for (const xml::Node& task : importedTasks_) {
            const xml::Node category = task.selectSingleNode(tags::categoryId);
            if (category && category.text() == from) {
                category.setText(to);
            }
        }
    }

    void mergeTheirsOnlyCategory(const QString& key) {
        const CategoryPrint& theirsPrint = theirsPrints_.categoryPrints[key];
        const xml::Node theirsCategory = theirs_.handle(theirsCategories_[theirsPrint.position]);
        if (!base_.categoryPrints.contains(key)) {
            report_.categoriesAddedThere << categoryName(theirsCategory);
        } else if (changedSince(base_.categoryPrints, key, theirsPrint)) {
            report_.categoriesKeptAgainstDeletion << categoryName(theirsCategory);
        } else if (used(usedThere_, importedTasks_).contains(key)) {
            // Deleted here, but a task changed or added there uses it.
            report_.categoriesKeptAgainstDeletion << categoryName(theirsCategory);
        } else {
            // Deleted here, unchanged there and not used by an imported task: it stays deleted,
            // which the file does not know yet.
            report_.unsavedChangesKept = true;
            return;
        }
        // Keeps its own ID, which is free: mine does not have it, and new IDs are numbered above
        // those of both sides.
        keptCategories_.insert(key, {categories_.appendChild(mine_.importNode(theirsCategory)), {}});
    }

    // Categories deleted there and unchanged here go, unless a task changed or added here uses
    // them.
    void settleDeletedCategories() {
        for (const auto& [key, category] : deletedThere_) {
            // Tasks that only theirs changed do not count here, since theirs had already dropped
            // the category when it wrote them.
            if (used(usedHere_, changedHere_).contains(key)) {
                report_.categoriesKeptAgainstDeletion << categoryName(category);
                report_.unsavedChangesKept = true;
                keptCategories_.insert(key, {category, {}});
            } else {
                report_.categoriesDeletedThere << categoryName(category);
                categories_.removeChild(category);
            }
        }
    }

    // The categories of those tasks, gathered once. A task the other side did not touch tells
    // nothing: it keeps the ID of a deleted category on both sides.
    static const QSet<QString>& used(std::optional<QSet<QString>>& gathered,
                                     const std::vector<xml::Node>& tasks) {
        // The first call fixes the result, so the tasks' category IDs must be final by then. That
        // holds for imported tasks: they are renamed while mine's categories are merged, and the
        // first look comes only with the categories that theirs alone has.
        if (!gathered) {
            gathered.emplace();
            for (const xml::Node& task : tasks) {
                if (const xml::Node category = task.selectSingleNode(tags::categoryId)) {
                    gathered->insert(category.text());
                }
            }
        }
        return *gathered;
    }

    void arrangeCategories() {
        // The same choice as for tasks, made independently: tasks can follow mine's order while
        // categories follow theirs'.
        const bool followTheirs = reordered(theirsPrints_.categoryOrder, base_.categoryPrints) &&
                                  !reordered(minePrints_.categoryOrder, base_.categoryPrints);
        const ListFingerprints& primary = followTheirs ? theirsPrints_ : minePrints_;
        const ListFingerprints& secondary = followTheirs ? minePrints_ : theirsPrints_;
        const std::vector<QString> order = mergedOrder(
            primary.categoryOrder, secondary.categoryOrder,
            [&](const QString& key) { return primary.categoryPrints.contains(key); },
            [&](const QString& key) { return secondary.categoryPrints.contains(key); },
            [&](const QString& key) { return keptCategories_.contains(key); });
        if (order != theirsPrints_.categoryOrder) {
            report_.unsavedChangesKept = true;
        }
        std::vector<xml::NodeView> sequence;
        for (const QString& key : order) {
            // The order holds only keys found in keptCategories_, so operator[] does not insert an
            // empty entry.
            const KeptCategory& kept = keptCategories_[key];
            sequence.push_back(kept.node.view());
            if (kept.theirsBeside) {
                sequence.push_back(kept.theirsBeside.view());
            }
        }
        // Nodes that are no categories (comments) stay at the end.
        for (xml::NodeView child = categories_.view().firstChild(); child; child = child.nextSibling()) {
            // Left out of the sequence, such a node would end up ahead of the categories that
            // arrangeChildren() moves.
            if (!child.isElement()) {
                sequence.push_back(child);
            }
        }
        arrangeChildren(mine_, categories_, sequence);
    }

    const xml::Document& mine_;
    const ListFingerprints& base_;
    const xml::Document& theirs_;
    MergeReport report_;
    ListFingerprints minePrints_;
    ListFingerprints theirsPrints_;
    std::vector<xml::NodeView> mineTasks_;
    std::vector<xml::NodeView> theirsTasks_;
    std::vector<xml::NodeView> mineCategories_;
    std::vector<xml::NodeView> theirsCategories_;

    xml::Node tasks_;
    // By position in mine; a null node for a task deleted there.
    std::vector<Kept> mineKept_;
    // Imported tasks that mine lacks, by key. One deleted here and unchanged there has no entry.
    QHash<TaskKey, Kept> theirsOnlyKept_;
    // The tasks as the other side changed or added them, and those this side changed or added.
    std::vector<xml::Node> importedTasks_;
    std::vector<xml::Node> changedHere_;

    xml::Node categories_;
    QHash<QString, KeptCategory> keptCategories_;
    // Waiting for settleDeletedCategories(), in mine's order.
    std::vector<std::pair<QString, xml::Node>> deletedThere_;
    // No value means not gathered yet, while an empty set means that the tasks use no category.
    // used() relies on this to walk the tasks once.
    std::optional<QSet<QString>> usedThere_;
    std::optional<QSet<QString>> usedHere_;
    int nextCategoryNumber_ = 1;
};

constexpr int namesShown = 5;
// Counts the ellipsis too: a name of 40 is shown whole, one of 41 as its first 39 and the
// ellipsis.
constexpr int nameLength = 40;

QString quoted(const QString& name) {
    const QString shown = name.isEmpty()             ? QStringLiteral("(no text)")
                          : name.size() > nameLength ? name.left(nameLength - 1) + u'\u2026'
                                                     : name;
    return u'"' + shown + u'"';
}

// "- what: "a", "b" and 3 more", or nothing when no name is given.
QString line(const QString& what, const QStringList& names) {
    // An empty result lets message() append each group without asking whether it has names. A
    // group that has some brings its own leading line break.
    if (names.isEmpty()) {
        return QString();
    }
    QStringList shown;
    for (qsizetype i = 0; i < names.size() && i < namesShown; ++i) {
        shown << quoted(names[i]);
    }
    QString text = QStringLiteral("\n- ") + what + QStringLiteral(": ") + shown.join(QStringLiteral(", "));
    if (names.size() > namesShown) {
        // Seven names show five and "and 2 more". The number is filled in before the text is
        // joined, so a "%1" inside a task's name is left alone.
        text += QStringLiteral(" and %1 more").arg(names.size() - namesShown);
    }
    return text;
}

} // namespace

bool MergeReport::broughtChanges() const {
    // unsavedChangesKept is left out on purpose of the result: it tells of changes on this side,
    // not of anything brought from there.
    for (const QStringList* names :
         {&tasksChangedThere, &tasksAddedThere, &tasksDeletedThere, &tasksChangedOnBothSides,
          &tasksKeptAgainstDeletion, &categoriesChangedThere, &categoriesAddedThere, &categoriesDeletedThere,
          &categoriesChangedOnBothSides, &categoriesKeptAgainstDeletion}) {
        if (!names->isEmpty()) {
            return true;
        }
    }
    return titleChangedThere || titleChangedOnBothSides || filterChangedThere || orderTakenFromThere;
}

void MergeReport::append(const MergeReport& later) {
    // Names are added without a check for duplicates, so a task changed in two merges is listed
    // twice.
    tasksChangedThere << later.tasksChangedThere;
    tasksAddedThere << later.tasksAddedThere;
    tasksDeletedThere << later.tasksDeletedThere;
    tasksChangedOnBothSides << later.tasksChangedOnBothSides;
    tasksKeptAgainstDeletion << later.tasksKeptAgainstDeletion;
    titleChangedThere = titleChangedThere || later.titleChangedThere;
    titleChangedOnBothSides = titleChangedOnBothSides || later.titleChangedOnBothSides;
    categoriesChangedThere << later.categoriesChangedThere;
    categoriesAddedThere << later.categoriesAddedThere;
    categoriesDeletedThere << later.categoriesDeletedThere;
    categoriesChangedOnBothSides << later.categoriesChangedOnBothSides;
    categoriesKeptAgainstDeletion << later.categoriesKeptAgainstDeletion;
    filterChangedThere = filterChangedThere || later.filterChangedThere;
    orderTakenFromThere = orderTakenFromThere || later.orderTakenFromThere;
    // Replaced rather than combined: the later merge compared the whole list, earlier changes
    // included, with the newest version, so its answer alone holds.
    unsavedChangesKept = later.unsavedChangesKept;
}

QString MergeReport::message(const QString& path) const {
    // The path is filled in before any names are added, so placeholders in task or category names
    // are not replaced.
    QString text = QStringLiteral("The list file %1 was changed by another program. Its changes were merged "
                                  "into the open list; nothing of either side was lost:")
                       .arg(path);
    text += line(QStringLiteral("tasks changed there"), tasksChangedThere);
    text += line(QStringLiteral("tasks added there"), tasksAddedThere);
    text += line(QStringLiteral("tasks deleted there"), tasksDeletedThere);
    text += line(QStringLiteral("changed on both sides, kept twice (the other version right after yours)"),
                 tasksChangedOnBothSides);
    text +=
        line(QStringLiteral("deleted on one side, kept as changed on the other"), tasksKeptAgainstDeletion);
    // Joined reports can have both flags set; the line about both sides then stands for the two.
    if (titleChangedOnBothSides) {
        text += QStringLiteral("\n- the title was changed on both sides and holds both");
    } else if (titleChangedThere) {
        text += QStringLiteral("\n- the title was changed there");
    }
    text += line(QStringLiteral("categories changed there"), categoriesChangedThere);
    text += line(QStringLiteral("categories added there"), categoriesAddedThere);
    text += line(QStringLiteral("categories deleted there"), categoriesDeletedThere);
    text += line(QStringLiteral("categories changed on both sides (the other version kept beside yours)"),
                 categoriesChangedOnBothSides);
    text += line(QStringLiteral("categories deleted on one side, kept as changed or used on the other"),
                 categoriesKeptAgainstDeletion);
    if (filterChangedThere) {
        text += QStringLiteral("\n- tasks were shown or hidden there (the filter)");
    }
    if (orderTakenFromThere) {
        text += QStringLiteral("\n- the order of the tasks was changed there");
    }
    if (unsavedChangesKept) {
        text += QStringLiteral("\n\nThe merged list is not saved yet.");
    }
    return text;
}

MergeOutcome mergeLists(const xml::Document& mine, const ListFingerprints& base,
                        const xml::Document& theirs) {
    return Merge(mine, base, theirs).run();
}

ListFingerprints fingerprintsOfBase(const xml::Document& base, const xml::Document& mine) {
    std::vector<xml::NodeView> mineTasks;
    std::vector<xml::NodeView> baseTasks;
    const ListFingerprints minePrints = ListFingerprints::ofIdentified(mine, &mineTasks);
    ListFingerprints basePrints = ListFingerprints::ofIdentified(base, &baseTasks);
    // The window's list only lends its dates here. The dates go into base itself, which makes the
    // prints taken above stale, so they are taken again; without this, each task stamped in memory
    // would look changed in the merge.
    if (lendCreationDates({mine, minePrints, mineTasks}, {base, basePrints, baseTasks})) {
        basePrints = ListFingerprints::of(base);
    }
    return basePrints;
}

} // namespace vexo
