#include "ListFilePipeline.h"

#include "board/HeadlessBoard.h"
#include "board/Housekeeping.h"
#include "board/TaskClasses.h"
#include "categories/CategoryTable.h"
#include "document/BoardBuildWalk.h"
#include "export/ExportFormats.h"
#include "filter_sort/VisibilityFilter.h"
#include "filter_sort/mdTodoSort.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"

#include <QDir>

namespace vexo::fuzz {

namespace {

class SilentMessages : public MessageBoxService {
public:
    MessageAnswer show(const MessageBoxRequest&) override { return MessageAnswer::Ok; }
};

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
    bool addEntry() override { return ++entries_ <= 200; }
    void setCategory(const QString& id) override { categories().getParamByCategoryID(id); }

private:
    int entries_ = 0;
};

template <typename Step> void tolerate(Step step) {
    try {
        step();
    } catch (const std::exception&) {
        // A reported failure of a malformed list is an expected outcome here.
    }
}

} // namespace

void runListFilePipeline(const QByteArray& bytes, const QString& folder) {
    SilentMessages messages;
    const StillClock clock;
    CategoryTable categories;
    const TaskClasses classes;
    xml::Document listDOM;
    tolerate([&] { listDOM.loadXml(bytes); });

    ReadingBoard board(categories);
    tolerate([&] { walkBoardBuild(listDOM, clock, board); });
    tolerate([&] { Housekeeping::removeFirstDeletedTask(listDOM); });
    tolerate([&] {
        categories.setCategoriesDOMElement(listDOM);
        categories.readCategories();
        categories.getCaptionByCategoryID(QStringLiteral("id1"));
    });
    tolerate([&] {
        VisibilityFilter::apply(listDOM, {true, true, false, true, true}, {{QStringLiteral("id1"), false}});
    });
    for (int first = 0; first <= mdTodoSort::noKey; ++first) {
        for (int second = 0; second <= mdTodoSort::noKey; ++second) {
            mdTodoSort::sortTasks(listDOM, first, second, messages);
        }
    }
    const QDir out(folder);
    for (const ExportFormat& format : exportFormats()) {
        format.write(listDOM, out.filePath(QStringLiteral("list.") + format.extension.toString()),
                     {categories, classes, clock, messages});
    }
    tolerate([&] { listDOM.save(out.filePath(QStringLiteral("list.xml"))); });
}

} // namespace vexo::fuzz
