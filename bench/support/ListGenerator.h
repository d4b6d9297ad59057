#pragma once

#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace vexo::bench {

struct ListShape {
    int tasks = 10000;
    int categories = 50;
    // Every hiddenEvery-th task is hidden (0: none).
    int hiddenEvery = 0;
    // Every task from this position on is hidden (-1: none), e.g. 200 to show the first 200 only.
    int shownLimit = -1;
    // Every deleteEvery-th task has class F, DELETE (0: none).
    int deleteEvery = 0;
};

// Writes a realistic list file, as the program saves it: all classes, multi-line texts, both
// stamp forms, categories in many colours. The same shape always gives the same bytes. The
// file is written piece by piece, so lists of millions of tasks need little memory. False when
// the device refuses a write.
bool writeListFile(const ListShape& shape, QIODevice& out);
QByteArray generateListFile(const ListShape& shape);
xml::Document generateList(const ListShape& shape);
// Writes the generated file into a fresh temporary folder that lives until the program ends.
QString writeGeneratedList(const ListShape& shape, const QString& name = QStringLiteral("list.xml"));
QString benchFolder();

} // namespace vexo::bench
