#include "document/TaskIdentity.h"

#include "document/TaskListDocument.h"

#include <QHashFunctions>
#include <QUuid>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace vexo::TaskIdentity {

namespace {

// The name space of the derived (version 5) identifiers.
const QUuid derivedNamespace(QStringLiteral("{82dcfe77-409d-4464-83d7-c735965548bf}"));

constexpr char hexDigits[] = "0123456789abcdef";
constexpr qsizetype prefixLength = 9;

void appendNumber(QByteArray& bytes, int value) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes.append(digits, end - digits);
}

bool isDashAt(qsizetype i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

// The prefix and the 16 bytes in QUuid's text form (lower-case hex, dashes after the 4th, 6th,
// 8th and 10th byte).
void writeText(const Uuid& uuid, Text& text) {
    char* out = std::copy_n("vexotodo-", prefixLength, text.begin());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            *out++ = '-';
        }
        *out++ = hexDigits[uuid[i] >> 4];
        *out++ = hexDigits[uuid[i] & 0xF];
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The UUID of an identifier in exactly the form writeText gives, so that the two texts are
// equal exactly when their UUIDs are; nothing for any other text.
std::optional<Uuid> uuidOf(QByteArrayView text) {
    if (text.size() != textLength || !text.startsWith(QByteArrayView("vexotodo-"))) {
        return std::nullopt;
    }
    Uuid uuid{};
    std::size_t byte = 0;
    for (qsizetype i = prefixLength; i < textLength;) {
        if (isDashAt(i - prefixLength)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        uuid[byte++] = static_cast<unsigned char>(high << 4 | low);
        i += 2;
    }
    return uuid;
}

} // namespace

QString newIdentifier() {
    const QByteArray bytes = QUuid::createUuid().toRfc4122();
    Uuid uuid{};
    std::copy_n(bytes.constData(), uuid.size(), uuid.begin());
    Text text{};
    writeText(uuid, text);
    return QString::fromLatin1(text.data(), textLength);
}

// ---- SetAside ---------------------------------------------------------------------------------

void SetAside::order() {
    const auto byTask = [](const Entry& a, const Entry& b) { return std::less<>()(a.task, b.task); };
    // Parsed tasks usually lie in memory in document order: then there is nothing to sort.
    if (!std::is_sorted(entries_.cbegin(), entries_.cend(), byTask)) {
        std::sort(entries_.begin(), entries_.end(), byTask);
    }
}

QByteArrayView SetAside::identifierOf(xml::NodeView task, Text& text) const {
    const void* wanted = task.address();
    const auto at =
        std::lower_bound(entries_.cbegin(), entries_.cend(), wanted,
                         [](const Entry& entry, const void* t) { return std::less<>()(entry.task, t); });
    if (at == entries_.cend() || at->task != wanted) {
        return {};
    }
    writeText(at->uuid, text);
    return QByteArrayView(text.data(), textLength);
}

// ---- Assigner ---------------------------------------------------------------------------------

Assigner::Assigner(Handling handling) : handling_(handling), hash_(QCryptographicHash::Sha1) {}

void Assigner::assign(const xml::Node& task, int number, QByteArrayView creationDate,
                      QByteArrayView description) {
    const std::optional<QByteArray> stored = task.attributeUtf8(attribute);
    if (stored && !stored->isEmpty() && take(*stored)) {
        return;
    }
    for (int attempt = 0;; ++attempt) {
        const Uuid uuid = derivedUuid(number, attempt, creationDate, description);
        // Derived identifiers hash names that differ in the position, so they never meet one
        // another; only one stored in the list can be taken already, and until the first of
        // those the table is not needed.
        if (uuids_.empty()) {
            if (handling_ == Handling::Assign) {
                derivedSoFar_.push_back(keyOf(uuid));
            }
        } else if (!takeUuid(uuid)) {
            continue;
        }
        if (handling_ == Handling::SetAside) {
            setAside_.add(task.view(), uuid);
        } else {
            Text text{};
            writeText(uuid, text);
            task.setAttribute(attribute, QString::fromLatin1(text.data(), textLength));
        }
        return;
    }
}

SetAside Assigner::takeSetAside() {
    setAside_.order();
    return std::move(setAside_);
}

// QUuid::createUuidV5 over the name, with one hash and one name buffer for the whole walk: this
// runs for every task of a list saved without identifiers.
Uuid Assigner::derivedUuid(int number, int attempt, QByteArrayView creationDate, QByteArrayView description) {
    static const QByteArray namespaceBytes = derivedNamespace.toRfc4122();
    name_.resize(0); // keeps the buffer of the previous task
    appendNumber(name_, number);
    name_.append('\n');
    appendNumber(name_, attempt);
    name_.append('\n').append(creationDate).append('\n').append(description);
    hash_.reset();
    hash_.addData(namespaceBytes);
    hash_.addData(name_);
    Uuid uuid{};
    const QByteArrayView digest = hash_.resultView();
    std::copy_n(digest.data(), uuid.size(), uuid.begin());
    // Version 5 and the variant of RFC 4122.
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x50);
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);
    return uuid;
}

