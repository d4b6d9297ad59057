/*
 * Builds the XML and the classes.dat content that tests load, as UTF-8 bytes. Task and category
 * fragments are made first and passed to listXml, which inserts them unescaped into a complete
 * list; plain texts are escaped where they enter the markup.
 */
#include "support/BoardFixtures.h"

namespace vexo::test {

namespace {

QByteArray escaped(const QString& text) {
    // Also replaces double quotes, which the ID attribute of a category needs.
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

QByteArray taskXml(const TaskSpec& task) {
    QByteArray xml = "<TASK><Class>" + escaped(task.taskClass) + "</Class><CategoryID>" +
                     escaped(task.categoryId) + "</CategoryID>";
    if (!task.creationDate.isEmpty()) {
        xml += "<CDate>" + escaped(task.creationDate) + "</CDate>";
    }
    xml += "<Description>" + escaped(task.description) + "</Description><isVisible>" +
           escaped(task.isVisible) + "</isVisible></TASK>";
    return xml;
}

// tasks and categories must already be well-formed markup; only title is escaped here.
QByteArray listXml(const QByteArray& tasks, const QByteArray& categories, const QString& title) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VexoTaskList Version=\"V1.1\"><Title>" +
           escaped(title) + "</Title><CATEGORIES>" + categories + "</CATEGORIES><TASKS>" + tasks +
           "</TASKS></VexoTaskList>";
}

QByteArray categoryXml(const QString& id, const QString& caption, std::int32_t fg, std::int32_t bg) {
    return "<CAT BG=\"" + QByteArray::number(bg) + "\" FG=\"" + QByteArray::number(fg) + "\" ID=\"" +
           escaped(id) + "\">" + escaped(caption) + "</CAT>";
}

// Captions count from 1, so shownTasks(2) gives Task 1 and Task 2, both with isVisible 1.
QByteArray shownTasks(int count) {
    QByteArray tasks;
    for (int i = 1; i <= count; ++i) {
        TaskSpec task;
        task.description = QStringLiteral("Task %1").arg(i);
        tasks += taskXml(task);
    }
    return tasks;
}

void writeClassesDat(const TestContext& test, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        // Each line, including the last, ends in CR LF.
        bytes += line.toUtf8() + "\r\n";
    }
    writeFile(test.path(QStringLiteral("classes.dat")), bytes);
}

void writeDefaultClassesDat(const TestContext& test) {
    // Takes the lines from a freshly constructed TaskClasses, so the file follows its initial
    // descriptions.
    TaskClasses defaults;
    QStringList lines;
    for (int i = 0; i < TaskClasses::count; ++i) {
        lines << defaults.description(i);
    }
    writeClassesDat(test, lines);
}

} // namespace vexo::test
