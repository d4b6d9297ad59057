#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

class QWidget;

namespace vexo {

// One window per list across running instances: the window that shows a list answers on a
// local socket named after the list's canonical path, and an instance asked to open that list
// hands it over, which brings the window to the front, instead of opening it twice.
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

    // The socket's name for a list: the user's and the list's canonical path in it.
    static QString serverName(const QString& listPath);

private:
    static bool answers(const QString& name);
    void raiseWindow();

    QWidget& window_;
    QLocalServer server_;
    QString shown_;
};

} // namespace vexo
