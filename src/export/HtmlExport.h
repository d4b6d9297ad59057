#pragma once

#include "export/ExportResult.h"
#include "platform/XmlDocument.h"

#include <QString>
#include <cstdint>

namespace vexo {

class CategoryTable;
class Clock;
class TaskClasses;

// Writes the visible tasks as one web page: the list title, a table with a coloured class
// cell, the description and a coloured category cell per task, and the date of the export.
// The page shows every text as typed ("&", "<" and ">" as references; a description's "</BR>"
// markers are its line breaks); characters beyond ISO-8859-1 become numeric character
// references. A failure ends the export and is its result; a class cell out of range is a
// notice of it, and the export goes on.
ExportResult exportHTML(const xml::Document& exportDOM, const CategoryTable& categories,
                        const TaskClasses& classes, const QString& targetPath, const Clock& clock);

// The colour of a class cell: the class table's colour of A to E, black for F; any other
// first letter adds the index message to notices and gives black. An empty text throws.
std::int32_t getClassColor(const QString& classText, const TaskClasses& classes, QStringList& notices);

// A colour value 0x00BBGGRR as RRGGBB; values beyond 0x00FFFFFF (negative ones too) give 000000.
QString colorToHTML(std::int32_t value);

} // namespace vexo
