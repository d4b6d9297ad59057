/*
 * Stands in for the board during a build, tracking just an entry count and a deleted flag;
 * clearBoard resets both but leaves the category binding alone.
 */
#include "model/HeadlessBoard.h"

#include "document/TaskListDocument.h"
#include "model/BoardLayout.h"
#include "model/CategoryTable.h"
#include "model/TaskClasses.h"

namespace vexo {

void HeadlessBoard::bindDocument(const xml::Document& listDOM) {
    categories_.setCategoriesDOMElement(listDOM);
}

void HeadlessBoard::clearBoard() {
    entryCount_ = 0;
    deletedTaskShown_ = false;
}

bool HeadlessBoard::addEntry() {
    if (entryCount_ == BoardLayout::maxEntries) {
        return false;
    }
    ++entryCount_;
    return true;
}

void HeadlessBoard::setClass(const QString& classText) {
    TaskClasses::classIndex(classText); // an empty class fails the build, as on the board
    // Sticky: a later entry of another class cannot unset it.
    deletedTaskShown_ = deletedTaskShown_ || classText == classLetters::deleted;
}

} // namespace vexo
