#include "monitor/core/HistoryStore.h"

#include "common/Misc.h"
#include "monitor/core/Module1.h"
#include "monitor/core/SettingsTable.h"
#include "monitor/core/StoreFormat.h"
#include "platform/files/FileOps.h"
#include "platform/files/OwnLinks.h"
#include "platform/files/Paths.h"
#include "platform/files/RegularFile.h"
#include "platform/files/SafeWrite.h"
#include "platform/jet/Engine.h"
#include "platform/jet/JetError.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HistoryStore {

namespace {

const QString TextHeader = QStringLiteral("#Date and Time, Sample Multiplier, Download, Upload, Ping");
// File I/O failures are reported under the runtime's "Path/File access error".
constexpr int FileAccessError = 75;
// While the engine works on a long step of the purge (building the index of a
// history made by an earlier version, deleting a large backlog), the window
// gets its turn at least this often (milliseconds).
constexpr qint64 PurgeYieldMs = 20;

void debugLine(const Module1::Globals &g, const QString &text)
{
    if (g.DebugMode)
        WriteDebugLog(text);
}

QString storePath(const QString &extension)
{
    QString folder = vb::App::Path();
    if (!folder.endsWith('\\'))
        folder += '\\';
    return folder + vb::App::EXEName() + extension;
}

[[noreturn]] void fileFailure(const QFileDevice &file) { throw std::runtime_error(file.errorString().toStdString()); }
[[noreturn]] void fileFailure(const QString &host, const QByteArray &why)
{
    throw std::runtime_error((QFile::encodeName(host) + ": " + why).toStdString());
}

// A link at a store's name that someone else may have put there: nothing is
// written through it.
class LinkRefused final : public std::runtime_error {
public:
    LinkRefused(const QString &host, const QByteArray &why)
        : std::runtime_error((QFile::encodeName(host) + ": " + why).toStdString())
    {
    }
};

// The path and why, when a failure is a refused link; empty otherwise.
QString refusedLink(const std::exception &e)
{
    if (const auto *refused = dynamic_cast<const LinkRefused *>(&e))
        return QString::fromLocal8Bit(refused->what());
    if (const auto *jetError = dynamic_cast<const jet::Error *>(&e);
        jetError && jetError->number() == jet::ErrLinkRefused)
        return jetError->description();
    return QString();
}

// The store's own messages only say that saving failed: why a link was
// refused goes to the error output and the debug log.
void reportRefusedLink(const Module1::Globals &g, const QString &refusal)
{
    if (refusal.isEmpty())
        return;
    const QString text = refusal + QStringLiteral("; nothing is written through it until it is moved away");
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    debugLine(g, "History Link Refused - " + text);
}

// Where a file of the store written whole goes: the file that the user's own
// link at its name leads to, so that the link stays; the name itself when no
// link stands there, or when the link there may be someone else's (the new
// file then takes its place, and what it names stays as it was).
QByteArray wholeFileTarget(const QString &host)
{
    const hostio::LinkTarget target = hostio::followOwnLinks(QFile::encodeName(host));
    switch (target.outcome) {
    case hostio::LinkTarget::Reached:
        return target.path;
    case hostio::LinkTarget::NotOwn:
        return QFile::encodeName(host);
    case hostio::LinkTarget::Unreachable:
        break;
    }
    // The user's link leads to a folder that is not there (a disk not yet
    // mounted): the link stays, and the file is made once it leads somewhere.
    fileFailure(host, target.why);
}

using storeformat::dateText;
using storeformat::factorText;
using storeformat::stampText;
using storeformat::timeText;

QString nowText()
{
    const QDateTime now = QDateTime::currentDateTime();
    return dateText(now.date()) + "  " + timeText(now.time());
}

// The buffer's column n as a row of the store.
jet::BackupRow sampleAt(const Module1::Globals &g, int n)
{
    jet::BackupRow s;
    s.DateTime = g.SaveDateArray[n];
    s.SamplesPerSecond = g.SavePerSecondArray[n];
    s.Down = g.SaveArray.at(1, n);
    s.Up = g.SaveArray.at(2, n);
    s.Ping = g.SaveArray.at(3, n);
    return s;
}

// The columns 1..SampleCount that hold samples: a count beyond the buffers
// (the tick increments it before it stores into the column) stops at their
// end, and a column emptied by a settings load has no time stamp.
std::vector<int> bufferedColumns(const Module1::Globals &g, std::int32_t SampleCount)
{
    if (g.SaveArray.lastRow() < 3)
        return {};
    const int last =
        std::min({static_cast<int>(SampleCount), g.SaveArray.lastColumn(), static_cast<int>(g.SaveDateArray.size()) - 1,
                  static_cast<int>(g.SavePerSecondArray.size()) - 1});
    std::vector<int> columns;
    for (int n = 1; n <= last; ++n) {
        if (g.SaveDateArray[n].isValid())
            columns.push_back(n);
    }
    return columns;
}

// position: 1-based place of the sample in the rows being written, 0 for none.
void showSaveError(const std::vector<jet::BackupRow> &rows, int position)
{
    const jet::BackupRow s =
        position > 0 && position <= static_cast<int>(rows.size()) ? rows[position - 1] : jet::BackupRow{};
    const QString sep = QStringLiteral(" -- ");
    vb::MsgBox("There was an error saving your data - " + (position > 0 ? QString::number(position) : QString()) + sep +
               stampText(s.DateTime) + sep + factorText(s.SamplesPerSecond) + sep + QString::number(s.Down) + sep +
               QString::number(s.Up) + sep + QString::number(s.Ping));
}

// A database another program holds locked: worth trying again later, not
// worth a message.
bool isBusy(const std::exception &e)
{
    const auto *jetError = dynamic_cast<const jet::Error *>(&e);
    return jetError && (jetError->number() == jet::ErrBusy || jetError->number() == jet::ErrLocked);
}

// A step the purge stopped itself (the program is ending): nothing is wrong with the store.
bool isInterrupted(const std::exception &e)
{
    const auto *jetError = dynamic_cast<const jet::Error *>(&e);
    return jetError && jetError->number() == jet::ErrInterrupted;
}

// A database file without the table Backup (one whose creation was cut short,
// an empty file) holds no samples: it is renamed out of the way, never
// replaced, under the first free name "<name>.bad", "<name>.bad2", ...
QString setAside(const QString &path)
{
    // A link of the user's own stays, and what it leads to is set aside.
    const QString host = QFile::decodeName(wholeFileTarget(path));
    QString target = host + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = host + QStringLiteral(".bad") + QString::number(n);
    if (::rename(QFile::encodeName(host).constData(), QFile::encodeName(target).constData()) != 0)
        throw std::runtime_error(std::strerror(errno));
    return target;
}

// Creates the text file with its header line (an existing file is replaced;
// see wholeFileTarget for a link at its name).
void newTextFile(const QString &path)
{
    const QString host = winpath::toHost(path);
    const QByteArray header = TextHeader.toLocal8Bit() + "\r\n";
    // The history is the user's own: readable by its owner only.
    QByteArray why;
    if (!hostio::replaceFile(wholeFileTarget(host), header, 0600, &why))
        fileFailure(host, why);
}

// Opens the database at path; one that has no table is set aside with a
// message and made anew.
std::unique_ptr<jet::Database> openStore(const Module1::Globals &g, jet::Engine &engine, const QString &path)
{
    try {
        return engine.openDatabase(path);
    } catch (const jet::Error &e) {
        if (e.number() != jet::ErrTableMissing)
            throw;
    }
    const QString host = winpath::toHost(path);
    const QString aside = setAside(host);
    debugLine(g, "Database Without Table - Set Aside As " + aside);
    vb::MsgBox("The history file " + path + " held no table of samples (it may have been cut short while it was " +
                   "created). It was kept as " + winpath::fromHost(aside) + " and a new history file was made.",
               vb::vbExclamation);
    NewDatabase(g, engine, path);
    return engine.openDatabase(path);
}

void saveToDatabaseFile(const Module1::Globals &g, jet::Engine &engine, const std::vector<jet::BackupRow> &rows)
{
    const QString path = DatabasePath();
    if (!winfile::Exists(path))
        NewDatabase(g, engine, path);
    openStore(g, engine, path)->appendRows(rows);
}

// Appends the lines as one write; on failure the file is cut back to its
// former length so that a retry does not repeat lines. A cut-back that fails
// too is remembered with the file's identity and done before the next append
// to that same file, so the file never keeps a partial line of a failed
// append; another file that has taken the name meanwhile is left as it is.
// Lines go through a link at the file's name only when it is the user's own.
void appendLines(const QString &hostPath, const QByteArray &lines, Store::CutBack &cutBack)
{
    QByteArray why;
    const int fd = hostio::openThroughOwnLinks(QFile::encodeName(hostPath), O_RDWR | O_CREAT, 0600, &why);
    if (fd < 0 && errno == ELOOP)
        throw LinkRefused(hostPath, why);
    if (fd < 0)
        fileFailure(hostPath, why);
    QFile file;
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fileFailure(file);
    }
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0)
        throw std::runtime_error(std::strerror(errno));
    if (cutBack.length >= 0) {
        const bool sameFile = std::uint64_t(st.st_dev) == cutBack.device && std::uint64_t(st.st_ino) == cutBack.inode;
        if (sameFile && file.size() > cutBack.length && !file.resize(cutBack.length))
            fileFailure(file);
        cutBack = {};
    }
    const qint64 size = file.size();
    QByteArray bytes;
    // A last line left unfinished (a process killed while writing) is ended first.
    if (size > 0) {
        char lastByte = 0;
        if (!file.seek(size - 1) || !file.getChar(&lastByte))
            fileFailure(file);
        if (lastByte != '\n')
            bytes += "\r\n";
    }
    bytes += lines;
    if (!file.seek(size) || file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        if (!file.resize(size))
            cutBack = {size, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
        throw std::runtime_error(error.toStdString());
    }
    file.close();
}

