#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vexo {

// The current local date and time and the user's short date format.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate currentDate() const = 0;
    virtual QTime currentTime() const = 0;
    virtual QString shortDate(const QDate& date) const = 0;
};

class SystemClock : public Clock {
public:
    QDate currentDate() const override;
    QTime currentTime() const override;
    QString shortDate(const QDate& date) const override;
};

} // namespace vexo
