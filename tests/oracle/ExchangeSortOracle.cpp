/*
 * Reorders the children of TASKS by exchanging pairs at a shrinking distance. For each comparison,
 * two parts are joined into an upper-case key per node and compared by code unit; unless the left
 * key is strictly smaller, the two nodes change places in the document itself.
 */
#include "oracle/ExchangeSortOracle.h"

namespace vexo::test {

namespace {

QString padded(QString text, int length) {
    if (text.size() < length) {
        text += QString(length - text.size(), QChar(0));
    }
    return text;
}

// A missing child is a null node, and reading its text throws.
QString keyPart(const xml::Node& task, int code, bool first) {
    switch (code) {
    case 0:
        return task.selectSingleNode("Class").text();
    case 1: {
        // Cut to ten units in either position, but padded only as first part, so that the second
        // part starts at a fixed offset.
        const QString text = task.selectSingleNode("Description").text().left(10);
        return first ? padded(text, 10) : text;
    }
    case 2: {
        const QString stamp = task.selectSingleNode("CDate").text();
        return first ? padded(stamp, 14) : stamp;
    }
    case 3:
        return task.selectSingleNode("CategoryID").text();
    default:
        return QString();
    }
}

QString sortKey(const xml::Node& task, int firstKey, int secondKey) {
    return (keyPart(task, firstKey, true) + keyPart(task, secondKey, false)).toUpper();
}

// Compares UTF-16 code units, so a surrogate such as D83D sorts below FF21. If one key is a prefix
// of the other, the shorter is less.
bool isLess(const QString& a, const QString& b) {
    for (int k = 0; k < a.size() && k < b.size(); ++k) {
        if (a.at(k).unicode() != b.at(k).unicode()) {
            return a.at(k).unicode() < b.at(k).unicode();
        }
    }
    return a.size() < b.size();
}

void exchange(const xml::Node& parent, const xml::Node& placeholder, const xml::Node& a, const xml::Node& b) {
    // The placeholder marks where a stood, since a moves before b is put there. This also works
    // for neighbours: a b becomes b a.
    parent.insertBefore(placeholder, a);
    parent.insertBefore(a, b);
    parent.insertBefore(b, placeholder);
    parent.removeChild(placeholder);
}

} // namespace

void exchangeSortOracle(const xml::Document& document, int firstKey, int secondKey) {
    const xml::Node placeholder = document.createElement("PLACE_HOLDER");
    const std::vector<xml::Node> lists = document.selectSingleNode("VexoTaskList").selectNodes("TASKS");
    if (lists.empty()) {
        throw xml::XmlError("no TASKS");
    }
    const xml::Node parent = lists.front();
    const xml::NodeList list = parent.childNodes();
    // Read once; an exchange removes its placeholder again, so the length holds.
    const int n = list.length();
    int gap = n / 2;
    while (gap != 0) {
        for (int i = 1; i <= n - gap; ++i) {
            int j = i;
            do {
                const xml::Node a = list.item(j - 1);
                const xml::Node b = list.item(j - 1 + gap);
                const QString keyA = sortKey(a, firstKey, secondKey);
                const QString keyB = sortKey(b, firstKey, secondKey);
                // Equal keys do not stop here and are exchanged.
                if (isLess(keyA, keyB)) {
                    break;
                }
                exchange(parent, placeholder, a, b);
                // Follows the moved node back by one gap, until j drops below 1.
                j -= gap;
            } while (j >= 1);
        }
        gap /= 2;
    }
}

} // namespace vexo::test