void saveToTextFile(const Module1::Globals &g, const std::vector<jet::BackupRow> &rows, Store::CutBack &cutBack)
{
    const QString path = TextPath();
    if (!winfile::Exists(path)) {
        debugLine(g, QStringLiteral("Save To Database - Creating CSV Database"));
        newTextFile(path);
        debugLine(g, QStringLiteral("Save To Database - Creating CSV Database - Done"));
    }
    debugLine(g, "Save To Database - Date Formatting - " + nowText() + " - " + QString::number(g.PurgeAfter));
    QByteArray lines;
    for (const jet::BackupRow &s : rows) {
        const QString line = stampText(s.DateTime) + ',' + factorText(s.SamplesPerSecond) + ',' +
                             QString::number(s.Down) + ',' + QString::number(s.Up) + ',' + QString::number(s.Ping);
        lines += line.toLocal8Bit() + "\r\n";
    }
    appendLines(winpath::toHost(path), lines, cutBack);
}

void abortLines(const Module1::Globals &g, int number, const QString &description)
{
    debugLine(g, "Database Error - " + QString::number(number) + " - " + description);
    debugLine(g, "-- Aborting Database Clean -- " + QString::number(g.UseCSV));
}

void abortLines(const Module1::Globals &g, const std::exception &e)
{
    if (const auto *jetError = dynamic_cast<const jet::Error *>(&e))
        abortLines(g, jetError->number(), jetError->description());
    else
        abortLines(g, FileAccessError, QString::fromStdString(e.what()));
}

