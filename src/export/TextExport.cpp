#include "export/TextExport.h"

#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "export/ExportSupport.h"
#include "platform/Latin1LineWriter.h"

namespace vexo {

using exportSupport::childText;

void exportText(const xml::Document& exportDOM, const CategoryTable& categories, const QString& targetPath,
                MessageBoxService& messages) {
    exportSupport::runReported(QStringLiteral("Text-Export-Error: "), messages, [&] {
        const xml::Node root = exportDOM.requireChild(tags::root);
        Latin1LineWriter out(targetPath);
        exportSupport::CategoryLooks looks(categories);
        for (xml::Node task = root.requireChild(tags::tasks).firstChild(); task; task = task.nextSibling()) {
            if (childText(task, tags::isVisible) != u"1") {
                continue;
            }
            const QString taskClass = childText(task, tags::taskClass);
            const QString categoryId = childText(task, tags::categoryId);
            const QString description = mdStringMask::unmaskLineBreaks(childText(task, tags::description));
            const QString marker = taskClass == u"E" ? QStringLiteral("X") : taskClass;
            out.writeLine(u'[' + marker + QStringLiteral("] ") + looks.look(categoryId).caption);
            // The description's own line end; the writer's then adds the empty line.
            out.writeLine(description + QStringLiteral("\r\n"));
        }
        out.close();
    });
}

} // namespace vexo
