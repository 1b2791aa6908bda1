#include "monitor/core/HistoryStore.h"

#include "monitor/core/Module1.h"
#include "monitor/core/StoreFormat.h"
#include "common/FullRegistry.h"
#include "common/Misc.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/jet/JetError.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <stdexcept>
#include <vector>

namespace HistoryStore {

namespace {

const QString TextHeader = QStringLiteral("#Date and Time, Sample Multiplier, Download, Upload, Ping");
// File I/O failures are reported under the runtime's "Path/File access error".
constexpr int FileAccessError = 75;
// Rows deleted per step of the purge; the window repaints between steps.
constexpr std::int64_t PurgeStep = 10000;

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

using storeformat::dateText;
using storeformat::factorText;
using storeformat::longTimeFormat;
using storeformat::shortDateFormat;
using storeformat::stampText;
using storeformat::timeText;

QString nowText()
{
    const QDateTime now = QDateTime::currentDateTime();
    return dateText(now.date()) + "  " + timeText(now.time());
}

// One buffered sample; column 0 (never a sample) stands in when there is none.
struct Sample {
    QDateTime stamp;
    float factor = 0;
    std::int32_t down = 0;
    std::int32_t up = 0;
    std::int32_t ping = 0;
};

Sample sampleAt(const Module1::Globals &g, int n)
{
    Sample s;
    if (n < 0 || n >= static_cast<int>(g.SaveDateArray.size()) || n >= static_cast<int>(g.SavePerSecondArray.size()) ||
        n > g.SaveArray.lastColumn() || g.SaveArray.lastRow() < 3)
        return s;
    s.stamp = g.SaveDateArray[n];
    s.factor = g.SavePerSecondArray[n];
    s.down = g.SaveArray.at(1, n);
    s.up = g.SaveArray.at(2, n);
    s.ping = g.SaveArray.at(3, n);
    return s;
}

// The columns 1..SampleCount that hold samples: a count beyond the buffers
// (the tick increments it before it stores into the column) stops at their
// end, and a column emptied by a settings load has no time stamp.
std::vector<int> bufferedColumns(const Module1::Globals &g, std::int32_t SampleCount)
{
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

void showSaveError(const Module1::Globals &g, int position)
{
    const Sample s = sampleAt(g, position > 0 ? position : 0);
    const QString sep = QStringLiteral(" -- ");
    vb::MsgBox("There was an error saving your data - " + (position > 0 ? QString::number(position) : QString()) + sep +
               stampText(s.stamp) + sep + factorText(s.factor) + sep + QString::number(s.down) + sep +
               QString::number(s.up) + sep + QString::number(s.ping));
}

void saveToDatabaseFile(const Module1::Globals &g, std::int32_t &SampleCount)
{
    const std::vector<int> columns = bufferedColumns(g, SampleCount);
    std::vector<jet::BackupRow> rows;
    rows.reserve(columns.size());
    for (int n : columns) {
        const Sample s = sampleAt(g, n);
        jet::BackupRow row;
        row.DateTime = s.stamp;
        row.SamplesPerSecond = s.factor;
        row.Down = s.down;
        row.Up = s.up;
        row.Ping = s.ping;
        rows.push_back(row);
    }
    try {
        const QString path = DatabasePath();
        if (!winfile::Exists(path))
            NewDatabase(g, path);
        jet::Engine::instance().openDatabase(path)->appendRows(rows);
        SampleCount = 0;
    } catch (const jet::Error &e) {
        showSaveError(g, e.row() >= 0 && e.row() < static_cast<int>(columns.size()) ? columns[e.row()] : 0);
    } catch (const std::exception &) {
        showSaveError(g, 0);
    }
}

// Appends the lines as one write; on failure the file is cut back to its
// former length so that a retry does not repeat lines.
void appendLines(const QString &hostPath, const QByteArray &lines)
{
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadWrite))
        fileFailure(file);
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
    if (!file.seek(size) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.resize(size);
        throw std::runtime_error(error.toStdString());
    }
    file.close();
}

void saveToTextFile(const Module1::Globals &g, std::int32_t &SampleCount)
{
    const std::vector<int> columns = bufferedColumns(g, SampleCount);
    try {
        const QString path = TextPath();
        if (!winfile::Exists(path)) {
            debugLine(g, QStringLiteral("Save To Database - Creating CSV Database"));
            NewDatabase(g, path);
            debugLine(g, QStringLiteral("Save To Database - Creating CSV Database - Done"));
        }
        debugLine(g, "Save To Database - Date Formatting - " + nowText() + " - " +
                  QString::number(g.PurgeAfter));
        QByteArray lines;
        for (int n : columns) {
            const Sample s = sampleAt(g, n);
            const QString line = stampText(s.stamp) + ',' + factorText(s.factor) + ',' + QString::number(s.down) + ',' +
                                 QString::number(s.up) + ',' + QString::number(s.ping);
            lines += line.toLocal8Bit() + "\r\n";
        }
        appendLines(winpath::toHost(path), lines);
        SampleCount = 0;
    } catch (const std::exception &) {
        showSaveError(g, 0);
    }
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

void showPanel(const PurgeView &view, bool visible)
{
    if (view.showPleaseWait)
        view.showPleaseWait(visible);
}

QDate cutoffDay(const Module1::Globals &g) { return QDate::currentDate().addDays(-g.PurgeAfter); }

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
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), QStringLiteral("UseCSV"), vb::SignedText(g.UseCSV));
        if (!winfile::Exists(TextPath())) {
            try {
                NewDatabase(g, TextPath());
            } catch (const std::exception &) {
                // The first flush creates the file again and reports a failure.
            }
        }
    }
    abortLines(g, error);
}