// The program's end stopped the purge; the engine has undone whatever the
// step had deleted, so the log must not read as a purge that was done.
void stoppedLines(const Module1::Globals &g)
{
    debugLine(g, QStringLiteral("Database Cleanup - Stopped as the program ends - Nothing Deleted"));
    debugLine(g, "-- Aborting Database Clean -- " + QString::number(g.UseCSV));
}

void showPanel(const PurgeView &view, bool visible)
{
    if (view.showPleaseWait)
        view.showPleaseWait(visible);
}

QDate cutoffDay(const Module1::Globals &g) { return QDate::currentDate().addDays(-g.PurgeAfter); }

// Entries dated before this go. The purge runs once the window is up, when
// this run may already have stored samples: those stay, also when the
// setting puts the cutoff in the future, as they did when the purge ran first.
QDateTime purgeBefore(const QDate &cutoff, const QDateTime &startedAt)
{
    return std::min(QDateTime(cutoff, QTime(0, 0)), startedAt);
}

// The purge's date as month, day and four-digit year joined by the user's date separator.
QString cutoffText(const QDate &day)
{
    QString separator = QStringLiteral("/");
    for (QChar c : QLocale().dateFormat(QLocale::ShortFormat)) {
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    }
    return QLocale().toString(day, "MM" + separator + "dd" + separator + "yyyy");
}

