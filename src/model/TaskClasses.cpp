/*
 * Serves the six rows of a constant table as captions, colours and descriptions. Captions and
 * colours are read from the table through static functions, so they are the same for the whole
 * program. Descriptions are copied into each object on construction and can then be replaced one
 * by one or from a text file.
 */
#include "model/TaskClasses.h"

#include "platform/ClassesFile.h"
#include "platform/ColorContrast.h"
#include "platform/Error.h"
#include "platform/mdFiles.h"

namespace vexo {

namespace {

struct ClassRow {
    const char16_t* caption;
    const char16_t* description;
    std::int32_t color;
};

constexpr std::array<ClassRow, TaskClasses::count> rows{{
    {u"Task Class A", u"Aufgabe mit hoher Priorität und dringend zu erledigrn", 0x004747FF},
    {u"Task Class B", u"Aufgabe mit mittlerer Priorität und dringend zu erledigrn (deligierbar)", 0x0027C7E0},
    {u"Task Class C", u"Aufgabe mit niedriger Priorität und demnächst zu erledigrn", 0x00E04747},
    {u"Task Class D", u"Aufgabe höchstwarscheinlich nicht durchführbar, da relativ irrelevant", 0x0060E060},
    {u"DONE", u"Aufgabe Erledigt. Eintag zur Erinnerung / Motivation speichern", 0x00404040},
    {u"DELETE", u"Eintrag aus der Liste entfernen", 0x000040C0},
}};

constexpr std::int32_t white = 0x00FFFFFF;

} // namespace

TaskClasses::TaskClasses() {
    for (int i = 0; i < count; ++i) {
        descriptions_.at(i) = QString::fromUtf16(rows.at(i).description);
    }
}

// The result is not limited to the table: "F" gives 5, but "G" gives 6 and "0" gives -17. The
// lookups use at(), which throws std::out_of_range for such an index.
int TaskClasses::classIndex(const QString& classText) {
    if (classText.isEmpty()) {
        throw Error(QStringLiteral("Invalid procedure call or argument: the class text is empty."));
    }
    return classText.at(0).unicode() - 65;
}

QString TaskClasses::caption(int index) {
    return QString::fromUtf16(rows.at(index).caption);
}

std::int32_t TaskClasses::color(int index) {
    return rows.at(index).color;
}

std::int32_t TaskClasses::captionColor(int index) {
    // White on the light class colours (B's yellow, D's green) reads at under 2 to 1: those
    // take dark text and keep their colour.
    return ColorContrast::readableText(white, color(index));
}

bool TaskClasses::readDescriptions(const QString& path) {
    if (!mdFiles::fileExists(path)) {
        return false;
    }
    // The limit keeps i within 0 to 5. A blank line sets an empty description, and a file without
    // lines changes nothing but still returns true.
    const QStringList lines = readTextLines(path, count);
    for (int i = 0; i < lines.size(); ++i) {
        setDescription(i, lines.at(i));
    }
    return true;
}

} // namespace vexo
