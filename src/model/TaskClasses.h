#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace vexo {

// The six task classes A to F: captions, replaceable descriptions and colours (0x00BBGGRR).
class TaskClasses {
public:
    static constexpr int count = 6;
    static constexpr int doneIndex = 4;
    static constexpr int deleteIndex = 5;

    TaskClasses();

    // The code of the first character minus 65 ("A" is 0, "a" is 32); an empty text has no
    // index and throws Error.
    static int classIndex(const QString& classText);
    // The one-letter class text of a table index: 0 gives "A".
    static QString letter(int index) { return QString(QChar(u'A' + index)); }

    static QString caption(int index);
    static std::int32_t color(int index);
    // White, or dark where white would not read on the class colour.
    static std::int32_t captionColor(int index);

    QString description(int index) const { return descriptions_.at(index); }
    void setDescription(int index, const QString& text) { descriptions_.at(index) = text; }
    // The descriptions from a classes.dat file, one line each from A on; a shorter file replaces
    // those it has, the others keep theirs. False when there is no such file.
    bool readDescriptions(const QString& path);

private:
    std::array<QString, count> descriptions_;
};

} // namespace vexo
