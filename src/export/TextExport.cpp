#include "export/TextExport.h"

#include "document/TaskListDocument.h"
#include "export/ExportSupport.h"
#include "platform/Latin1LineWriter.h"

namespace vexo {

void exportText(const xml::Document& exportDOM, const CategoryTable& categories, const QString& targetPath,
                MessageBoxService& messages) {
    exportSupport::runReported(QStringLiteral("Text-Export-Error: "), messages, [&] {
        const xml::Node root = exportDOM.requireChild(tags::root);
        Latin1LineWriter out(targetPath);
        exportSupport::CategoryLooks looks(categories);
        enum Field { Visible, Class, Category, Description };
        xml::ChildTextReader fields{"isVisible", "Class", "CategoryID", "Description"};
        for (xml::Node task = root.requireChild(tags::tasks).firstChild(); task; task = task.nextSibling()) {
            fields.read(task);
            if (fields.requireText(Visible) != "1") {
                continue;
            }
            const QByteArrayView taskClass = fields.requireText(Class);
            const QByteArrayView categoryId = fields.requireText(Category);
            const QByteArrayView description = fields.requireText(Description);
            const QByteArray& caption = looks.look(categoryId).captionUtf8;

            out.appendLatin1("[");
            out.appendUtf8(taskClass == "E" ? QByteArrayView("X") : taskClass);
            out.appendLatin1("] ");
            out.appendUtf8(caption);
            out.endLine();
            exportSupport::appendReplacingLineBreaks(out, description, "\r\n");
            // The description's own line end; the writer's then adds the empty line.
            out.appendLatin1("\r\n");
            out.endLine();
        }
        out.close();
    });
}

} // namespace vexo
