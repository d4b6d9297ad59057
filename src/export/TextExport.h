#pragma once

#include "export/ExportResult.h"
#include "platform/XmlDocument.h"

#include <QString>

namespace vexo {

class CategoryTable;

// Writes the visible tasks as plain text, per task "[class] category", the description's
// lines and an empty line. A failure ends the export and is its result; an older file of that
// name stays as it was, and the list is only read.
ExportResult exportText(const xml::Document& exportDOM, const CategoryTable& categories,
                        const QString& targetPath);

} // namespace vexo
