#pragma once

#include "platform/XmlDocument.h"

#include <QString>

namespace vexo {

class CategoryTable;
class MessageBoxService;

// Writes the visible tasks as plain text, per task "[class] category", the description's
// lines and an empty line. A failure ends the export, is shown as "Text-Export-Error: " and
// gives false; an older file of that name stays as it was, and the list is only read.
bool exportText(const xml::Document& exportDOM, const CategoryTable& categories, const QString& targetPath,
                MessageBoxService& messages);

} // namespace vexo
