#pragma once

#include <QString>

// What assistive technology says of a task: its text, its class in words and its category, in
// one name, whether or not the task's row has widgets.
namespace vexo::TaskSpeech {

// "priority A" to "priority D", "done", "marked for deletion"; any other class text as
// "class" and the text.
QString classInWords(const QString& classText);

// The text on one line, then the class in words and the category: "Buy paint, priority A,
// category Home". A task without text is "no text".
QString name(const QString& description, const QString& classText, const QString& categoryCaption);

// The keys that change a task from its text box.
QString keys();

} // namespace vexo::TaskSpeech
