#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>

#include <algorithm>
#include <optional>
#include <vector>

// How the history store writes its time stamps and factors as text: in the
// text file's lines, the messages and the debug log. The text file is read
// back (the purge, the saved-data view) by the same rules, through one
// StampReader.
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

// Reads times in the store's long time format without the general format
// parser, which costs more than all the rest of a line: hours, minutes,
// seconds, the AM/PM mark and literal text. A format with other pieces, or
// a text this reader does not take, is left to QLocale.
class TimeReader final {
public:
    TimeReader(const QLocale &locale, const QString &format) : am_(locale.amText()), pm_(locale.pmText())
    {
        for (qsizetype i = 0; i < format.size();) {
            const QChar c = format[i];
            qsizetype run = 1;
            while (i + run < format.size() && format[i + run] == c)
                ++run;
            if (c == '\'') {
                const qsizetype close = format.indexOf('\'', i + 1);
                if (close < 0)
                    return;
                pieces_.push_back(
                    {Literal, 0, close == i + 1 ? QStringLiteral("'") : format.mid(i + 1, close - i - 1)});
                i = close + 1;
                continue;
            }
            if ((c == 'A' || c == 'a') && format.mid(i, 2).compare(QStringLiteral("ap"), Qt::CaseInsensitive) == 0)
                run = 2;
            else if (c == 'A' || c == 'a')
                run = 1;
            else if (c.isLetter() && (run > 2 || !QStringLiteral("hHms").contains(c)))
                return;
            switch (c.unicode()) {
            case 'h':
                pieces_.push_back({Hour12, int(run), {}});
                break;
            case 'H':
                pieces_.push_back({Hour, int(run), {}});
                break;
            case 'm':
                pieces_.push_back({Minute, int(run), {}});
                break;
            case 's':
                pieces_.push_back({Second, int(run), {}});
                break;
            case 'A':
            case 'a':
                pieces_.push_back({Mark, 0, {}});
                marked_ = true;
                break;
            default:
                pieces_.push_back({Literal, 0, format.mid(i, run)});
                break;
            }
            i += run;
        }
        usable_ = true;
    }

    std::optional<QTime> read(QStringView text) const
    {
        if (!usable_)
            return std::nullopt;
        int values[4] = {-1, 0, 0, 0};
        int pm = -1;
        qsizetype at = 0;
        for (const Piece &piece : pieces_) {
            if (piece.kind == Literal) {
                if (!text.mid(at).startsWith(piece.literal))
                    return std::nullopt;
                at += piece.literal.size();
            } else if (piece.kind == Mark) {
                if (text.mid(at).startsWith(am_, Qt::CaseInsensitive)) {
                    pm = 0;
                    at += am_.size();
                } else if (text.mid(at).startsWith(pm_, Qt::CaseInsensitive)) {
                    pm = 1;
                    at += pm_.size();
                } else {
                    return std::nullopt;
                }
            } else {
                int value = 0;
                int digits = 0;
                while (digits < 2 && at < text.size() && text[at].digitValue() >= 0) {
                    value = value * 10 + text[at].digitValue();
                    ++at;
                    ++digits;
                }
                if (digits == 0 || (piece.width == 2 && digits != 2))
                    return std::nullopt;
                values[piece.kind == Hour12 ? Hour : piece.kind] = value;
                if (piece.kind == Hour12 && marked_) {
                    if (value < 1 || value > 12)
                        return std::nullopt;
                    values[Hour] = value % 12;
                }
            }
        }
        if (at != text.size() || values[Hour] < 0 || (marked_ && pm < 0))
            return std::nullopt;
        const QTime time(values[Hour] + (pm == 1 ? 12 : 0), values[Minute], values[Second]);
        return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
    }

private:
    enum Kind { Hour, Minute, Second, Hour12, Mark, Literal };
    struct Piece {
        Kind kind;
        int width;
        QString literal;
    };
    std::vector<Piece> pieces_;
    QString am_;
    QString pm_;
    bool marked_ = false;
    bool usable_ = false;
};

// Reads the time stamps of the text file. Consecutive lines of one day share
// their date text, so a date is parsed once and then recognised by its text.
class StampReader final {
public:
    explicit StampReader(const QLocale &locale)
        : locale_(locale), dateFormat_(storeformat::shortDateFormat(locale)),
          timeFormat_(storeformat::longTimeFormat(locale)), times_(locale, timeFormat_)
    {
    }

    // The date of a stamp; timeText gets what follows the date (empty for a
    // stamp at midnight, which is the date alone).
    std::optional<QDate> date(QStringView stamp, QStringView &timeText)
    {
        if (!lastText_.isEmpty() && stamp.startsWith(lastText_) &&
            (stamp.size() == lastText_.size() || stamp[lastText_.size()] == ' ')) {
            timeText = stamp.mid(std::min(stamp.size(), lastText_.size() + 1));
            return lastDate_;
        }
        // The date ends at a blank or at the end; a date format may hold blanks itself.
        for (qsizetype end = 0; end <= stamp.size(); ++end) {
            if (end < stamp.size() && stamp[end] != ' ')
                continue;
            const QDate date = locale_.toDate(stamp.left(end).toString(), dateFormat_);
            if (date.isValid()) {
                lastText_ = stamp.left(end).toString();
                lastBytes_ = lastText_.toLocal8Bit();
                lastDate_ = date;
                timeText = stamp.mid(std::min(stamp.size(), end + 1));
                return date;
            }
        }
        return std::nullopt;
    }

    std::optional<QTime> time(QStringView timeText) const
    {
        if (timeText.isEmpty())
            return QTime(0, 0);
        if (const std::optional<QTime> quick = times_.read(timeText))
            return quick;
        const QTime time = locale_.toTime(timeText.toString(), timeFormat_);
        if (!time.isValid())
            return std::nullopt;
        return time;
    }

    // The date of a line that begins with the last date text met, without
    // decoding the line; an invalid date for any other line.
    QDate knownDate(QByteArrayView line) const
    {
        if (lastBytes_.isEmpty() || !line.startsWith(lastBytes_) || line.size() == lastBytes_.size())
            return {};
        const char next = line[lastBytes_.size()];
        return next == ' ' || next == ',' ? lastDate_ : QDate();
    }

private:
    QLocale locale_;
    QString dateFormat_;
    QString timeFormat_;
    TimeReader times_;
    QString lastText_;
    QByteArray lastBytes_;
    QDate lastDate_;
};

} // namespace storeformat
