#pragma once

#include <QtGlobal>

namespace vexo {

// Raises a counter for the lifetime of a scope: work that may open a nested event loop marks
// itself busy, so that a timer tick or a click inside that loop does not re-enter it.
class BusyScope {
public:
    explicit BusyScope(int& counter) : counter_(counter) { ++counter_; }
    ~BusyScope() { --counter_; }
    Q_DISABLE_COPY_MOVE(BusyScope)

private:
    int& counter_;
};

} // namespace vexo
