// The settings file: read and written as QSettings does, without decoding what is no text.
#include "platform/SettingsStore.h"
#include "support/TestDoubles.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vexo;
using vexo::test::readFile;
using vexo::test::writeFile;

namespace {

// Entries hold what the ini syntax could take for its own: separators, quotes, edge blanks, a
// leading @, control characters. "x\x01" stands apart from "a" because a hex escape runs on while
// hex digits follow, so "\x01a" would be the single character 0x1A.
const QStringList trickyValues = {
    "/home/u/lists/",
    "C:\\Users\\x\\",
    "a,b",
    "a;b",
    "a=b",
    " lead",
    "trail ",
    "quote\"d",
    "@at",
    "@@two",
    "tab\t",
    "nl\nx",
    "x\x01y",
    "x\x01"
    "a",
    "#hash",
    "[br]",
    "back\\0",
    "\"q\"",
    "",
    "x\x7Fy",
    u"\u00FCmlaut \u20AC \u65E5\u672C"_qs,
};

// A value that QSettings decodes by recursion: a map holding lists nested `depth` deep, in the
// form QSettings writes a variant.
QByteArray nestedVariant(int depth) {
    QByteArray stream;
    // Appends 32 bits with the highest byte first, the byte order of QDataStream: 7 becomes 00 00
    // 00 07.
    const auto number = [&](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            stream += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    number(QMetaType::QVariantMap);
    number(1);
    // The map's one key is its length in bytes, 2, then one UTF-16 character. The literal starts
    // with a zero byte, at which the constructor would stop without the explicit size.
    number(2);
    stream += QByteArray("\0a", 2);
    for (int level = 0; level < depth; ++level) {
        number(QMetaType::QVariantList);
        number(1);
    }
    number(QMetaType::Int);
    number(7);
    QByteArray value = "@Variant(";
    // Digits are not padded, so a zero byte becomes \x0; that stays unambiguous since a backslash
    // or the closing parenthesis follows.
    for (const char byte : stream) {
        value += "\\x" + QByteArray::number(static_cast<quint8>(byte), 16);
    }
    return value + ")";
}

} // namespace

TEST(SettingsStore, ReadsWhatQSettingsWroteAndQSettingsReadsWhatItWrites) {
    QTemporaryDir folder;
    const QString theirs = folder.filePath("theirs.ini");
    const QString ours = folder.filePath("sub/ours.ini");
    {
        // The block ends the life of this QSettings, whose destructor writes the file, before the
        // store opens it.
        QSettings settings(theirs, QSettings::IniFormat);
        for (qsizetype i = 0; i < trickyValues.size(); ++i) {
            settings.setValue(QStringLiteral("File%1/Path").arg(i), trickyValues[i]);
        }
    }
    IniSettingsStore theirStore(theirs);
    IniSettingsStore ourStore(ours);
    for (qsizetype i = 0; i < trickyValues.size(); ++i) {
        const QString section = QStringLiteral("File%1").arg(i);
        EXPECT_EQ(theirStore.read(section, "Path", "fallback"), trickyValues[i]) << i;
        ourStore.write(section, "Path", trickyValues[i]);
    }
    const QSettings settings(ours, QSettings::IniFormat);
    for (qsizetype i = 0; i < trickyValues.size(); ++i) {
        EXPECT_EQ(settings.value(QStringLiteral("File%1/Path").arg(i)).toString(), trickyValues[i]) << i;
        EXPECT_EQ(ourStore.read(QStringLiteral("File%1").arg(i), "Path", "fallback"), trickyValues[i]) << i;
    }
}

// QSettings overflows its stack on this file (already when it reads any other key of it).
TEST(SettingsStore, AHostileNestedVariantIsNeitherDecodedNorLost) {
    QTemporaryDir folder;
    const QByteArray hostile = "Path=" + nestedVariant(100000);
    const QString path =
        writeFile(folder.filePath("vexotodo.ini"), "[File]\nPath=/home/u/\n\n[FileExptxt]\n" + hostile +
                                                       "\n\n[FileExphtml]\n"
                                                       "Path=a,b\nOther=@@x\n");
    IniSettingsStore store(path);
    EXPECT_EQ(store.read("File", "Path", "fallback"), "/home/u/");
    // Neither Path is text: one is a variant, the other, a,b without quotes, is a string list in
    // QSettings' form. Both give the fallback, as the missing section FileExpics does; @@x is text
    // with its leading @ doubled.
    EXPECT_EQ(store.read("FileExptxt", "Path", "fallback"), "fallback");
    EXPECT_EQ(store.read("FileExphtml", "Path", "fallback"), "fallback");
    EXPECT_EQ(store.read("FileExphtml", "Other", "fallback"), "@x");
    EXPECT_EQ(store.read("FileExpics", "Path", "fallback"), "fallback");

    // Replacing a key touches just its own line and a new section goes to the end, so the
    // undecoded lines come through byte for byte.
    store.write("File", "Path", "/new/");
    store.write("FileExpics", "Path", "/ics/");
    EXPECT_EQ(readFile(path), "[File]\nPath=/new/\n\n[FileExptxt]\n" + hostile +
                                  "\n\n[FileExphtml]\n"
                                  "Path=a,b\nOther=@@x\n\n[FileExpics]\nPath=/ics/\n");
    EXPECT_EQ(store.read("File", "Path", "fallback"), "/new/");
}
