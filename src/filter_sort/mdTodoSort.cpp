#include "filter_sort/mdTodoSort.h"

#include "document/TaskListDocument.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"

#include <QStringDecoder>
#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <vector>

namespace vexo::mdTodoSort {

namespace {

constexpr qsizetype textKeyLength = 10;
constexpr qsizetype stampKeyLength = 14;
// A UTF-16 code unit takes at most 3 bytes of UTF-8, so the characters that end within this
// many bytes give more than textKeyLength units, whatever the text.
constexpr qsizetype textKeyBytes = 4 * textKeyLength;

// The children a key is built from, read in one walk over each task's children; a key code
// is the index of its child here.
xml::ChildTextReader keyFields() {
    return xml::ChildTextReader{tagNames::taskClass, tagNames::description, tagNames::creationDate,
                                tagNames::categoryId};
}

bool readsAChild(int code) {
    return code >= byClass && code < noKey;
}

// Builds each key in one buffer, the texts decoded into it straight from the document.
class KeyBuilder {
public:
    QString key(xml::NodeView task, int firstKey, int secondKey) {
        if (readsAChild(firstKey) || readsAChild(secondKey)) {
            if (!task.isElement()) {
                throw xml::XmlError(QStringLiteral("The list of tasks holds a node that is not an element."));
            }
            fields_.read(task);
        }
        QString key;
        key.reserve(2 * stampKeyLength);
        appendPart(key, firstKey, true);
        appendPart(key, secondKey, false);
        return std::move(key).toUpper();
    }

private:
    void appendPart(QString& key, int code, bool padded) {
        switch (code) {
        case byClass:
        case byCategory:
            appendText(key, code, -1, 0);
            break;
        case byText:
            appendText(key, code, textKeyLength, padded ? textKeyLength : 0);
            break;
        case byCreationDate:
            appendText(key, code, -1, padded ? stampKeyLength : 0);
            break;
        default:
            break;
        }
    }

    // The child's text, at most maxUnits code units of it (all for -1), then NUL characters
    // up to padTo.
    void appendText(QString& key, int code, qsizetype maxUnits, qsizetype padTo) {
        QByteArrayView text = fields_.requireText(static_cast<std::size_t>(code));
        if (maxUnits >= 0) {
            text = text.first(std::min(textKeyBytes, text.size()));
        }
        const qsizetype start = key.size();
        // UTF-8 never has fewer bytes than UTF-16 has code units.
        key.resize(start + text.size());
        QChar* begin = key.data() + start;
        qsizetype units = decoder_.appendToBuffer(begin, text) - begin;
        if (maxUnits >= 0) {
            units = std::min(units, maxUnits);
        }
        key.resize(start + units);
        if (units < padTo) {
            key.resize(start + padTo, QChar(0));
        }
    }