void offerTextFile(Module1::Globals &g, const PurgeView &view, const std::exception &error)
{
    const int answer = vb::MsgBox(
        QStringLiteral("There is a problem with your MS Jet Database Drives. Would you like to save data to a CSV "
                       "(Comma Separated Values) file instead?"),
        vb::vbCritical + vb::vbYesNo, QStringLiteral("Use CSV Instead of Access Database?"));
    if (answer == vb::vbYes) {
        g.UseCSV = 1;
        if (view.checkCsvOption)
            view.checkCsvOption();
        Settings::Write(Settings::UseCSV, vb::SignedText(g.UseCSV));
        if (!winfile::Exists(TextPath())) {
            try {
                newTextFile(TextPath());
            } catch (const std::exception &) {
                // The first flush creates the file again and reports a failure.
            }
        }
    }
    abortLines(g, error);
}

// A purge of a store that does not exist yet only creates it. True when the
// store was missing (whether or not it could be created).
bool createWhenMissing(const Module1::Globals &g, jet::Engine &engine, const QString &path, const QString &debugText)
{
    if (winfile::Exists(path))
        return false;
    debugLine(g, debugText);
    try {
        NewDatabase(g, engine, path);
    } catch (const std::exception &e) {
        abortLines(g, e);
    }
    return true;
}

void cleanDatabaseFile(Module1::Globals &g, jet::Engine &engine, const PurgeView &view, const QDateTime &startedAt)
{
    const QString path = DatabasePath();
    if (createWhenMissing(g, engine, path, QStringLiteral("Database Cleanup - Creating New Database")))
        return;
    debugLine(g, "Database Cleanup - Date Formatting - " + nowText() + " - " + QString::number(g.PurgeAfter));
    const QDate day = cutoffDay(g);
    QString cutoff = cutoffText(day);
    debugLine(g, "Database Cleanup - Date Formatting - " + cutoff);
    cutoff.replace('.', '/');
    debugLine(g, "Database Cleanup - Date Formatting - " + cutoff);
    // The query as the log shows it; the engine gets the date as a bound value.
    const QString query = "SELECT * FROM Backup WHERE DateTime < #" + cutoff + "#;";
    const QDateTime before = purgeBefore(day, startedAt);

    showPanel(view, true);
    debugLine(g, "Database Cleanup - Database Search - " + query);
    debugLine(g, QStringLiteral("Database Cleanup - Opening Recordset"));
    // The window runs while the engine works (its first turn at once); the
    // step stops when the program is ending. What runs meanwhile never uses
    // this connection: the flush waits for the purge (Store::SaveToDatabase),
    // a read opens its own.
    QElapsedTimer sinceYield;
    const auto yieldToWindow = [&g, &sinceYield] {
        if (!g.AppExiting && (!sinceYield.isValid() || sinceYield.elapsed() >= PurgeYieldMs)) {
            vb::DoEvents();
            sinceYield.start();
        }
        return !g.AppExiting;
    };
    std::unique_ptr<jet::Database> db;
    bool due = false;
    try {
        db = openStore(g, engine, path);
        db->setProgress(yieldToWindow);
        try {
            // A history made by an earlier version gains its index once, here.
            db->addPeriodIndex();
        } catch (const std::exception &e) {
            if (isInterrupted(e))
                throw;
            // Without it (a file that cannot be written, a full disk) reads
            // and purges still work, reading the whole history.
        }
        // Only the debug log asks how many rows are due; the purge asks whether one is.
        if (g.DebugMode) {
            const std::int64_t count = db->countBefore(before);
            debugLine(g, "Database Cleanup - Recordset Count - " + QString::number(count));
            due = count > 0;
        } else {
            due = db->anyBefore(before);
        }
    } catch (const std::exception &e) {
        // A database another program holds locked is purged at a later
        // start, and so is one whose purge the program's end stopped.
        if (isInterrupted(e)) {
            stoppedLines(g);
        } else if (isBusy(e)) {
            abortLines(g, e);
        } else {
            reportRefusedLink(g, refusedLink(e));
            offerTextFile(g, view, e);
        }
        showPanel(view, false);
        return;
    }
    if (due) {
        try {
            db->deleteBefore(before);
        } catch (const std::exception &e) {
            if (isInterrupted(e)) {
                stoppedLines(g);
                showPanel(view, false);
                return;
            }
            // Any other failure after the open ends the deleting (undone as a
            // whole); the purge goes on to its end.
        }
        debugLine(g, QStringLiteral("Database Cleanup - Recordset Update"));
        db.reset();
        debugLine(g, QStringLiteral("Database Cleanup - Clean Database Again"));
    }
    showPanel(view, false);
    debugLine(g, QStringLiteral("Database Cleanup - Clean Database Done"));
}

