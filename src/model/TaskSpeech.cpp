/*
 * Builds the spoken wording for a task from plain strings and keeps no state, so the same input
 * gives the same text.
 */
#include "model/TaskSpeech.h"

#include <QStringList>

namespace vexo::TaskSpeech {

QString classInWords(const QString& classText) {
    // The size is tested first because at(0) needs a character. Longer or lower-case text falls
    // through to the last return: "AB" gives "class AB".
    if (classText.size() == 1 && classText.at(0) >= u'A' && classText.at(0) <= u'D') {
        return QStringLiteral("priority ") + classText;
    }
    if (classText == QStringLiteral("E")) {
        return QStringLiteral("done");
    }
    if (classText == QStringLiteral("F")) {
        return QStringLiteral("marked for deletion");
    }
    return QStringLiteral("class ") + classText;
}

QString name(const QString& description, const QString& classText, const QString& categoryCaption) {
    // A name is read as one line: line breaks become blanks.
    QString text = description;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    // Also trims the ends and shrinks runs of whitespace to one blank, so a description of nothing
    // but line breaks ends up empty and is read as "no text".
    text = text.simplified();
    if (text.isEmpty()) {
        text = QStringLiteral("no text");
    }
    return QStringList{text, classInWords(classText), QStringLiteral("category ") + categoryCaption}.join(
        QStringLiteral(", "));
}

QString keys() {
    return QStringLiteral("Alt+Down chooses the class, Alt+Shift+Down the category; Ctrl+1 to Ctrl+6 set "
                          "priority A to D, done, delete");
}

} // namespace vexo::TaskSpeech
