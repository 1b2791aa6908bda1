#include "monitor/core/SavedPeriod.h"

#include "monitor/core/StoreFormat.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/jet/JetError.h"
#include "platform/jet/LocalClock.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SavedPeriod {

namespace {

// No sample line comes near this; a longer one is damage and is skipped
// without being held in memory.
constexpr qsizetype MaxLineBytes = 1024;
constexpr qint64 ReadBlockBytes = 1 << 20;

QString failure(const QString &windowsPath, const QString &cause)
{
    return "The saved data could not be read from " + windowsPath + ": " + cause;
}

QString invalidPeriod() { return QStringLiteral("The start and the end of the period must be valid dates and times."); }

// A date and time as seconds of the wall clock. The period is compared and
// ordered on these, as the database compares and orders its stored stamps;
// a local date-time is made only for a row that is kept.
qint64 wallSeconds(const QDate &date, const QTime &time)
{
    return date.toJulianDay() * 86400 + time.msecsSinceStartOfDay() / 1000;
}

struct Found {
    qint64 seconds = 0;
    jet::BackupRow row;
};

std::optional<std::int32_t> wholeNumber(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

// One line of the text file: time stamp, factor, download, upload, ping. A
// decimal comma in the factor gives the line a sixth field.
class LineReader final {
public:
    // Stamps are whole seconds: a fraction of the start is dropped and one
    // of the end rounded up, so that a stamp between the exact bounds is kept.
    LineReader(const QLocale &locale, const QDateTime &after, const QDateTime &before)
        : stamps_(locale), locale_(locale), firstDay_(after.date()), lastDay_(before.date()),
          after_(wallSeconds(after.date(), after.time())),
          before_(before.date().toJulianDay() * 86400 + (before.time().msecsSinceStartOfDay() + 999) / 1000)
    {
        if (locale.decimalPoint() == QStringLiteral(","))
            decimalComma_ = true;
    }

    enum class Outcome { Row, Outside, Damaged };

    Outcome read(QByteArrayView bytes, Found &found)
    {
        // Most lines of a long file lie on other days than the period's;
        // their date text is recognised before the line is decoded.
        const QDate known = stamps_.knownDate(bytes);
        if (known.isValid() && outside(known))
            return Outcome::Outside;
        const QString text = QString::fromLocal8Bit(bytes.data(), bytes.size());
        const QStringView line(text);

        QStringView fields[6];
        qsizetype count = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i < line.size() && line[i] != ',')
                continue;
            if (count == 6)
                return Outcome::Damaged;
            fields[count++] = line.mid(start, i - start);
            start = i + 1;
        }
        if (count != 5 && !(count == 6 && decimalComma_))
            return Outcome::Damaged;

        QStringView timeText;
        const std::optional<QDate> date = stamps_.date(fields[0].trimmed(), timeText);
        if (!date)
            return Outcome::Damaged;
        if (outside(*date))
            return Outcome::Outside;
        const std::optional<QTime> time = stamps_.time(timeText);
        if (!time)
            return Outcome::Damaged;
        const qint64 seconds = wallSeconds(*date, *time);
        if (seconds <= after_ || seconds >= before_)
            return Outcome::Outside;

        const QString factorText =
            count == 6 ? fields[1].toString() + ',' + fields[2].toString() : fields[1].trimmed().toString();
        const std::optional<float> factor = storeformat::readFactor(factorText, locale_);
        const std::optional<std::int32_t> down = wholeNumber(fields[count - 3]);
        const std::optional<std::int32_t> up = wholeNumber(fields[count - 2]);
        const std::optional<std::int32_t> ping = wholeNumber(fields[count - 1]);
        if (!factor || !down || !up || !ping)
            return Outcome::Damaged;
        found = Found{seconds, jet::BackupRow{0, clock_.at(*date, *time), *factor, *down, *up, *ping}};
        return Outcome::Row;
    }

private:
    bool outside(const QDate &date) const { return date < firstDay_ || date > lastDay_; }

