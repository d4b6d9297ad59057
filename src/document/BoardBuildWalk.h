#pragma once

#include "document/TaskIdentity.h"
#include "platform/XmlDocument.h"

#include <QString>

namespace vexo {

class Clock;

// What the board build does to the board, step by step; TaskBoard implements it (and
// HeadlessBoard, the same build without widgets).
class BoardBuildTarget {
public:
    virtual ~BoardBuildTarget() = default;
    // The document being shown, before anything else; a reader with its own category table binds
    // it here (the window's list binds its own whenever it is replaced).
    virtual void bindDocument(const xml::Document& /*listDOM*/) {}
    // Every entry of the previous build is discarded.
    virtual void clearBoard() = 0;
    virtual void showTitle(const xml::Node& titleElement) = 0;
    // A new, empty entry at the end of the board; false when the board is full.
    virtual bool addEntry() = 0;
    // The fill of the entry just added, in this order.
    virtual void setTaskDOMElement(const xml::Node& task) = 0;
    virtual void setClass(const QString& classText) = 0;
    virtual void setCategory(const QString& categoryId) = 0;
    virtual void setDescription(const QString& text) = 0;
    virtual void setAsNotChanged() = 0;
    // After each task: whether a hidden task was met so far in this build.
    virtual void setHiddenTasksMet(bool hidden) = 0;
    // TASKS has no child at all.
    virtual void showNoTasks() = 0;
    // What the walk does for tasks without an identifier; a reader that never saves the list
    // may set them aside, or do without when it shows none.
    virtual TaskIdentity::Handling identities() const { return TaskIdentity::Handling::Assign; }
    // At the end of a walk that set identifiers aside: what it derived.
    virtual void keepSetAside(TaskIdentity::SetAside /*derived*/) {}
};

// The walk of the board build over listDOM: checks the structure, gives tasks without an
// identifier one (TaskIdentity), stamps tasks without CDate,
// counts hidden tasks and fills one entry per shown task, in document order. Once the board is
// full the further shown tasks get no entry (the board reports the limit once). A malformed
// document throws (xml::XmlError, std::exception) with what was done so far left in place.
// Returns the number of hidden tasks.
std::size_t walkBoardBuild(const xml::Document& listDOM, const Clock& clock, BoardBuildTarget& target);

// The same build after a change the program made to a list whose last build walked it whole
// (a sort, a filter, an added or a removed task): every task is an element with isVisible and
// CDate and has its identifier, so only the tasks up to the first one the board has no entry
// for are read; hiddenTasks, the number of hidden tasks in the whole list, sets the Filter
// button as the full walk would. Throws as the full walk does for the tasks it reads.
void walkShownTasks(const xml::Document& listDOM, std::size_t hiddenTasks, BoardBuildTarget& target);

// The fill of the entry just added for a shown task, as the walk does it: a missing Class,
// CategoryID or Description throws.
void fillBoardEntry(const xml::Node& task, BoardBuildTarget& target);

} // namespace vexo
