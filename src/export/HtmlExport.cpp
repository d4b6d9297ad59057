#include "export/HtmlExport.h"

#include "board/TaskClasses.h"
#include "document/TaskListDocument.h"
#include "export/ExportSupport.h"
#include "platform/Clock.h"
#include "platform/Latin1LineWriter.h"
#include "platform/MessageBoxService.h"

#include <array>

namespace vexo {

using exportSupport::childText;

namespace {

constexpr std::int32_t black = 0;

const std::array<QString, 7> pageTop{
    QStringLiteral("<html>"),
    QStringLiteral("<head>"),
    QStringLiteral("<title>VexoDODO</title>"),
    QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"),
    QStringLiteral("</head>"),
    QStringLiteral("<body bgcolor=\"#FFFFFF\" text=\"#000000\">"),
    QStringLiteral("<p><font face=\"Arial, Helvetica, sans-serif\">VexoTODO Task List</font></p>"),
};

bool isLatin1(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            return false;
        }
    }
    return true;
}

// The page declares ISO-8859-1; anything beyond it is written as a character reference.
QString withCharacterReferences(QStringView text) {
    QString result;
    result.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() <= 0xFF) {
            result += c;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            result += u'?'; // half a character names nothing
        } else {
            result += QStringLiteral("&#%1;").arg(c.unicode());
        }
    }
    return result;
}

void writeHtmlLine(Latin1LineWriter& out, const QString& line) {
    if (isLatin1(line)) {
        out.writeLine(line);
    } else {
        out.writeLine(withCharacterReferences(line));
    }
}

struct Row {
    QString classColor;
    QString classText;
    QString description;
    QString background;
    QString foreground;
    QString caption;
};

void writeRow(Latin1LineWriter& out, const Row& row) {
    out.writeLine(u"  <tr> ");
    writeHtmlLine(out, QStringLiteral("    <td width=\"30\" bgcolor=\"#") + row.classColor +
                           QStringLiteral("\"> "));
    writeHtmlLine(out,
                  QStringLiteral("      <div align=\"center\"><font face=\"Arial, Helvetica, sans-serif\"><b>"
                                 "<font color=\"#FFFFFF\">") +
                      row.classText + QStringLiteral("</font></b></font></div>"));
    out.writeLine(u"    </td>");
    writeHtmlLine(out,
                  QStringLiteral("    <td bgcolor=\"#FFFFFF\"><font face=\"Arial, Helvetica, sans-serif\">") +
                      row.description + QStringLiteral("</font></td>"));
    writeHtmlLine(out, QStringLiteral("    <td width=\"120\" bgcolor=\"#") + row.background +
                           QStringLiteral("\"> "));
    writeHtmlLine(
        out,
        QStringLiteral("      <div align=\"center\"><font face=\"Arial, Helvetica, sans-serif\" color=\"#") +
            row.foreground + QStringLiteral("\">") + row.caption + QStringLiteral("</font></div>"));
    out.writeLine(u"    </td>");
    out.writeLine(u"  </tr>");
}

} // namespace

QString colorToHTML(std::int32_t value) {
    QString hex = QString::number(static_cast<std::uint32_t>(value), 16).toUpper();
    if (hex.size() > 6) {
        hex = QStringLiteral("000000");
    }
    hex = hex.rightJustified(6, u'0');
    return hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2);
}

std::int32_t getClassColor(const QString& classText, const TaskClasses& classes,
                           MessageBoxService& messages) {
    const int index = TaskClasses::classIndex(classText);
    if (index == TaskClasses::deleteIndex) {
        return black;
    }
    if (index < 0 || index > TaskClasses::doneIndex) {
        messages.showError(QStringLiteral("Error in frmExport.getClassColor: Index out of range. "));
        return black;
    }
    return classes.color(index);
}

void exportHTML(const xml::Document& exportDOM, const CategoryTable& categories, const TaskClasses& classes,
                const QString& targetPath, const Clock& clock, MessageBoxService& messages) {
    exportSupport::runReported(QStringLiteral("HTML-Export-Error: "), messages, [&] {
        const xml::Node root = exportDOM.requireChild(tags::root);
        const QString title = childText(root, tags::title);
        Latin1LineWriter out(targetPath);
        for (const QString& line : pageTop) {
            out.writeLine(line);
        }
        writeHtmlLine(out, QStringLiteral("<p><font face=\"Arial, Helvetica, sans-serif\">Title: <b>") +
                               title + QStringLiteral("</b></font></p>"));
        out.writeLine(
            u"<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\" bgcolor=\"#000000\">");
        exportSupport::CategoryLooks looks(categories);
        for (xml::Node task = root.requireChild(tags::tasks).firstChild(); task; task = task.nextSibling()) {
            if (childText(task, tags::isVisible) != u"1") {
                continue;
            }
            const QString taskClass = childText(task, tags::taskClass);
            const QString categoryId = childText(task, tags::categoryId);
            const QString description = childText(task, tags::description);
            const CategoryLook& look = looks.look(categoryId);
            Row row{QString(),
                    taskClass,
                    description,
                    colorToHTML(look.background),
                    colorToHTML(look.foreground),
                    look.caption};
            row.classColor = colorToHTML(getClassColor(taskClass, classes, messages));
            if (taskClass == u"E") {
                row.classText = QStringLiteral("&radic;");
            }
            writeRow(out, row);
        }
        out.writeLine(u"</table>");
        writeHtmlLine(out, QStringLiteral("<p><font face=\"Arial, Helvetica, sans-serif\">Date: <i>") +
                               clock.shortDate(clock.currentDate()) + QStringLiteral("</i></font></p>"));
        out.writeLine(u"</body>");
        out.writeLine(u"</html>");
        out.close();
    });
}

} // namespace vexo
