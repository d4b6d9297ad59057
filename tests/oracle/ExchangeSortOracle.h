#pragma once

#include "platform/XmlDocument.h"

namespace vexo::test {

// The exchange Shell sort written out step for step: the live child list read by position,
// both keys built anew for every comparison, four DOM operations per exchange through a
// placeholder element. Deliberately slow; the sort engine must leave the same document.
// A failure throws xml::XmlError and leaves the exchanges made so far.
void exchangeSortOracle(const xml::Document& document, int firstKey, int secondKey);

} // namespace vexo::test
