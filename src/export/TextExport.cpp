/*
 * One pass over the visible tasks writes each to the Latin-1 writer as it is met, with its caption
 * looked up by category identifier. All of it runs inside the callback given to exportResultOf.
 */
#include "export/TextExport.h"

#include "document/TaskListDocument.h"
#include "export/ExportSupport.h"
#include "platform/Latin1LineWriter.h"

namespace vexo {

ExportResult exportText(const xml::Document& exportDOM, const CategoryTable& categories,
                        const QString& targetPath) {
    return exportResultOf([&] {
        const xml::Node root = exportDOM.requireChild(tags::root);
        Latin1LineWriter out(targetPath);
        exportSupport::CategoryLooks looks(categories);
        exportSupport::forEachVisibleTask(root, exportSupport::CreationDate::Skip, [&](const auto& task) {
            const QByteArrayView taskClass = task.taskClass;
            const QByteArray& caption = looks.look(task.categoryId).captionUtf8;

            out.appendLatin1("[");
            // A done task of category Home starts with "[X] Home", one of class B with "[B] Home".
            out.appendUtf8(taskClass == classLetters::doneByte ? QByteArrayView("X") : taskClass);
            out.appendLatin1("] ");
            out.appendUtf8(caption);
            out.endLine();
            exportSupport::appendReplacingLineBreaks(out, task.description, "\r\n");
            // The description's own line end; the writer's then adds the empty line.
            out.appendLatin1("\r\n");
            out.endLine();
        });
        // Skipped when a step above throws, so a failed export never gets here.
        out.close();
    });
}

} // namespace vexo
