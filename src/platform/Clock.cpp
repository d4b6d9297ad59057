/*
 * Formats dates with the locale's own short pattern after widening its year field, and supplies
 * the system's date and time. Both shortDateTime() versions get the date part from the virtual
 * shortDate().
 */
#include "platform/Clock.h"

#include <QLocale>

namespace vexo {

// The default uses a fixed 24-hour time; SystemClock overrides it with the locale's short time.
QString Clock::shortDateTime(const QDateTime& moment) const {
    return shortDate(moment.date()) + u' ' + moment.time().toString(QStringLiteral("HH:mm"));
}

namespace {

// Widens every two-letter year field of a date format to four letters; quoted text stays.
QString withFullYear(const QString& format) {
    QString widened;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // A doubled quote, which stands for a literal one, flips the flag twice and so leaves
            // it as it was.
            quoted = !quoted;
        }
        if (quoted || c != u'y') {
            widened += c;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == u'y') {
            ++run;
        }
        // Only a run of exactly two grows: "dd.MM.yy" becomes "dd.MM.yyyy", while "yyyy" is copied
        // as it is.
        widened += QString(run == 2 ? 4 : run, u'y');
        // The loop's own increment takes the last step past the run.
        i += run - 1;
    }
    return widened;
}

} // namespace

QString shortDateWithFullYear(const QLocale& locale, const QDate& date) {
    return locale.toString(date, withFullYear(locale.dateFormat(QLocale::ShortFormat)));
}

QDate SystemClock::currentDate() const {
    return QDate::currentDate();
}

QTime SystemClock::currentTime() const {
    return QTime::currentTime();
}

QString SystemClock::shortDate(const QDate& date) const {
    return shortDateWithFullYear(QLocale::system(), date);
}

QString SystemClock::shortDateTime(const QDateTime& moment) const {
    return shortDate(moment.date()) + u' ' + QLocale::system().toString(moment.time(), QLocale::ShortFormat);
}

} // namespace vexo
