#pragma once

#include "platform/XmlDocument.h"

#include <QHash>
#include <QString>
#include <array>

namespace vexo::VisibilityFilter {

// One check box per class letter A to E; the letter F has none.
inline constexpr int classCount = 5;

// Writes "1" or "0" into the isVisible of every task of the first TASKS element: a task is
// shown when its class is checked and its category is either selected or not in the map.
// A task that already holds its value is not written; true when any value changed, and
// hiddenTasks (when given) is the number of tasks it hid.
// A failure throws xml::XmlError; the tasks handled before it keep their new values.
bool apply(const xml::Document& document, const std::array<bool, classCount>& classChecked,
           const QHash<QString, bool>& categorySelected, std::size_t* hiddenTasks = nullptr);

} // namespace vexo::VisibilityFilter
