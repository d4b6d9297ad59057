#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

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

class SystemClock : public Clock {
public:
    QDate currentDate() const override;
    QTime currentTime() const override;
    QString shortDate(const QDate& date) const override;
    QString shortDateTime(const QDateTime& moment) const override;
};

// The locale's short date format, with the year widened to four digits where it has two.
QString shortDateFormatWithFullYear(const QLocale& locale);

} // namespace vexo
