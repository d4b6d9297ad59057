#include "support/ListGenerator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

namespace vexo::bench {

namespace {

const char* const words[] = {"call",  "buy",    "paint", "door",    "tax",  "return", "write", "report",
                             "meet",  "Anna",   "fix",   "bicycle", "plan", "trip",   "read",  "book",
                             "clean", "garage", "order", "parts",   "€",    "Müller"};

QString sentence(std::mt19937& random, int wordCount) {
    QString text;
    for (int i = 0; i < wordCount; ++i) {
        if (i > 0) {
            text += (random() % 9 == 0) ? QStringLiteral("</BR>") : QStringLiteral(" ");
        }
        text += QString::fromUtf8(words[random() % std::size(words)]);
    }
    return text;
}

} // namespace

xml::Document generateList(const ListShape& shape) {
    std::mt19937 random(42);
    xml::Document document;
    document.insertBefore(
        document.createProcessingInstruction(QStringLiteral("xml"),
                                             QStringLiteral("version=\"1.0\" encoding=\"iso-8859-1\"")),
        document.firstChild());
    xml::Node root = document.appendChild(document.createElement(QStringLiteral("VexoTaskList")));
    root.setAttribute(QStringLiteral("Version"), QStringLiteral("V1.1"));
    root.appendChild(document.createElement(QStringLiteral("Title")))
        .setText(QStringLiteral("Generated list"));
    xml::Node categories = root.appendChild(document.createElement(QStringLiteral("CATEGORIES")));
    for (int i = 1; i <= shape.categories; ++i) {
        xml::Node category = categories.appendChild(document.createElement(QStringLiteral("CAT")));
        category.setText(QStringLiteral("Category %1").arg(i));
        category.setAttribute(QStringLiteral("BG"), QString::number(random() & 0xFFFFFF));
        category.setAttribute(QStringLiteral("FG"), QString::number(random() & 0xFFFFFF));
        category.setAttribute(QStringLiteral("ID"), QStringLiteral("id%1").arg(i));
    }
    xml::Node tasks = root.appendChild(document.createElement(QStringLiteral("TASKS")));
    for (int i = 0; i < shape.tasks; ++i) {
        xml::Node task = tasks.appendChild(document.createElement(QStringLiteral("TASK")));
        auto child = [&](const char* name, const QString& text) {
            task.appendChild(document.createElement(QString::fromLatin1(name))).setText(text);
        };
        const bool hidden = (shape.hiddenEvery > 0 && i % shape.hiddenEvery == shape.hiddenEvery - 1) ||
                            (shape.shownLimit >= 0 && i >= shape.shownLimit);
        const bool deleted = shape.deleteEvery > 0 && i % shape.deleteEvery == shape.deleteEvery - 1;
        const QChar taskClass(u'A' + static_cast<int>(random() % 5));
        child("Class", deleted ? QStringLiteral("F") : QString(taskClass));
        child("CategoryID", QStringLiteral("id%1").arg(random() % (shape.categories + 1)));
        child("CDate", i % 2 == 0 ? QStringLiteral("2008%1%2").arg(1 + random() % 12).arg(1 + random() % 28)
                                  : QStringLiteral("20080209140509_%1").arg(i % 10000, 4, 10, QChar(u'0')));
        child("Description", sentence(random, 3 + static_cast<int>(random() % 12)));
        child("isVisible", hidden ? QStringLiteral("0") : QStringLiteral("1"));
    }
    return document;
}

QByteArray generateListFile(const ListShape& shape) {
    return generateList(shape).serialize();
}

QString benchFolder() {
    static QTemporaryDir folder;
    return folder.path();
}

QString writeGeneratedList(const ListShape& shape, const QString& name) {
    const QString path = QDir(benchFolder()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(generateListFile(shape));
    }
    return path;
}

} // namespace vexo::bench
