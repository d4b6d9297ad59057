#include "platform/Clock.h"

#include <QLocale>

namespace vexo {

QDate SystemClock::currentDate() const {
    return QDate::currentDate();
}

QTime SystemClock::currentTime() const {
    return QTime::currentTime();
}

QString SystemClock::shortDate(const QDate& date) const {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

} // namespace vexo
