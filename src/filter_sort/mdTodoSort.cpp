#include "filter_sort/mdTodoSort.h"

#include "document/TaskListDocument.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <vector>

namespace vexo::mdTodoSort {

namespace {

constexpr qsizetype textKeyLength = 10;
constexpr qsizetype stampKeyLength = 14;

QString childText(const xml::Node& task, const QString& name) {
    if (!task.isElement()) {
        throw xml::XmlError(QStringLiteral("The list of tasks holds a node that is not an element."));
    }
    return task.requireChild(name).text();
}

QString keyPart(const xml::Node& task, int code, bool padded) {
    switch (code) {
    case byClass:
        return childText(task, tags::taskClass);
    case byText: {
        const QString text = childText(task, tags::description).left(textKeyLength);
        return padded ? text.leftJustified(textKeyLength, QChar(0)) : text;
    }
    case byCreationDate: {
        const QString stamp = childText(task, tags::creationDate);
        return padded ? stamp.leftJustified(stampKeyLength, QChar(0)) : stamp;
    }
    case byCategory:
        return childText(task, tags::categoryId);
    default:
        return QString();
    }
}

std::u16string_view codeUnits(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Ranks stand for the keys: equal keys share a rank, a smaller key has a smaller rank.
// A task whose key cannot be built has no rank and its failure instead.
struct Ranked {
    std::vector<int> rank;
    std::vector<std::optional<QString>> failure;
};

constexpr int unranked = -1;

Ranked rankKeys(const std::vector<xml::Node>& tasks, int firstKey, int secondKey) {
    const int n = static_cast<int>(tasks.size());
    Ranked ranked{std::vector<int>(n, unranked), std::vector<std::optional<QString>>(n)};
    std::vector<QString> keys(n);
    std::vector<int> sorted;
    for (int k = 0; k < n; ++k) {
        try {
            keys[k] = sortKey(tasks[k], firstKey, secondKey);
            sorted.push_back(k);
        } catch (const xml::XmlError& error) {
            ranked.failure[k] = error.description();
        }
    }
    std::sort(sorted.begin(), sorted.end(),
              [&](int a, int b) { return codeUnits(keys[a]) < codeUnits(keys[b]); });
    int rank = 0;
    for (std::size_t s = 0; s < sorted.size(); ++s) {
        if (s > 0 && codeUnits(keys[sorted[s - 1]]) < codeUnits(keys[sorted[s]])) {
            ++rank;
        }
        ranked.rank[sorted[s]] = rank;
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
void chainPass(std::vector<int>& order, int gap, const Ranked& ranked) {
    const int n = static_cast<int>(order.size());
    std::vector<int> chain;
    for (int start = 0; start < gap; ++start) {
        chain.clear();
        for (int p = start; p < n; p += gap) {
            chain.push_back(order[p]);
        }
        std::reverse(chain.begin(), chain.end());
        std::stable_sort(chain.begin(), chain.end(),
                         [&](int a, int b) { return ranked.rank[a] < ranked.rank[b]; });
        for (int p = start, c = 0; p < n; p += gap, ++c) {
            order[p] = chain[c];
        }
    }
}

std::vector<xml::Node> children(const xml::Node& parent) {
    std::vector<xml::Node> nodes;
    for (xml::Node child = parent.firstChild(); child; child = child.nextSibling()) {
        nodes.push_back(child);
    }
    return nodes;
}

// True when a task moved.
bool moveInto(const xml::Node& parent, const std::vector<xml::Node>& nodes, const std::vector<int>& order) {
    std::vector<int> unchanged(order.size());
    std::iota(unchanged.begin(), unchanged.end(), 0);
    if (order == unchanged) {
        return false;
    }
    for (int task : order) {
        parent.appendChild(nodes[task]);
    }
    return true;
}

} // namespace

QString sortKey(const xml::Node& task, int firstKey, int secondKey) {
    return (keyPart(task, firstKey, true) + keyPart(task, secondKey, false)).toUpper();
}

bool sortTaskNodes(const xml::Document& document, int firstKey, int secondKey) {
    const xml::Node parent = tasksElement(document);
    const std::vector<xml::Node> nodes = children(parent);
    const Ranked ranked = rankKeys(nodes, firstKey, secondKey);
    std::vector<int> order(nodes.size());
    std::iota(order.begin(), order.end(), 0);
    const int firstGap = static_cast<int>(order.size()) / 2;
    const std::optional<int> broken = firstGap == 0 ? std::nullopt : firstPass(order, firstGap, ranked);
    for (int gap = firstGap / 2; gap != 0 && !broken; gap /= 2) {
        chainPass(order, gap, ranked);
    }
    const bool moved = moveInto(parent, nodes, order);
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
