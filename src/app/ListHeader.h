#pragma once

#include "platform/XmlDocument.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace vexo {

class TaskList;

// The two boxes under the toolbar: txtListTitle, whose text goes straight into the list's
// Title element, and txtFilePath, the list file's path. Children of the window, at its
// designed places.
class ListHeader {
public:
    ListHeader(QWidget& window, TaskList& list);
    Q_DISABLE_COPY_MOVE(ListHeader)

    // The title the board build met; showing it is no edit of the list.
    void showTitle(const xml::Node& titleElement);
    void showPath(const QString& text);
    // At start-up: no list yet.
    void showNoList();

private:
    void onTitleChanged(const QString& text);

    TaskList& list_;
    QLineEdit* txtListTitle_ = nullptr;
    QLineEdit* txtFilePath_ = nullptr;
    xml::Node titleElement_;
    bool settingTitle_ = false;
};

} // namespace vexo