    xml::ChildTextReader fields_ = keyFields();
    QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

std::u16string_view codeUnits(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.constData()), static_cast<std::size_t>(text.size())};
}

// Ranks stand for the keys: equal keys share a rank, a smaller key has a smaller rank.
// A task whose key cannot be built has no rank and its failure instead.
struct Ranked {
    std::vector<int> rank;
    std::vector<std::optional<QString>> failure;
};

constexpr int unranked = -1;

Ranked rankKeys(const std::vector<xml::NodeView>& tasks, int firstKey, int secondKey) {
    const int n = static_cast<int>(tasks.size());
    Ranked ranked{std::vector<int>(n, unranked), std::vector<std::optional<QString>>(n)};
    std::vector<QString> keys(n);
    // Each key beside its task, so that a comparison reaches the key's characters directly.
    std::vector<std::pair<std::u16string_view, int>> sorted;
    KeyBuilder builder;
    for (int k = 0; k < n; ++k) {
        try {
            keys[k] = builder.key(tasks[k], firstKey, secondKey);
            sorted.emplace_back(codeUnits(keys[k]), k);
        } catch (const xml::XmlError& error) {
            ranked.failure[k] = error.description();
        }
    }
    std::sort(sorted.begin(), sorted.end());
    int rank = 0;
    for (std::size_t s = 0; s < sorted.size(); ++s) {
        if (s > 0 && sorted[s - 1].first < sorted[s].first) {
            ++rank;
        }
        ranked.rank[sorted[s].second] = rank;
    }
    return ranked;
}

// The first pass, step by step: it compares every task at least once (each position is
// j - 1 or j - 1 + gap of some first comparison), so a task without a key stops the sort here,
// and the order reached so far is what the exchanges had done. Returns that task.
std::optional<int> firstPass(std::vector<int>& order, int gap, const Ranked& ranked) {
    const int n = static_cast<int>(order.size());
    for (int i = 1; i <= n - gap; ++i) {
        for (int j = i; j >= 1; j -= gap) {
            int& a = order[j - 1];
            int& b = order[j - 1 + gap];
            for (int task : {a, b}) {
                if (ranked.rank[task] == unranked) {
                    return task;
                }
            }
            if (ranked.rank[a] < ranked.rank[b]) {
                break;
            }
            std::swap(a, b);
        }
    }
    return std::nullopt;
}

// A later pass: per chain of positions gap apart the exchanges are an insertion sort that
// moves each task in front of every earlier one whose key is not smaller. The chain thus ends
// sorted, equal keys in reverse of their order at the start of the pass: a stable sort of the
// reversed chain gives the same, without the quadratic walks through runs of equal keys.
using RankedTask = std::pair<int, int>;

// A chain this short is sorted by insertion: the first passes have hundreds of thousands of
// them, and a stable sort allocates a buffer for each.
constexpr std::size_t shortChain = 32;

void stableSortByRank(std::vector<RankedTask>& chain) {
    const auto byRank = [](const RankedTask& a, const RankedTask& b) { return a.first < b.first; };
    if (chain.size() > shortChain) {
        std::stable_sort(chain.begin(), chain.end(), byRank);
        return;
    }
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const RankedTask task = chain[i];
        std::size_t j = i;
        for (; j > 0 && byRank(task, chain[j - 1]); --j) {
            chain[j] = chain[j - 1];
        }
        chain[j] = task;
    }
}

void chainPass(std::vector<int>& order, int gap, const Ranked& ranked) {
    const int n = static_cast<int>(order.size());
    // Each task with its rank beside it, so that the sort reads both in one place.
    std::vector<RankedTask> chain;
    for (int start = 0; start < gap; ++start) {
        chain.clear();
        for (int p = start; p < n; p += gap) {
            chain.emplace_back(ranked.rank[order[p]], order[p]);
        }
        std::reverse(chain.begin(), chain.end());
        stableSortByRank(chain);
        for (int p = start, c = 0; p < n; p += gap, ++c) {
            order[p] = chain[c].second;
        }
    }
}

std::vector<xml::NodeView> children(const xml::Node& parent) {
    std::vector<xml::NodeView> nodes;
    for (xml::NodeView child = parent.view().firstChild(); child; child = child.nextSibling()) {
        nodes.push_back(child);
    }
    return nodes;
}

} // namespace

QString sortKey(const xml::Node& task, int firstKey, int secondKey) {
    return KeyBuilder().key(task.view(), firstKey, secondKey);
}

bool sortTaskNodes(const xml::Document& document, int firstKey, int secondKey) {
    const xml::Node parent = tasksElement(document);
    const std::vector<xml::NodeView> nodes = children(parent);
    const Ranked ranked = rankKeys(nodes, firstKey, secondKey);
    std::vector<int> order(nodes.size());
    std::iota(order.begin(), order.end(), 0);
    const int firstGap = static_cast<int>(order.size()) / 2;
    const std::optional<int> broken = firstGap == 0 ? std::nullopt : firstPass(order, firstGap, ranked);
    for (int gap = firstGap / 2; gap != 0 && !broken; gap /= 2) {
        chainPass(order, gap, ranked);
    }
    const bool moved = parent.reorderChildren(order);
    if (broken) {
        throw xml::XmlError(*ranked.failure[*broken]);
    }
    return moved;
}

bool sortTasks(const xml::Document& document, int firstKey, int secondKey, MessageBoxService& messages) {
    // A failure may leave the tasks partly sorted: that counts as moved.
    bool moved = true;
    runReported(QStringLiteral("Sort-DOM-Error: "), messages,
                [&] { moved = sortTaskNodes(document, firstKey, secondKey); });
    return moved;
}

} // namespace vexo::mdTodoSort
