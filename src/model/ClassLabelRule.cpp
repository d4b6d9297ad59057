/*
 * Turns a class text into a label look: TaskClasses supplies the index, which decides the outcome,
 * and colours are filled in only for Apply.
 */
#include "model/ClassLabelRule.h"

#include "model/TaskClasses.h"

namespace vexo {

ClassLabelLook classLabelLook(const QString& classText) {
    const int index = TaskClasses::classIndex(classText);
    ClassLabelLook look;
    // Tested ahead of the range check, so DELETE stays Keep wherever its index lies.
    if (index == TaskClasses::deleteIndex) {
        look.outcome = ClassLabelLook::Outcome::Keep;
    } else if (index < 0 || index > TaskClasses::doneIndex) {
        look.outcome = ClassLabelLook::Outcome::OutOfRange;
    } else {
        look.outcome = ClassLabelLook::Outcome::Apply;
        look.background = TaskClasses::color(index);
        look.foreground = TaskClasses::captionColor(index);
        look.tickVisible = index == TaskClasses::doneIndex;
    }
    return look;
}

} // namespace vexo
