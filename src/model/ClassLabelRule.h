#pragma once

#include <QString>
#include <cstdint>

namespace vexo {

// How a class label shows the class text written on it.
struct ClassLabelLook {
    enum class Outcome {
        Apply,     // take the colours and the tick below
        Keep,      // DELETE: keep the previous class's colours and tick
        OutOfRange // not a class letter: report it, keep the colours
    };
    Outcome outcome = Outcome::Keep;
    std::int32_t background = 0;
    std::int32_t foreground = 0;
    bool tickVisible = false;
};

inline const QString classIndexOutOfRangeMessage =
    QStringLiteral("Error in vTodoEntry.updateClassColors: Index out of range. ");

// The colour rule of a class label, from the first character of its text; an empty text
// throws Error.
ClassLabelLook classLabelLook(const QString& classText);

} // namespace vexo