// A purge of a store that does not exist yet only creates it. True when the
// store was missing (whether or not it could be created).
bool createWhenMissing(const Module1::Globals &g, const QString &path, const QString &debugText)
{
    if (winfile::Exists(path))
        return false;
    debugLine(g, debugText);
    try {
        NewDatabase(g, path);
    } catch (const std::exception &e) {
        abortLines(g, e);
    }
    return true;
}

void cleanDatabaseFile(Module1::Globals &g, const PurgeView &view)
{
    const QString path = DatabasePath();
    if (createWhenMissing(g, path, QStringLiteral("Database Cleanup - Creating New Database")))
        return;
    debugLine(g, "Database Cleanup - Date Formatting - " + nowText() + " - " + QString::number(g.PurgeAfter));
    const QDate day = cutoffDay(g);
    QString cutoff = cutoffText(day);
    debugLine(g, "Database Cleanup - Date Formatting - " + cutoff);
    cutoff.replace('.', '/');
    debugLine(g, "Database Cleanup - Date Formatting - " + cutoff);
    // The query as the log shows it; the engine gets the date as a bound value.
    const QString query = "SELECT * FROM Backup WHERE DateTime < #" + cutoff + "#;";
    const QDateTime before(day, QTime(0, 0));

    showPanel(view, true);
    debugLine(g, "Database Cleanup - Database Search - " + query);
    debugLine(g, QStringLiteral("Database Cleanup - Opening Recordset"));
    std::unique_ptr<jet::Database> db;
    std::int64_t count = 0;
    try {
        db = jet::Engine::instance().openDatabase(path);
        count = db->countBefore(before);
    } catch (const std::exception &e) {
        offerTextFile(g, view, e);
        showPanel(view, false);
        return;
    }
    debugLine(g, "Database Cleanup - Recordset Count - " + QString::number(count));
    if (count > 0) {
        try {
            while (db->deleteBefore(before, PurgeStep) == PurgeStep)
                vb::DoEvents();
        } catch (const std::exception &) {
            // A failure after the open ends the deleting; the purge goes on to its end.
        }
        debugLine(g, QStringLiteral("Database Cleanup - Recordset Update"));
        db.reset();
        debugLine(g, QStringLiteral("Database Cleanup - Clean Database Again"));
    }
    showPanel(view, false);
    debugLine(g, QStringLiteral("Database Cleanup - Clean Database Done"));
}

