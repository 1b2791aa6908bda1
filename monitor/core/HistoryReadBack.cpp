// Reading a period of the history back into the saved-data view's table.
#include "monitor/core/HistoryStore.h"

#include "monitor/core/SavedPeriod.h"
#include "monitor/core/Statistics.h"
#include "monitor/core/StoreFormat.h"
#include "platform/files/FileOps.h"
#include "platform/jet/Engine.h"

#include <QLocale>
#include <QStringList>

#include <exception>

namespace HistoryStore {

namespace {

// The date formats a period end may be written in: the locale's short date
// with a four-digit year first, then as the locale writes it.
QStringList dateFormats(const QLocale &locale)
{
    // Index 0 is the format SavedDateText writes, so a date written here reads back on the first
    // try; the locale's own short format is only a fallback.
    return {storeformat::shortDateFormat(locale), locale.dateFormat(QLocale::ShortFormat)};
}

// Each format is tried as given, then with every "." in both format and text turned into "/", and
// the first valid date wins. With "dd.MM.yy", the text "03/04/24" fails the first try and passes
// the second. Qt reads that year as 1924, which the step below moves to 2024, while a year read as
// 1930 stays.
std::optional<QDate> readDate(const QString &text, const QLocale &locale)
{
    for (const QString &format : dateFormats(locale)) {
        for (const bool slashes : {false, true}) {
            QString f = format;
            QString t = text;
            if (slashes) {
                // The view writes "/" where the locale may write ".".
                f.replace('.', '/');
                t.replace('.', '/');
            }
            QDate date = locale.toDate(t, f);
            if (!date.isValid())
                continue;
            // A two-digit year names one of the hundred years 1930 to 2029.
            if (!f.contains(QStringLiteral("yyyy")) && date.year() < 1930)
                date = date.addYears(100);
            return date;
        }
    }
    return std::nullopt;
}

// Accepts only one or two digits whose value is at most largest: "7" and "07" give 7, while "",
// "123", "-1" and "61" with largest 59 give nothing.
std::optional<int> readPart(const QString &text, int largest)
{
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (QChar c : text)
        if (!c.isDigit())
            return std::nullopt;
    const int value = text.toInt();
    if (value > largest)
        return std::nullopt;
    return value;
}

// Fixed-width digits, so comparing these strings orders times correctly. Seconds are the finest
// unit, so a start and end within the same second count as equal.
QString compareText(const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddHHmmss")); }

QString skippedText(std::int64_t skipped)
{
    if (skipped == 1)
        return QStringLiteral("1 saved sample could not be read (a damaged entry or a value out of range) and was "
                              "left out.");
    return QString::number(skipped) +
           " saved samples could not be read (damaged entries or values out of range) and were left out.";
}

} // namespace

// Surrounding blanks are trimmed before the formats are tried.
std::optional<QDate> SavedDate(const QString &text, const QLocale &locale) { return readDate(text.trimmed(), locale); }

QString SavedDateText(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, dateFormats(locale)[0]);
}

// Expects the date, then "h:m:s", then an AM/PM mark, with the date being every word before the
// last two. For example, "3/4/2024 12:05:09 am" gives 3 April 2024 at 00:05:09.
std::optional<QDateTime> SavedDateTime(const QString &text, const QLocale &locale)
{
    const QStringList words = text.simplified().split(' ');
    if (words.size() < 3)
        return std::nullopt;
    const QString mark = words.last();
    const QStringList clock = words[words.size() - 2].split(':');
    const QString dateText = words.mid(0, words.size() - 2).join(' ');

    bool pm = false;
    // The mark may be the English AM or PM or the locale's own text, in any case; any other last
    // word refuses the whole text.
    if (mark.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ||
        (!locale.pmText().isEmpty() && mark.compare(locale.pmText(), Qt::CaseInsensitive) == 0))
        pm = true;
    else if (mark.compare(QLatin1String("AM"), Qt::CaseInsensitive) != 0 &&
             (locale.amText().isEmpty() || mark.compare(locale.amText(), Qt::CaseInsensitive) != 0))
        return std::nullopt;
    if (clock.size() != 3)
        return std::nullopt;
    const auto hour = readPart(clock[0], 12);
    const auto minute = readPart(clock[1], 59);
    const auto second = readPart(clock[2], 59);
    const auto date = readDate(dateText, locale);
    if (!hour || !minute || !second || !date)
        return std::nullopt;
    // 12 AM is midnight and 12 PM noon; 0 reads as 12.
    const QTime time(*hour % 12 + (pm ? 12 : 0), *minute, *second);
    QDateTime result(*date, time);
    // A date and hour that each pass their checks can still make a QDateTime that Qt reports as
    // invalid, and that is refused here too.
    if (!result.isValid())
        return std::nullopt;
    return result;
}

// Reads whichever store UseCSV selects. A missing store is only created, reported as Created, and
// shows no rows. Every failure returns out with a title and message, while success returns page.
SavedData Store::GetSavedData(const QString &startText, const QString &endText, std::int16_t SaveGraphDisplay,
                              std::int16_t &SaveGraphSample, std::int32_t SaveSamplesPerPage,
                              SampleTable &GraphArray) const
{
    SavedData out;
    const bool text = g_.UseCSV != 0;
    const QString path = text ? TextPath() : DatabasePath();
    if (!winfile::Exists(path)) {
        try {
            HistoryStore::NewDatabase(g_, engine_, path);
            out.outcome = SavedData::Outcome::Created;
        } catch (const std::exception &e) {
            out.outcome = SavedData::Outcome::Failed;
            out.message = "The history could not be created: " + QString::fromLocal8Bit(e.what());
            out.title = QStringLiteral("Database Error");
        }
        return out;
    }

    const auto start = SavedDateTime(startText);
    const auto end = SavedDateTime(endText);
    if (!start || !end || compareText(*start) >= compareText(*end)) {
        out.outcome = SavedData::Outcome::BadDates;
        out.message = QStringLiteral("Start saved data must be a valid date and time, before End saved data");
        out.title = QStringLiteral("Date and Time Error");
        return out;
    }
    // A non-positive page size returns before any reading, with no rows and no message.
    if (SaveSamplesPerPage <= 0)
        return out;

    // One row beyond the last reachable page tells that the period is longer.
    const std::int64_t limit = std::int64_t(SaveSamplesPerPage) + MaxScroll + 1;
    // At most limit rows are asked for, so a long period costs no more than the rows the view can
    // reach plus one.
    const SavedPeriod::Result period = text ? SavedPeriod::ReadTextPeriod(path, *start, *end, limit)
                                            : SavedPeriod::ReadDatabasePeriod(engine_, path, *start, *end, limit);
    if (!period.ok()) {
        out.outcome = SavedData::Outcome::Failed;
        out.message = period.error;
        out.title = QStringLiteral("Database Error");
        return out;
    }
    // Skipped entries only add a message; the rows that were read are still shown.
    if (period.skipped > 0) {
        out.skipped = period.skipped;
        out.message = skippedText(period.skipped);
    }
    std::int32_t n = std::int32_t(period.rows.size());
    if (n == 0)
        return out;

    SavedData page;
    page.skipped = out.skipped;
    page.message = out.message;
    // With a page of 100 samples and 150 rows, 100 are shown and the scroll reaches 50. When more
    // rows than MaxScroll lie beyond one page, n is cut to page plus MaxScroll, which drops the
    // row fetched only as a sign.
    if (n < SaveSamplesPerPage) {
        page.length = n;
        page.scrollMax = 0;
        page.scrollEnabled = false;
    } else {
        page.length = SaveSamplesPerPage;
        if (n - SaveSamplesPerPage > MaxScroll)
            n = SaveSamplesPerPage + MaxScroll;
        page.scrollMax = n - SaveSamplesPerPage;
        page.scrollEnabled = true;
    }

    // Filled aside, so that a failure leaves the shown table and window length as they were.
    SampleTable table(5, n + 1);
    // Rows 0 to 2 of both tables hold Down, Up and Ping. Scratch keeps the raw values, which
    // GetAvg reads up to column p, and table gets the averages.
    SampleTable scratch(5, n + 1);
    // A working copy, so SaveGraphSample changes only once every row has been averaged.
    std::int16_t sample = SaveGraphSample;
    try {
        for (std::int32_t p = 0; p <= n && p < std::int32_t(period.rows.size()); ++p) {
            const jet::BackupRow &row = period.rows[std::size_t(p)];
            const std::int32_t values[3] = {row.Down, row.Up, row.Ping};
            for (int s = 0; s < 3; ++s)
                scratch.at(s, p) = values[s];
            for (std::int16_t s = 0; s < 3; ++s)
                table.at(s, p) = Statistics::GetAvg(g_, SaveGraphDisplay, values[s], scratch, s, sample, p, true, p);
        }
    } catch (const std::exception &e) {
        // Starting from an empty result drops any skipped-sample count and message, so only the
        // failure is reported.
        out = SavedData{};
        out.outcome = SavedData::Outcome::Failed;
        out.message = "The saved data could not be shown: " + QString::fromLocal8Bit(e.what());
        out.title = QStringLiteral("Database Error");
        return out;
    }
    // The caller's table and sample counter are replaced together, only after the loop finished
    // without throwing.
    GraphArray = std::move(table);
    SaveGraphSample = sample;
    page.rows = n;
    return page;
}

} // namespace HistoryStore
