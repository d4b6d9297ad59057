#include "platform/Clock.h"

#include <QLocale>

namespace vexo {

QString Clock::shortDateTime(const QDateTime& moment) const {
    return shortDate(moment.date()) + u' ' + moment.time().toString(QStringLiteral("HH:mm"));
}

QDate SystemClock::currentDate() const {
    return QDate::currentDate();
}

QTime SystemClock::currentTime() const {
    return QTime::currentTime();
}

QString SystemClock::shortDate(const QDate& date) const {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString SystemClock::shortDateTime(const QDateTime& moment) const {
    const QLocale locale = QLocale::system();
    return locale.toString(moment.date(), shortDateFormatWithFullYear(locale)) + u' ' +
           locale.toString(moment.time(), QLocale::ShortFormat);
}

QString shortDateFormatWithFullYear(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Many locales shorten the year to two digits, which is ambiguous for a date years back.
    if (!format.contains(QStringLiteral("yyyy"))) {
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    }
    return format;
}

} // namespace vexo