    storeformat::StampReader stamps_;
    // The zone's rules, read once for the whole read.
    jet::LocalClock clock_;
    QLocale locale_;
    QDate firstDay_;
    QDate lastDay_;
    qint64 after_ = 0;
    qint64 before_ = 0;
    bool decimalComma_ = false;
};

// The rows in time order (equal times in file order), at most limit of them.
std::vector<jet::BackupRow> timeOrder(std::vector<Found> &found, std::int64_t limit)
{
    const auto earlier = [](const Found &a, const Found &b) { return a.seconds < b.seconds; };
    if (!std::is_sorted(found.begin(), found.end(), earlier))
        std::stable_sort(found.begin(), found.end(), earlier);
    if (limit >= 0 && static_cast<std::uint64_t>(limit) < found.size())
        found.resize(static_cast<std::size_t>(limit));
    std::vector<jet::BackupRow> rows;
    rows.reserve(found.size());
    for (Found &f : found)
        rows.push_back(std::move(f.row));
    return rows;
}

} // namespace

Result ReadDatabasePeriod(jet::Engine &engine, const QString &windowsPath, const QDateTime &after,
                          const QDateTime &before, std::int64_t limit)
{
    Result result;
    if (!after.isValid() || !before.isValid()) {
        result.error = invalidPeriod();
        return result;
    }
    try {
        result.rows = engine.openDatabase(windowsPath)->selectPeriod(after, before, limit, &result.skipped);
    } catch (const jet::Error &e) {
        result = Result{};
        result.error = failure(windowsPath, e.description());
    } catch (const std::exception &e) {
        result = Result{};
        result.error = failure(windowsPath, QString::fromLocal8Bit(e.what()));
    }
    return result;
}

Result ReadTextPeriod(const QString &windowsPath, const QDateTime &after, const QDateTime &before, std::int64_t limit,
                      const QLocale &locale)
{
    Result result;
    if (!after.isValid() || !before.isValid()) {
        result.error = invalidPeriod();
        return result;
    }
    // Opened without waiting (a FIFO in the file's place would hold the
    // window until something writes to it) and read only as a regular file.
    const int fd = ::open(QFile::encodeName(winpath::toHost(windowsPath)).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result.error = failure(windowsPath, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.error = failure(windowsPath, QStringLiteral("it is not a file"));
        return result;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = failure(windowsPath, file.errorString());
        return result;
    }

    LineReader reader(locale, after, before);
    std::vector<Found> found;
    const auto take = [&](QByteArrayView line) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('#') || std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; }))
            return;
        Found row;
        switch (reader.read(line, row)) {
        case LineReader::Outcome::Row:
            found.push_back(std::move(row));
            break;
        case LineReader::Outcome::Outside:
            break;
        case LineReader::Outcome::Damaged:
            ++result.skipped;
            break;
        }
    };

    QByteArray block(ReadBlockBytes, Qt::Uninitialized);
    QByteArray pending;
    bool overlong = false;
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0) {
            result = Result{};
            result.error = failure(windowsPath, file.errorString());
            return result;
        }
        if (got == 0)
            break;
        const char *p = block.constData();
        const char *end = p + got;
        while (p < end) {
            const auto *newline = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char *stop = newline ? newline : end;
            // A line that lies whole in the block is taken from there; one
            // that runs over the block's end is gathered first.
            if (!overlong && newline && pending.isEmpty()) {
                if (stop - p > MaxLineBytes)
                    ++result.skipped;
                else
                    take(QByteArrayView(p, stop - p));
                p = newline + 1;
                continue;
            }
            if (!overlong) {
                pending.append(p, stop - p);
                if (pending.size() > MaxLineBytes) {
                    overlong = true;
                    pending.clear();
                }
            }
            if (!newline)
                break;
            if (overlong)
                ++result.skipped;
            else
                take(pending);
            pending.clear();
            overlong = false;
            p = newline + 1;
        }
    }
    // A last line without its line end (the writer stopped in it) counts as
    // long as it is whole.
    if (overlong)
        ++result.skipped;
    else if (!pending.isEmpty())
        take(pending);

    result.rows = timeOrder(found, limit);
    return result;
}

} // namespace SavedPeriod