bool Assigner::take(QByteArrayView identifier) {
    if (const std::optional<Uuid> uuid = uuidOf(identifier)) {
        if (uuids_.empty()) {
            startTable();
        }
        return takeUuid(*uuid);
    }
    const qsizetype before = others_.size();
    others_.insert(identifier.toByteArray());
    return others_.size() != before;
}

Assigner::Key Assigner::keyOf(const Uuid& uuid) {
    Key key;
    std::memcpy(&key.high, uuid.data(), sizeof key.high);
    std::memcpy(&key.low, uuid.data() + sizeof key.high, sizeof key.low);
    return key;
}

// Seeded as Qt's own hash tables are, so that a list cannot be made to crowd one slot.
std::size_t Assigner::slotHash(const Key& key) {
    return qHash(key.high ^ qHash(key.low, QHashSeed::globalSeed()), QHashSeed::globalSeed());
}

bool Assigner::takeUuid(const Uuid& uuid) {
    return takeKey(keyOf(uuid));
}

bool Assigner::takeKey(const Key& key) {
    if (key == Key{}) {
        return !std::exchange(zeroTaken_, true);
    }
    const std::size_t mask = uuids_.size() - 1;
    for (std::size_t slot = slotHash(key) & mask;; slot = (slot + 1) & mask) {
        if (uuids_[slot] == key) {
            return false;
        }
        if (uuids_[slot] == Key{}) {
            uuids_[slot] = key;
            if (++uuidCount_ * 2 > uuids_.size()) {
                growTable();
            }
            return true;
        }
    }
}

// The table of identifiers taken, from the derived ones of the tasks walked so far.
void Assigner::startTable() {
    for (const SetAside::Entry& entry : setAside_.entries_) {
        derivedSoFar_.push_back(keyOf(entry.uuid));
    }
    const std::size_t derived = derivedSoFar_.size();
    std::size_t size = 1024;
    while (size < derived * 2) {
        size *= 2;
    }
    uuids_.resize(size);
    for (const Key& key : derivedSoFar_) {
        takeKey(key);
    }
    derivedSoFar_ = {};
}

void Assigner::growTable() {
    std::vector<Key> old(uuids_.size() * 2);
    old.swap(uuids_);
    const std::size_t mask = uuids_.size() - 1;
    for (const Key& key : old) {
        if (key == Key{}) {
            continue;
        }
        std::size_t slot = slotHash(key) & mask;
        while (uuids_[slot] != Key{}) {
            slot = (slot + 1) & mask;
        }
        uuids_[slot] = key;
    }
}

void assignMissing(const xml::Document& list) {
    const xml::Node tasks = tasksElement(list);
    xml::ChildTextReader fields{"CDate", "Description"};
    Assigner identities;
    int number = 0;
    for (xml::NodeView task = tasks.view().firstChild(); task; task = task.nextSibling()) {
        if (!task.isElement()) {
            continue;
        }
        fields.read(task);
        ++number;
        identities.assign(list.handle(task), number, fields.has(0) ? fields.requireText(0) : QByteArrayView(),
                          fields.has(1) ? fields.requireText(1) : QByteArrayView());
    }
}

} // namespace vexo::TaskIdentity
