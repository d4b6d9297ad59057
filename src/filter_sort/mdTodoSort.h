#pragma once

#include "platform/XmlDocument.h"

#include <QString>

namespace vexo {

class MessageBoxService;

// Sorts the tasks of a list by two keys, the first deciding and the second breaking ties.
namespace mdTodoSort {

// The key codes are the option indexes of the sort dialog; any other code adds an empty part.
inline constexpr int byClass = 0;
inline constexpr int byText = 1;
inline constexpr int byCreationDate = 2;
inline constexpr int byCategory = 3;
inline constexpr int noKey = 4;

// The first part (padded where the code pads) and the second part of a task's key, joined
// and upper-cased. Throws xml::XmlError when the node is no element or lacks a child read.
QString sortKey(const xml::Node& task, int firstKey, int secondKey);

// Reorders the children of the first TASKS element into exactly the order the exchange
// Shell sort (gaps n/2, n/4, ..., 1, equal keys exchanged) gives. A failure throws
// xml::XmlError after leaving the tasks in the order that procedure had reached by then.
// True when a task moved.
bool sortTaskNodes(const xml::Document& document, int firstKey, int secondKey);

// sortTaskNodes, reporting a failure as "Sort-DOM-Error: " followed by its description. True
// when a task moved, or may have moved before a failure.
bool sortTasks(const xml::Document& document, int firstKey, int secondKey, MessageBoxService& messages);

} // namespace mdTodoSort

} // namespace vexo
