#pragma once

#include "platform/KnockSocket.h"

#include <QObject>
#include <QString>

class QWidget;

namespace vexo {

// One window per list across running instances: the window that shows a list answers on a
// local socket named after the user and the list's canonical path, and an instance asked to open
// that list hands it over, which brings the window to the front, instead of opening it twice.
class ListInstances : public QObject {
    Q_OBJECT
public:
    // window: the one raised when another instance hands over its list.
    explicit ListInstances(QWidget& window);
    Q_DISABLE_COPY_MOVE(ListInstances)

    // The window shows this list now (empty: none).
    void showing(const QString& listPath);
    // Whether another window (of any instance) shows the list and was brought to the front.
    bool handOver(const QString& listPath) const;
    // The same, for an instance that has no window yet.
    static bool handOverToRunning(const QString& listPath);

    // The socket file for a list, in the temporary folder: named after the user and the list's
    // canonical path.
    static QString socketPath(const QString& listPath);

private:
    void raiseWindow();

    QWidget& window_;
    KnockServer server_;
    QString shown_;
};

} // namespace vexo
