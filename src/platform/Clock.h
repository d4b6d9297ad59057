#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class QLocale;

namespace vexo {

// The current local date and time and the user's short date format.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate currentDate() const = 0;
    virtual QTime currentTime() const = 0;
    virtual QString shortDate(const QDate& date) const = 0;
    // A moment for people to recognise: the short date with a four-digit year, and the time.
    virtual QString shortDateTime(const QDateTime& moment) const;
};

// A date in the locale's short date format, but with the year in four digits, as the desktop
// the forms were made for shows it: a German locale gives 22.12.2026, not 22.12.26.
QString shortDateWithFullYear(const QLocale& locale, const QDate& date);

class SystemClock : public Clock {
public:
    QDate currentDate() const override;
    QTime currentTime() const override;
    QString shortDate(const QDate& date) const override;
    QString shortDateTime(const QDateTime& moment) const override;
};

} // namespace vexo
