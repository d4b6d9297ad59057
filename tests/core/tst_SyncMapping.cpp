/*
 * Checks the way between a calendar object as a server holds it and the text, class and category
 * of a task. Reading takes a VTODO apart into plain fields, from which textOfTodo and classOfTodo
 * work out what the list stores. Writing goes through withProperties, which replaces named
 * properties inside the object and keeps the others. Fingerprints of the shared fields tell
 * whether two versions of a task differ.
 */
#include "sync/CalendarObject.h"
#include "sync/SyncEngine.h"

#include <gtest/gtest.h>

using namespace vexo;

namespace {

// Holds what a simple reader trips over: a property with a parameter, escaped commas and line
// breaks, a line folded in the middle of "ladder", a property the list doesn't know, and an alarm
// with a DESCRIPTION of its own.
const QByteArray phoneObject = "BEGIN:VCALENDAR\r\n"
                               "VERSION:2.0\r\n"
                               "BEGIN:VTODO\r\n"
                               "UID:vexotodo-1\r\n"
                               "SUMMARY;LANGUAGE=en:Buy paint\\, brushes\r\n"
                               "DESCRIPTION:Buy paint\\, brushes\\nand a ladd\r\n"
                               " er\r\n"
                               "DUE;VALUE=DATE:20270131\r\n"
                               "X-PHONE-COLOUR:red\r\n"
                               "STATUS:IN-PROCESS\r\n"
                               "PRIORITY:2\r\n"
                               "CATEGORIES:Work\\,home,Errands\r\n"
                               "BEGIN:VALARM\r\n"
                               "ACTION:DISPLAY\r\n"
                               "DESCRIPTION:Reminder\r\n"
                               "TRIGGER:-PT15M\r\n"
                               "END:VALARM\r\n"
                               "END:VTODO\r\n"
                               "END:VCALENDAR\r\n";

TEST(SyncMapping, ReadsWhatTheListHoldsFromTheTodoAlone) {
    const std::optional<calendarObject::Todo> todo = calendarObject::readTodo(phoneObject);
    ASSERT_TRUE(todo.has_value());
    EXPECT_EQ(todo->uid, "vexotodo-1");
    EXPECT_EQ(todo->summary, "Buy paint, brushes");
    EXPECT_EQ(todo->description, "Buy paint, brushes\nand a ladder"); // not the alarm's
    EXPECT_EQ(todo->status, "IN-PROCESS");
    EXPECT_EQ(todo->priority, 2);
    // The escaped comma belongs to the name and the bare one separates, so the line gives two
    // categories and not three.
    EXPECT_EQ(todo->categories, QStringList({"Work,home", "Errands"}));
    EXPECT_FALSE(
        calendarObject::readTodo("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nEND:VEVENT\r\n").has_value());
}

TEST(SyncMapping, AnUpdateChangesOnlyTheListsPropertiesAndKeepsTheRestLineForLine) {
    // PRIORITY is among the names to replace but not among the new lines, so it disappears. The
    // old DESCRIPTION goes together with its folded second line, while the one inside the alarm
    // stays. The new lines come last, right before END:VTODO.
    const QByteArray updated = calendarObject::withProperties(
        phoneObject, {"SUMMARY", "DESCRIPTION", "PRIORITY"}, "SUMMARY:New\r\nDESCRIPTION:New\r\n");
    const QByteArray expected = "BEGIN:VCALENDAR\r\n"
                                "VERSION:2.0\r\n"
                                "BEGIN:VTODO\r\n"
                                "UID:vexotodo-1\r\n"
                                "DUE;VALUE=DATE:20270131\r\n"
                                "X-PHONE-COLOUR:red\r\n"
                                "STATUS:IN-PROCESS\r\n"
                                "CATEGORIES:Work\\,home,Errands\r\n"
                                "BEGIN:VALARM\r\n"
                                "ACTION:DISPLAY\r\n"
                                "DESCRIPTION:Reminder\r\n"
                                "TRIGGER:-PT15M\r\n"
                                "END:VALARM\r\n"
                                "SUMMARY:New\r\n"
                                "DESCRIPTION:New\r\n"
                                "END:VTODO\r\n"
                                "END:VCALENDAR\r\n";
    EXPECT_EQ(updated, expected);
    QByteArray lfOnly = phoneObject;
    // Input with bare line feeds gives the very same result, so the lines that are kept are
    // written with CRLF too.
    lfOnly.replace("\r\n", "\n");
    EXPECT_EQ(calendarObject::withProperties(lfOnly, {"SUMMARY", "DESCRIPTION", "PRIORITY"},
                                             "SUMMARY:New\r\nDESCRIPTION:New\r\n"),
              expected);
}

TEST(SyncMapping, ClassesFromStatusAndPriority) {
    struct Case {
        const char* status;
        int priority;
        const char* earlier;
        const char* taskClass;
    };
    const Case cases[] = {
        {"COMPLETED", 1, "A", "E"},
        {"NEEDS-ACTION", 1, "A", "A"},
        {"NEEDS-ACTION", 3, "", "A"},
        {"NEEDS-ACTION", 5, "C", "C"}, // B and C share medium: the earlier one stays
        {"NEEDS-ACTION", 5, "B", "B"},
        {"NEEDS-ACTION", 5, "A", "B"},
        {"NEEDS-ACTION", 5, "", "B"},
        {"NEEDS-ACTION", 9, "C", "D"},
        {"IN-PROCESS", 7, "", "D"},
        {"NEEDS-ACTION", 0, "C", "C"},
        {"", 0, "", "C"},
        {"NEEDS-ACTION", 0, "E", "C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classOfTodo(c.status, c.priority, c.earlier), c.taskClass)
            << c.status << ' ' << c.priority << ' ' << c.earlier;
    }
}

TEST(SyncMapping, TextsFromSummaryAndDescription) {
    struct Case {
        const char* summary;
        const char* description;
        const char* text;
    };
    // When the description starts with the summary as its first line, it already is the whole
    // text. Otherwise the summary goes on top: with "Buy blue paint" over "Buy paint" and "for the
    // door", all three lines stay. An empty side adds no line, and both kinds of line break become
    // </BR>.
    const Case cases[] = {
        {"Buy paint", "Buy paint\nfor the door", "Buy paint</BR>for the door"}, // as the program writes them
        {"Buy paint", "Buy paint", "Buy paint"},
        {"Buy paint", "", "Buy paint"},
        {"", "Notes only", "Notes only"},
        {"Buy milk", "2 litres\r\nfull fat", "Buy milk</BR>2 litres</BR>full fat"}, // notes of a phone task
        {"Buy blue paint", "Buy paint\nfor the door", "Buy blue paint</BR>Buy paint</BR>for the door"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textOfTodo(c.summary, c.description), c.text) << c.summary;
    }
}

TEST(SyncMapping, FingerprintsCoverTextClassAndCategoryOnly) {
    const SharedFields task{"Buy paint</BR>for the door", "A", "Work"};
    // The same text with another spelling of its line break has to give the same fingerprint, or a
    // task would count as changed after a mere trip through the calendar format.
    EXPECT_EQ(fingerprintOf(task), fingerprintOf({"Buy paint\r\nfor the door", "A", "Work"}));
    // Each of these differs from the task in one field, so leaving any of the three out of the
    // fingerprint would make a comparison fail.
    for (const SharedFields& other :
         {SharedFields{"Buy paint", "A", "Work"}, SharedFields{task.text, "B", "Work"},
          SharedFields{task.text, "A", ""}}) {
        EXPECT_NE(fingerprintOf(task), fingerprintOf(other)) << other.text.toStdString();
    }
}

} // namespace
