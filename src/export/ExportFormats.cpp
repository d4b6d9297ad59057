#include "export/ExportFormats.h"

#include "export/HtmlExport.h"
#include "export/IcalExport.h"
#include "export/IcsExport.h"
#include "export/TextExport.h"

namespace vexo {

namespace {

bool writeText(const xml::Document& exportDOM, const QString& targetPath, const ExportSources& sources) {
    return exportText(exportDOM, sources.categories, targetPath, sources.messages);
}

bool writeHtml(const xml::Document& exportDOM, const QString& targetPath, const ExportSources& sources) {
    return exportHTML(exportDOM, sources.categories, sources.classes, targetPath, sources.clock,
                      sources.messages);
}

bool writeIcs(const xml::Document& exportDOM, const QString& targetPath, const ExportSources& sources) {
    return exportICS(exportDOM, sources.categories, targetPath, sources.messages);
}

bool writeIcal(const xml::Document& exportDOM, const QString& targetPath, const ExportSources& sources) {
    return exportIcal(exportDOM, sources.categories, targetPath, sources.clock, sources.messages,
                      sources.identities);
}

constexpr std::array<ExportFormat, exportFormatCount> formats{{
    {u"Text File", u"txt", u"text", u"Text-Export-Error: ", false, &writeText},
    {u"HTML File", u"html", u"html", u"HTML-Export-Error: ", false, &writeHtml},
    {u"Mozilla Calendar File", u"ics", u"ics", u"ICS-Export-Error: ", false, &writeIcs},
}};

// vexotodo-export's own: the Export dialog offers the three above.
constexpr ExportFormat icalFormat{u"iCalendar File",      u"ics", u"ical",
                                  u"ICAL-Export-Error: ", true,   &writeIcal};

} // namespace

const std::array<ExportFormat, exportFormatCount>& exportFormats() {
    return formats;
}

const ExportFormat* findExportFormat(const QString& commandName) {
    for (const ExportFormat& format : formats) {
        if (format.commandName == commandName) {
            return &format;
        }
    }
    return icalFormat.commandName == commandName ? &icalFormat : nullptr;
}

} // namespace vexo
