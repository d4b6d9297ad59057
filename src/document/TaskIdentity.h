#pragma once

#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace vexo {

// A task's identifier: the attribute UID of its TASK element, which no other reader of the
// list looks at. Calendar programs know a task by it, so it stays the same across sort,
// filter, edits, save and reopen, and no two tasks of a list share one.
namespace TaskIdentity {

inline constexpr char attributeName[] = "UID";
inline const QString attribute = QString::fromLatin1(attributeName);
// Every identifier the program makes begins so; a calendar object named so was published by
// it.
inline const QString prefix = QStringLiteral("vexotodo-");

// The 16 bytes of a UUID, which the program's identifiers write as lower-case hex after the
// prefix.
using Uuid = std::array<unsigned char, 16>;
// The prefix and the UUID in text form: "vexotodo-" and 36 characters.
inline constexpr qsizetype textLength = 9 + 36;
using Text = std::array<char, textLength>;

// What a walk over the tasks does for those without an identifier: gives them one in the list,
// sets the derived ones aside for a reader that never writes the list file (SetAside), or
// nothing, for a reader that neither writes the list nor shows identifiers.
enum class Handling { Assign, SetAside, Skip };

// A new identifier for a task created on the board: random, so never one a deleted task had.
QString newIdentifier();

// The identifiers a walk derived without writing them into the list, for a reader that never
// writes the list file: at a million tasks the attributes would cost more memory than the
// output they serve.
class SetAside {
public:
    // The identifier derived for the task, written into text; empty when the task keeps the one
    // it has.
    QByteArrayView identifierOf(xml::NodeView task, Text& text) const;

private:
    friend class Assigner;
    struct Entry {
        const void* task;
        Uuid uuid;
    };
    void add(xml::NodeView task, const Uuid& uuid) { entries_.push_back({task.address(), uuid}); }
    // Ordered by task, for the look-ups.
    void order();

    std::vector<Entry> entries_;
};

// Gives the tasks of one walk over TASKS, in document order, the identifiers they lack.
class Assigner {
public:
    // Handling::Assign or Handling::SetAside.
    explicit Assigner(Handling handling = Handling::Assign);

    // number: the task's position among all tasks (1 for the first). A task without an
    // identifier, with an empty one or with one an earlier task has, gets one derived from
    // that position and its stored creation stamp and description (their UTF-8 texts, empty
    // when missing; the walk that calls this has read them already): the same file always gets
    // the same identifiers, also where the list file is never written.
    void assign(const xml::Node& task, int number, QByteArrayView creationDate, QByteArrayView description);

    // What the walk set aside (Handling::SetAside), ready for look-ups.
    SetAside takeSetAside();

private:
    Uuid derivedUuid(int number, int attempt, QByteArrayView creationDate, QByteArrayView description);
    // Adds the identifier unless an earlier task has it (one lookup); whether it was added.
    bool take(QByteArrayView identifier);
    bool takeUuid(const Uuid& uuid);
    void startTable();
    void growTable();

    // A UUID as two words, compared in two steps.
    struct Key {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const Uuid& uuid);
    static std::size_t slotHash(const Key& key);
    bool takeKey(const Key& key);

    Handling handling_;
    // The identifiers in the program's own form, by their 16 bytes (open addressing, a zero key
    // marks a free slot), from the first stored one on; any other text as it is.
    std::vector<Key> uuids_;
    // Before the table: the identifiers derived (those set aside are in setAside_).
    std::vector<Key> derivedSoFar_;
    std::size_t uuidCount_ = 0;
    bool zeroTaken_ = false;
    QSet<QByteArray> others_;
    QCryptographicHash hash_;
    QByteArray name_;
    SetAside setAside_;
};

// Gives every task of the list the identifier it lacks, as the board build's walk does, for
// readers of a list that build no board; nodes under TASKS that are no elements are passed
// over. A list without TASKS throws XmlError.
void assignMissing(const xml::Document& list);

} // namespace TaskIdentity

} // namespace vexo