// The day of a line of the text file, from the stamp before its first ","
// (the date and time in the user's format, or the date alone at midnight);
// an invalid date for a line that cannot be dated.
QDate lineDay(storeformat::StampReader &stamps, const QByteArray &line)
{
    const int comma = line.indexOf(',');
    if (comma < 0)
        return {};
    const QString stamp = QString::fromLocal8Bit(line.left(comma)).trimmed();
    QStringView timeText;
    const std::optional<QDate> date = stamps.date(stamp, timeText);
    if (!date || !stamps.time(timeText))
        return {};
    return *date;
}

// Writes what the purge keeps: the lines kept before the first recent line,
// then the file from that line on, unchanged. The file is replaced only once
// the new content is complete.
void replaceText(const QString &hostPath, QFile &copy, const QByteArray &kept, qint64 restFrom)
{
    hostio::Replacement out(QFile::encodeName(hostPath));
    if (!out.open() || !out.write(kept))
        fileFailure(hostPath, out.why());
    if (restFrom >= 0) {
        if (!copy.seek(restFrom))
            fileFailure(copy);
        while (!copy.atEnd()) {
            const QByteArray block = copy.read(1 << 20);
            if (block.isEmpty() && copy.error() != QFileDevice::NoError)
                fileFailure(copy);
            if (!out.write(block))
                fileFailure(hostPath, out.why());
        }
    }
    if (!out.commit())
        fileFailure(hostPath, out.why());
}

