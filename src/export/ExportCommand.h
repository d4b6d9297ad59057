#pragma once

#include "document/TaskIdentity.h"

#include <QString>
#include <QStringList>
#include <iosfwd>

namespace vexo {

class CategoryTable;
class Clock;
namespace xml {
class Document;
}

// vexotodo-export: a list file exported from the command line exactly as the program's export
// dialog writes it. The messages the program would show in error boxes go to the error stream
// as "Error: " and the text, one a line.
namespace ExportCommand {

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// What came of reading the list: the messages the program shows meanwhile, with their
// prefixes, in order; not ok when the load or a board build failed.
struct ListRead {
    bool ok = true;
    QStringList messages;
};

// Reads the list as the program leaves it after Open List and the housekeeping ticks that
// follow (stamps added, the shown DELETE tasks removed), with the program's messages. Without
// identities, tasks that have none get none (the list is never written, and only some formats
// name tasks); set aside, they go into setAside instead of the list.
using Identities = TaskIdentity::Handling;
ListRead loadList(const QString& path, xml::Document& listDOM, const Clock& clock, CategoryTable& categories,
                  Identities identities = Identities::Assign, TaskIdentity::SetAside* setAside = nullptr);

// A message on the error stream as the program's error box shows it: "Error: " and the text,
// on a line of its own.
void printError(std::ostream& err, const QString& message);

// Whether the list read is freed before run() returns. A process that ends right after it
// leaves it to the system, which takes the memory back at once instead of node by node (a
// list of a million tasks holds ten million nodes).
enum class ListMemory { Free, LeaveToProcessExit };

// arguments as the program receives them, without the program name.
int run(const QStringList& arguments, const Clock& clock, std::ostream& out, std::ostream& err,
        ListMemory listMemory = ListMemory::Free);

} // namespace ExportCommand

} // namespace vexo
