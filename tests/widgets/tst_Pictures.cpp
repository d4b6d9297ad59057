// The program's own pictures decoded without Qt's image reader look as the reader shows them, and
// a picture that cannot be read is a null pixmap, never a crash.
#include "widgets/Pictures.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(PicturesTest, EveryPictureOfTheProgramHasThePixelsQtsReaderGives) {
    for (const char* name : {"add", "exit", "tick", "vexotodo"}) {
        const QString path = QStringLiteral(":/icons/%1.png").arg(QString::fromLatin1(name));
        // Images of different formats never compare equal, so both sides are brought to the same
        // one before their pixels are compared.
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
        // Two null images are equal, so a missing resource would pass the comparison below if it
        // did not stop the test here.
        ASSERT_FALSE(expected.isNull()) << name;
        const QImage decoded = loadPicture(path).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(decoded.size(), expected.size()) << name;
        EXPECT_EQ(decoded, expected) << name;
    }
}

TEST(PicturesTest, AMissingEmptyCutOrForeignFileGivesANullPicture) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A real picture of the program supplies the bytes, so the cut files start as valid PNG data
    // and fail only where they break off.
    QFile picture(QStringLiteral(":/icons/add.png"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray png = picture.readAll();
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("empty.png"), QByteArray()},
        {QStringLiteral("cut.png"), png.left(png.size() / 2)},
        {QStringLiteral("header-only.png"), png.left(33)},
        {QStringLiteral("text.png"), QByteArrayLiteral("not a picture\n")}};
    for (const auto& [name, bytes] : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffered bytes; only then does the loader see the whole file.
        file.close();
        EXPECT_TRUE(loadPicture(file.fileName()).isNull()) << name.toStdString();
    }
    EXPECT_TRUE(loadPicture(folder.filePath(QStringLiteral("missing.png"))).isNull());
    EXPECT_TRUE(loadPicture(QStringLiteral(":/icons/missing.png")).isNull());
}

} // namespace
} // namespace vexo
