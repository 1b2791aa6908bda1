#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

// How the history store writes its time stamps and factors as text: in the
// text file's lines, the messages and the debug log. The text file is read
// back (the purge, the saved-data view) by the same rules.
namespace storeformat {

// The locale's short date, with a two-digit year widened to four digits so
// that the text names its day without doubt.
QString shortDateFormat(const QLocale &locale = QLocale());
// The locale's long time, without the time zone that Qt's long format adds.
QString longTimeFormat(const QLocale &locale = QLocale());

QString dateText(const QDate &date, const QLocale &locale = QLocale());
QString timeText(const QTime &time, const QLocale &locale = QLocale());
// A date-time as the user's system writes it; midnight shows the date alone.
QString stampText(const QDateTime &stamp, const QLocale &locale = QLocale());

// A factor in the locale's number format, up to seven significant digits, no
// group separators.
QString factorText(float factor, const QLocale &locale = QLocale());
// A factor written by factorText in this locale, or in the C locale (a file
// moved between systems); nothing for another text.
std::optional<float> readFactor(const QString &text, const QLocale &locale = QLocale());

} // namespace storeformat