void cleanTextFile(const Module1::Globals &g, jet::Engine &engine, const PurgeView &view, const QDateTime &startedAt)
{
    const QString path = TextPath();
    if (createWhenMissing(g, engine, path, QStringLiteral("Database Cleanup - Creating CSV Database")))
        return;
    debugLine(g, "Database Cleanup - Date Formatting - " + nowText() + " - " + QString::number(g.PurgeAfter));
    // Lines are dated by their day: this run's lines stay with the whole of their day.
    const QDate cutoff = std::min(cutoffDay(g), startedAt.date());
    const QString copyHost = winpath::toHost(storePath(QStringLiteral(".csv2")));
    try {
        // The purge goes where the flush writes: through the user's own link
        // at the name, which stays, and never through another.
        const QString named = winpath::toHost(path);
        const hostio::LinkTarget target = hostio::followOwnLinks(QFile::encodeName(named));
        if (target.outcome != hostio::LinkTarget::Reached)
            throw LinkRefused(named, target.why);
        const QString host = QFile::decodeName(target.path);
        // A FIFO in the file's place would hold the start until something
        // writes to it; only a regular file is purged.
        struct stat st {};
        if (::lstat(QFile::encodeName(host).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            throw std::runtime_error("not a file: " + QFile::encodeName(host).toStdString());
        // The copy takes the place of whatever has its name, a link included.
        QByteArray why;
        if (!hostio::copyFile(QFile::encodeName(host), QFile::encodeName(copyHost), &why))
            fileFailure(copyHost, why);
        const int copyFd = hostio::openRegular(QFile::encodeName(copyHost), O_RDONLY | O_NOFOLLOW, 0, &why);
        if (copyFd < 0)
            fileFailure(copyHost, why);
        QFile copy;
        if (!copy.open(copyFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(copyFd);
            fileFailure(copy);
        }
        storeformat::StampReader stamps{QLocale()};
        QByteArray kept;
        qint64 restFrom = -1;
        bool dropped = false;
        while (!copy.atEnd()) {
            const qint64 at = copy.pos();
            const QByteArray line = copy.readLine();
            if (line.isEmpty() && copy.error() != QFileDevice::NoError)
                fileFailure(copy);
            if (line.startsWith('#')) {
                kept += line;
                continue;
            }
            const QDate date = lineDay(stamps, line);
            if (!date.isValid()) {
                kept += line;
            } else if (date < cutoff) {
                dropped = true;
            } else {
                restFrom = at;
                break;
            }
        }
        if (dropped)
            replaceText(host, copy, kept, restFrom);
    } catch (const std::exception &e) {
        reportRefusedLink(g, refusedLink(e));
        abortLines(g, e);
    }
    QFile::remove(copyHost);
    showPanel(view, false);
    debugLine(g, QStringLiteral("Database Cleanup - Clean Database Done"));
}

} // namespace

QString DatabasePath() { return storePath(QStringLiteral(".mdb")); }
QString TextPath() { return storePath(QStringLiteral(".csv")); }

void NewDatabase(const Module1::Globals &g, jet::Engine &engine, const QString &NewDBNameLocation)
{
    if (g.UseCSV == 0)
        engine.createDatabase(NewDBNameLocation);
    else
        newTextFile(NewDBNameLocation);
}

void Store::SaveToDatabase(std::int32_t &SampleCount)
{
    for (int n : bufferedColumns(g_, SampleCount))
        pending_.push_back(sampleAt(g_, n));
    SampleCount = 0;
    if (pending_.size() > MaxPendingSamples)
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pending_.size() - MaxPendingSamples));
    if (saving_)
        return;
    // The purge holds the store while it lets the window run: the samples
    // are written as soon as it is done.
    if (purging_) {
        flushAfterPurge_ = true;
        return;
    }
    writePending();
}

void Store::writePending()
{
    saving_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{saving_};

    const std::vector<jet::BackupRow> rows(pending_.begin(), pending_.end());
    int failedRow = 0;
    QString refusal;
    try {
        if (g_.UseCSV != 0)
            saveToTextFile(g_, rows, cutBack_);
        else
            saveToDatabaseFile(g_, engine_, rows);
        // Samples a message box let in while this write ran stay for the next flush.
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(rows.size()));
        outage_ = false;
        return;
    } catch (const jet::Error &e) {
        if (isBusy(e))
            return;
        failedRow = e.row() >= 0 && e.row() < static_cast<int>(rows.size()) ? e.row() + 1 : 0;
        refusal = refusedLink(e);
    } catch (const std::exception &e) {
        refusal = refusedLink(e);
    }
    if (outage_)
        return;
    outage_ = true;
    reportRefusedLink(g_, refusal);
    showSaveError(rows, failedRow);
}

void Store::CleanDatabase(const PurgeView &view)
{
    {
        purging_ = true;
        struct Done {
            bool &flag;
            ~Done() { flag = false; }
        } done{purging_};
        if (g_.UseCSV == 0)
            cleanDatabaseFile(g_, engine_, view, startedAt_);
        else
            cleanTextFile(g_, engine_, view, startedAt_);
    }
    if (std::exchange(flushAfterPurge_, false) && !saving_)
        writePending();
}

} // namespace HistoryStore
