#include "board/HeadlessBoard.h"

#include "board/TaskClasses.h"
#include "categories/CategoryTable.h"

namespace vexo {

void HeadlessBoard::bindDocument(const xml::Document& listDOM) {
    categories_.setCategoriesDOMElement(listDOM);
}

void HeadlessBoard::setClass(const QString& classText) {
    TaskClasses::classIndex(classText); // an empty class fails the build, as on the board
    deletedTaskShown_ = deletedTaskShown_ || classText == u"F";
}

} // namespace vexo
