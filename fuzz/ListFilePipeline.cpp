/*
 * Drives arbitrary bytes through the code that loads, changes, exports and saves a list. The steps
 * share one document, so each works on what the earlier ones left, and they run even when the load
 * failed. Exceptions are swallowed only in the steps wrapped in tolerate; from the loader
 * comparison, the sorts, the exports and the round trip they reach the caller. The round trip
 * comes last and needs a list that loaded.
 */
#include "ListFilePipeline.h"

#include "LoaderComparison.h"
#include "document/BoardBuildWalk.h"
#include "export/ExportFormats.h"
#include "filter_sort/VisibilityFilter.h"
#include "filter_sort/mdTodoSort.h"
#include "model/BoardLayout.h"
#include "model/CategoryTable.h"
#include "model/HeadlessBoard.h"
#include "model/Housekeeping.h"
#include "model/TaskClasses.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "platform/XmlParser.h"

#include <QDir>
#include <QFile>

namespace vexo::fuzz {

namespace {

class SilentMessages : public MessageBoxService {
public:
    MessageAnswer show(const MessageBoxRequest&) override { return MessageAnswer::Ok; }
};

// A fixed moment, so that the same bytes give the same run again and a finding can be repeated.
class StillClock : public Clock {
public:
    QDate currentDate() const override { return {2008, 2, 9}; }
    QTime currentTime() const override { return {14, 5, 9}; }
    QString shortDate(const QDate& date) const override {
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    }
};

// Reads what an entry would read, so that every value of a shown task is touched.
class ReadingBoard : public HeadlessBoard {
public:
    using HeadlessBoard::HeadlessBoard;

    void showTitle(const xml::Node& title) override { title.text(); }
    void setCategory(const QString& id) override { categories().getParamByCategoryID(id); }
};

// Each step gets its own call, so a failure in one does not keep the next from running. Only what
// derives from std::exception is caught.
template <typename Step> void tolerate(Step step) {
    try {
        step();
    } catch (const std::exception&) {
        // A reported failure of a malformed list is an expected outcome here.
    }
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A list that loaded, whatever was done to it since, saves; the saved file reopens, and the
// reopened list is the one saved.
void checkRoundTrip(const xml::Document& listDOM, const QString& path) {
    try {
        listDOM.save(path);
    } catch (const Error& error) {
        // For a list that loaded, a reported error is no longer an expected outcome, so it becomes
        // a RoundTripFailure, which the pipeline does not swallow.
        throw RoundTripFailure("the save failed: " + error.description().toStdString());
    }
    const QByteArray saved = readAll(path);
    xml::Document reloaded;
    try {
        reloaded.loadXml(saved);
    } catch (const xml::XmlError& error) {
        throw RoundTripFailure("the saved list does not reopen: " + error.description().toStdString());
    }
    // Compares bytes, so it relies on save writing just what serialize returns for the same list.
    if (reloaded.serialize() != saved) {
        throw RoundTripFailure("the reopened list differs from the saved one");
    }
}

} // namespace

void runListFilePipeline(const QByteArray& bytes, const QString& folder) {
    compareWithWholeParse(bytes, tinyPieceSize(bytes));
    compareWithWholeParse(bytes, xml::defaultPieceSize);
    SilentMessages messages;
    const StillClock clock;
    CategoryTable categories;
    const TaskClasses classes;
    xml::Document listDOM;
    bool loaded = false;
    tolerate([&] {
        listDOM.loadXml(bytes);
        // Reached only when loadXml did not throw; otherwise the round trip below is skipped.
        loaded = true;
    });

    ReadingBoard board(categories);
    tolerate([&] { walkBoardBuild(listDOM, clock, board); });
    // Both removals share one step: if the first throws, the second does not run.
    tolerate([&] {
        Housekeeping::removeDeletedTasksInOnePass(listDOM, BoardLayout::maxEntries, board);
        Housekeeping::removeFirstDeletedTask(listDOM);
    });
    tolerate([&] {
        categories.setCategoriesDOMElement(listDOM);
        categories.readCategories();
        categories.getCaptionByCategoryID(QStringLiteral("id1"));
    });
    tolerate([&] {
        // One class flag and the category id1 are switched off, so that the pass can find tasks to
        // hide.
        VisibilityFilter::apply(listDOM, {true, true, false, true, true}, {{QStringLiteral("id1"), false}});
    });
    // Both loops include noKey, so sorting by one key or by none is covered, as is the same key
    // twice. Each sort starts from the order the previous one left.
    for (int first = 0; first <= mdTodoSort::noKey; ++first) {
        for (int second = 0; second <= mdTodoSort::noKey; ++second) {
            mdTodoSort::sortTasks(listDOM, first, second, messages);
        }
    }
    const QDir out(folder);
    // The file names are fixed, so the folder does not grow with the number of inputs.
    for (const ExportFormat& format : exportFormats()) {
        format.write(listDOM, out.filePath(QStringLiteral("list.") + format.extension.toString()),
                     {categories, classes, clock});
    }
    findExportFormat(QStringLiteral("ical"))
        ->write(listDOM, out.filePath(QStringLiteral("list.ical")), {categories, classes, clock});
    // The list saved here has been through removal, filter and sorts, so it may differ from the
    // one loaded.
    if (loaded) {
        checkRoundTrip(listDOM, out.filePath(QStringLiteral("list.xml")));
    }
}

} // namespace vexo::fuzz
