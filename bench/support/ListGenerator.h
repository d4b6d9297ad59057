#pragma once

#include "platform/XmlDocument.h"

#include <QByteArray>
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

// The bytes of a realistic list file: all classes, multi-line texts, both stamp forms,
// categories in many colours. The same shape always gives the same bytes.
QByteArray generateListFile(const ListShape& shape);
xml::Document generateList(const ListShape& shape);
// Writes the generated file into a fresh temporary folder that lives until the program ends.
QString writeGeneratedList(const ListShape& shape, const QString& name = QStringLiteral("list.xml"));
QString benchFolder();

} // namespace vexo::bench
