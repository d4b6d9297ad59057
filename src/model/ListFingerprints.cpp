/*
 * Reduces a list to hashes of its title, categories and tasks, so that two versions can be
 * compared without keeping their text. Each part is first brought to canonical form, then hashed
 * with two seeds. One walk over the tasks fills the ordered prints, the key-to-position index, the
 * order-free filter sum and the list of tasks lacking CDate. Where task identifiers are missing or
 * repeated, ofIdentified assigns them in the document and takes all the prints again.
 */
#include "model/ListFingerprints.h"

#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"

#include <QHashFunctions>

namespace vexo {

namespace {

// Two seeds make the halves independent of each other.
constexpr size_t firstSeed = 0x9e3779b97f4a7c15ULL;
constexpr size_t secondSeed = 0xc2b2ae3d27d4eb4fULL;

// Keys of tasks and categories known by their position; no identifier reads so.
QByteArray positionKey(int position) {
    // XML 1.0 text cannot contain the character U+0001, which keeps these keys apart from stored
    // identifiers.
    return "\x01#" + QByteArray::number(position);
}

void takeTitle(const xml::Node& root, ListFingerprints& prints, xml::CanonicalForm& form) {
    root.requireChild(tags::title).view().canonicalForm(form);
    prints.title = Fingerprint::of(form.rest);
}

void takeCategories(const xml::Node& root, ListFingerprints& prints, std::vector<xml::NodeView>* nodes) {
    const xml::Node categories = root.selectSingleNode(tags::categories);
    xml::CanonicalForm form;
    if (!categories) {
        // Missing differs from every CATEGORIES that is there, the empty one included.
        prints.categories = Fingerprint::of(QByteArrayView("\x01"));
        return;
    }
    categories.view().canonicalForm(form);
    prints.categories = Fingerprint::of(form.rest);
    xml::ChildTextReader reader{};
    int position = 0;
    for (xml::NodeView category = categories.view().firstChild(); category;
         category = category.nextSibling()) {
        if (!category.isElement()) {
            continue;
        }
        reader.read(category);
        const QByteArrayView id = reader.attributeText("ID");
        QString key = QString::fromUtf8(id.data(), id.size());
        // The first category with an ID keeps it; a repeated or empty one falls back to its
        // position, so no entry in the hash is overwritten.
        if (key.isEmpty() || prints.categoryPrints.contains(key)) {
            key = QString::fromLatin1(positionKey(position));
        }
        category.canonicalForm(form);
        prints.categoryPrints.insert(key, {Fingerprint::of(form.rest), position});
        prints.categoryOrder.push_back(key);
        if (nodes != nullptr) {
            nodes->push_back(category);
        }
        ++position;
    }
}

void takeTasks(const xml::Node& tasks, ListFingerprints& prints, std::vector<xml::NodeView>* nodes) {
    // The identifier and isVisible are split off from the rest, so filtering a task does not count
    // as a change of its content. CDate is only looked for, to note the tasks without it.
    xml::CanonicalForm form;
    form.asideAttribute = TaskIdentity::attributeName;
    form.asideChild = "isVisible";
    form.markedChild = "CDate";
    std::string filterTerm;
    int position = 0;
    for (xml::NodeView task = tasks.view().firstChild(); task; task = task.nextSibling()) {
        if (!task.isElement()) {
            throw xml::XmlError(QStringLiteral("TASKS holds a node that is not a task element."));
        }
        task.canonicalForm(form);
        TaskKey key = ListFingerprints::keyOf(QByteArrayView(form.attribute.data(), form.attribute.size()));
        // Identifiers a, a and an empty one give the key of a, then the position keys 1 and 2.
        // Emptiness is tested on the text because the hash of an empty identifier is a key like
        // any other.
        if (form.attribute.empty() || prints.taskPositions.contains(key)) {
            prints.identifiersComplete = false;
            key = ListFingerprints::keyOf(positionKey(position));
        }
        if (!form.hasMarkedChild) {
            prints.withoutCreationDate.push_back(position);
        }
        const Fingerprint visibility = Fingerprint::of(form.child);
        // The filter is the same whatever order the tasks stand in: the terms are summed.
        filterTerm.clear();
        // The raw bytes can be hashed because a Fingerprint is two 64-bit numbers with no padding.
        // Hashing key and visibility together ties them: if two tasks swap their visibility, the
        // sum changes.
        filterTerm.append(reinterpret_cast<const char*>(&key), sizeof key);
        filterTerm.append(reinterpret_cast<const char*>(&visibility), sizeof visibility);
        const Fingerprint term = Fingerprint::of(filterTerm);
        // Unsigned addition wraps on overflow, so long lists are no special case.
        prints.filter.first += term.first;
        prints.filter.second += term.second;
        prints.tasks.push_back({key, Fingerprint::of(form.rest), visibility});
        prints.taskPositions.insert(key, position);
        if (nodes != nullptr) {
            nodes->push_back(task);
        }
        ++position;
    }
}

} // namespace

Fingerprint Fingerprint::of(QByteArrayView bytes) {
    return {qHashBits(bytes.data(), static_cast<size_t>(bytes.size()), firstSeed),
            qHashBits(bytes.data(), static_cast<size_t>(bytes.size()), secondSeed)};
}

TaskKey ListFingerprints::keyOf(QByteArrayView identifier) {
    return Fingerprint::of(identifier);
}

const TaskPrint* ListFingerprints::findTask(const TaskKey& key) const {
    const auto position = taskPositions.constFind(key);
    // The pointer leads into the tasks vector and holds only while that vector is neither changed
    // nor destroyed.
    return position == taskPositions.cend() ? nullptr : &tasks[static_cast<std::size_t>(*position)];
}

ListFingerprints ListFingerprints::of(const xml::Document& list, std::vector<xml::NodeView>* taskNodes,
                                      std::vector<xml::NodeView>* categoryNodes) {
    const xml::Node root = list.requireChild(tags::root);
    ListFingerprints prints;
    xml::CanonicalForm form;
    takeTitle(root, prints, form);
    takeCategories(root, prints, categoryNodes);
    takeTasks(tasksElement(list), prints, taskNodes);
    return prints;
}

// May change the document: when an identifier is missing or repeated, the tasks get theirs before
// the second run. Categories without an ID do not trigger this.
ListFingerprints ListFingerprints::ofIdentified(const xml::Document& list,
                                                std::vector<xml::NodeView>* taskNodes,
                                                std::vector<xml::NodeView>* categoryNodes) {
    ListFingerprints prints = of(list, taskNodes, categoryNodes);
    if (prints.identifiersComplete) {
        return prints;
    }
    // The second run appends to the same vectors; without clearing, each node would be in them
    // twice and the indexes would no longer match the positions in the prints.
    for (std::vector<xml::NodeView>* nodes : {taskNodes, categoryNodes}) {
        if (nodes != nullptr) {
            nodes->clear();
        }
    }
    TaskIdentity::assignMissing(list);
    // Taken afresh because the first prints hold position keys for the tasks that have just
    // received identifiers.
    return of(list, taskNodes, categoryNodes);
}

} // namespace vexo
