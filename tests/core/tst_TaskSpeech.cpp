#include "model/TaskSpeech.h"

#include <gtest/gtest.h>

using namespace vexo;

namespace {

TEST(TaskSpeech, ATaskIsNamedByItsTextItsClassInWordsAndItsCategory) {
    const struct {
        const char* description;
        const char* classText;
        const char* caption;
        const char* name;
    } cases[] = {
        {"Buy paint", "A", "Home", "Buy paint, priority A, category Home"},
        {"Call", "D", "Work", "Call, priority D, category Work"},
        {"Report", "E", "Not assigned", "Report, done, category Not assigned"},
        {"Old", "F", "Home", "Old, marked for deletion, category Home"},
        // A class text the colours read by its first letter is said as it stands.
        {"Odd", "AB", "Home", "Odd, class AB, category Home"},
        {"Odd", "G", "Home", "Odd, class G, category Home"},
        // A name is one line; a task without text still says so.
        {"first\r\nsecond\nthird", "B", "Home", "first second third, priority B, category Home"},
        {"", "C", "Not available", "no text, priority C, category Not available"},
        {" \r\n ", "C", "Home", "no text, priority C, category Home"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TaskSpeech::name(c.description, c.classText, c.caption), c.name) << c.name;
    }
}

} // namespace
