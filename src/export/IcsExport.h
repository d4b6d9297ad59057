#pragma once

#include "export/ExportResult.h"
#include "platform/XmlDocument.h"

#include <QString>

namespace vexo {

class CategoryTable;

// Writes the visible tasks as an iCalendar file with one VTODO each, every property folded
// onto two lines; a line end inside a stored value goes out as the \n escape, so no text can
// add lines to the calendar. A task's UID counts all tasks of the list, hidden ones included.
// A failure ends the export and is its result.
ExportResult exportICS(const xml::Document& exportDOM, const CategoryTable& categories,
                       const QString& targetPath);

} // namespace vexo
