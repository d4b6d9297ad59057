/*
 * Builds task list files from a ListShape. ListWriter appends the XML to a byte buffer and hands
 * it to the device each time a task brings it to a megabyte, with the rest at the end. The other
 * functions wrap it to give a byte array, a parsed document or a file in one shared temporary
 * folder. All values come from one random sequence with a fixed seed, so a draw that is added,
 * dropped or moved changes everything generated after it.
 */
#include "support/ListGenerator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

namespace vexo::bench {

namespace {

// The words as a saved file holds them: ISO-8859-1, with a character reference where it has none.
const char* const words[] = {"call",  "buy",    "paint", "door",    "tax",     "return",   "write", "report",
                             "meet",  "Anna",   "fix",   "bicycle", "plan",    "trip",     "read",  "book",
                             "clean", "garage", "order", "parts",   "&#8364;", "M\xfcller"};
// Escaped, so that a parser returns it as text within the description, not as an element.
const char* const lineBreak = "&lt;/BR&gt;";
constexpr qsizetype flushSize = 1 << 20;

class ListWriter {
public:
    ListWriter(const ListShape& shape, QIODevice& out) : shape_(shape), out_(out) {}

    bool write() {
        bytes_ += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                  "<VexoTaskList Version=\"V1.1\"><Title>Generated list</Title><CATEGORIES>";
        for (int i = 1; i <= shape_.categories; ++i) {
            const unsigned background = random_() & 0xFFFFFF;
            const unsigned foreground = random_() & 0xFFFFFF;
            bytes_ += "<CAT BG=\"" + QByteArray::number(background) + "\" FG=\"" +
                      QByteArray::number(foreground) + "\" ID=\"id" + QByteArray::number(i) + "\">Category " +
                      QByteArray::number(i) + "</CAT>";
        }
        bytes_ += "</CATEGORIES><TASKS>";
        // A refused write clears ok_, which ends the loop instead of generating the remaining
        // tasks for nothing.
        for (int i = 0; i < shape_.tasks && ok_; ++i) {
            writeTask(i);
        }
        bytes_ += "</TASKS></VexoTaskList>\n";
        flush();
        return ok_;
    }

private:
    void writeTask(int i) {
        // The last task of each group is the hidden one: with hiddenEvery 5 these are the
        // positions 4, 9, 14, counted from 0. A shownLimit of 200 hides position 200 and those
        // after it.
        const bool hidden = (shape_.hiddenEvery > 0 && i % shape_.hiddenEvery == shape_.hiddenEvery - 1) ||
                            (shape_.shownLimit >= 0 && i >= shape_.shownLimit);
        const bool deleted = shape_.deleteEvery > 0 && i % shape_.deleteEvery == shape_.deleteEvery - 1;
        // Drawn for a deleted task too, so that deleteEvery changes class letters only and leaves
        // the other random values as they were.
        const char taskClass = static_cast<char>('A' + random_() % 5);
        bytes_ += "<TASK><Class>";
        bytes_ += deleted ? 'F' : taskClass;
        // The remainder runs from 0 to the number of categories, so some tasks carry id0, which
        // has no CAT element.
        bytes_ += "</Class><CategoryID>id" + QByteArray::number(random_() % (shape_.categories + 1)) +
                  "</CategoryID><CDate>";
        if (i % 2 == 0) {
            const unsigned month = 1 + random_() % 12;
            const unsigned day = 1 + random_() % 28;
            // Month and day are not padded: 5 March gives 200835, 12 November 20081112.
            bytes_ += "2008" + QByteArray::number(month) + QByteArray::number(day);
        } else {
            // The suffix keeps four digits and repeats after 10,000 tasks: positions 1 and 10001
            // both end in _0001.
            bytes_ += "20080209140509_" + QByteArray::number(i % 10000).rightJustified(4, '0');
        }
        bytes_ += "</CDate><Description>";
        writeSentence(3 + static_cast<int>(random_() % 12));
        bytes_ += "</Description><isVisible>";
        bytes_ += hidden ? '0' : '1';
        bytes_ += "</isVisible></TASK>";
        if (bytes_.size() >= flushSize) {
            flush();
        }
    }

    void writeSentence(int wordCount) {
        for (int i = 0; i < wordCount; ++i) {
            if (i > 0) {
                bytes_ += (random_() % 9 == 0) ? lineBreak : " ";
            }
            bytes_ += words[random_() % std::size(words)];
        }
    }

    void flush() {
        // After one failure the && skips further writes, so no later piece lands behind a gap. A
        // write that takes only part of the bytes counts as a failure.
        ok_ = ok_ && out_.write(bytes_) == bytes_.size();
        bytes_.clear();
    }

    const ListShape& shape_;
    QIODevice& out_;
    // The standard fixes this generator's output for a given seed. Remainders are used instead of
    // the library's distributions, whose results may differ between implementations.
    std::mt19937 random_{42};
    QByteArray bytes_;
    bool ok_ = true;
};

} // namespace

bool writeListFile(const ListShape& shape, QIODevice& out) {
    return ListWriter(shape, out).write();
}

QByteArray generateListFile(const ListShape& shape) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeListFile(shape, buffer);
    return bytes;
}

xml::Document generateList(const ListShape& shape) {
    xml::Document document;
    document.loadXml(generateListFile(shape));
    return document;
}

QString benchFolder() {
    static QTemporaryDir folder;
    return folder.path();
}

QString writeGeneratedList(const ListShape& shape, const QString& name) {
    // All lists share one folder, so a second list of the same name replaces the first.
    const QString path = QDir(benchFolder()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        writeListFile(shape, file);
    }
    return path;
}

} // namespace vexo::bench