// Dates the lines of the text file by the text before their first ",", in
// the user's format; consecutive lines of one day are recognised by their
// date text without parsing them again.
class LineDater final {
public:
    QDate dateOf(const QByteArray &line)
    {
        const int comma = line.indexOf(',');
        if (comma < 0)
            return {};
        const QString stamp = QString::fromLocal8Bit(line.left(comma)).trimmed();
        if (!lastText_.isEmpty() && stamp.startsWith(lastText_) &&
            (stamp.size() == lastText_.size() || stamp[lastText_.size()] == ' '))
            return lastDate_;
        QDate date = locale_.toDateTime(stamp, dateFormat_ + ' ' + timeFormat_).date();
        if (!date.isValid())
            date = locale_.toDate(stamp, dateFormat_);
        if (date.isValid()) {
            lastDate_ = date;
            lastText_ = locale_.toString(date, dateFormat_);
        }
        return date;
    }

private:
    QLocale locale_;
    QString dateFormat_ = shortDateFormat();
    QString timeFormat_ = longTimeFormat();
    QString lastText_;
    QDate lastDate_;
};

// Writes what the purge keeps: the lines kept before the first recent line,
// then the file from that line on, unchanged. The file is replaced only once
// the new content is complete.
void replaceText(const QString &hostPath, QFile &copy, const QByteArray &kept, qint64 restFrom)
{
    QSaveFile out(hostPath);
    if (!out.open(QIODevice::WriteOnly))
        fileFailure(out);
    if (out.write(kept) != kept.size())
        fileFailure(out);
    if (restFrom >= 0) {
        if (!copy.seek(restFrom))
            fileFailure(copy);
        while (!copy.atEnd()) {
            const QByteArray block = copy.read(1 << 20);
            if (block.isEmpty() && copy.error() != QFileDevice::NoError)
                fileFailure(copy);
            if (out.write(block) != block.size())
                fileFailure(out);
        }
    }
    if (!out.commit())
        fileFailure(out);
}

void cleanTextFile(const Module1::Globals &g, const PurgeView &view)
{
    const QString path = TextPath();
    if (createWhenMissing(g, path, QStringLiteral("Database Cleanup - Creating CSV Database")))
        return;
    debugLine(g, "Database Cleanup - Date Formatting - " + nowText() + " - " + QString::number(g.PurgeAfter));
    const QDate cutoff = cutoffDay(g);
    const QString host = winpath::toHost(path);
    const QString copyHost = winpath::toHost(storePath(QStringLiteral(".csv2")));
    try {
        QFile::remove(copyHost);
        QFile original(host);
        if (!original.copy(copyHost))
            fileFailure(original);
        QFile copy(copyHost);
        if (!copy.open(QIODevice::ReadOnly))
            fileFailure(copy);
        LineDater dater;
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
            const QDate date = dater.dateOf(line);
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
        abortLines(g, e);
    }
    QFile::remove(copyHost);
    showPanel(view, false);
    debugLine(g, QStringLiteral("Database Cleanup - Clean Database Done"));
}

} // namespace

QString DatabasePath() { return storePath(QStringLiteral(".mdb")); }
QString TextPath() { return storePath(QStringLiteral(".csv")); }

void NewDatabase(const Module1::Globals &g, const QString &NewDBNameLocation)
{
    if (g.UseCSV == 0) {
        jet::Engine::instance().createDatabase(NewDBNameLocation);
        return;
    }
    QFile file(winpath::toHost(NewDBNameLocation));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fileFailure(file);
    const QByteArray header = TextHeader.toLocal8Bit() + "\r\n";
    if (file.write(header) != header.size() || !file.flush())
        fileFailure(file);
    file.close();
}

void Store::SaveToDatabase(std::int32_t &SampleCount)
{
    if (saving_)
        return;
    saving_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{saving_};
    if (g_.UseCSV != 0)
        saveToTextFile(g_, SampleCount);
    else
        saveToDatabaseFile(g_, SampleCount);
}

void Store::CleanDatabase(const PurgeView &view)
{
    if (g_.UseCSV == 0)
        cleanDatabaseFile(g_, view);
    else
        cleanTextFile(g_, view);
}

} // namespace HistoryStore
