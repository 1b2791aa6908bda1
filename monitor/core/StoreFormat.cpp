/*
 * Turns dates, times and factors into text by a locale's formats, and reads factors back. The date
 * format widens a two-digit year run, the time format drops the zone letter, and stampText joins
 * the two with one blank. It leaves the time out when the stamp falls exactly on midnight.
 */
#include "monitor/core/StoreFormat.h"

namespace storeformat {

QString shortDateFormat(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString widened;
    // Walks the format in runs of one repeated character. Only a run of exactly two 'y' is
    // widened, so "d/M/yy" becomes "d/M/yyyy" while "yyyy" or a lone "y" stays as it is.
    for (qsizetype i = 0; i < format.size();) {
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == format[i])
            ++run;
        widened += (format[i] == 'y' && run == 2) ? QStringLiteral("yyyy") : format.mid(i, run);
        i += run;
    }
    return widened;
}

QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Every 't' is removed, then simplified() trims the ends and folds the blanks left behind, so
    // "h:mm:ss AP t" becomes "h:mm:ss AP".
    format.remove(QLatin1Char('t'));
    return format.simplified();
}

QString dateText(const QDate &date, const QLocale &locale) { return locale.toString(date, shortDateFormat(locale)); }

QString timeText(const QTime &time, const QLocale &locale) { return locale.toString(time, longTimeFormat(locale)); }

QString stampText(const QDateTime &stamp, const QLocale &locale)
{
    if (!stamp.isValid())
        return QString();
    const QTime time = stamp.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return dateText(stamp.date(), locale);
    return dateText(stamp.date(), locale) + ' ' + timeText(time, locale);
}

QString factorText(float factor, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Seven significant digits match a float's precision, and 'g' drops trailing zeros. So 0.1f,
    // whose double value is 0.100000001490116..., is written as "0.1".
    return plain.toString(static_cast<double>(factor), 'g', 7);
}

std::optional<float> readFactor(const QString &text, const QLocale &locale)
{
    bool ok = false;
    float factor = locale.toFloat(text, &ok);
    if (!ok)
        factor = QLocale::c().toFloat(text, &ok);
    return ok ? std::optional<float>(factor) : std::nullopt;
}

} // namespace storeformat
