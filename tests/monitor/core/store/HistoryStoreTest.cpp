/*
 * Tests for HistoryStore::Store. Its flush (SaveToDatabase) takes the 1-based sample buffers in
 * Module1::Globals and writes them to the SQLite database or to the text file, as g.UseCSV
 * chooses. Its purge (CleanDatabase) deletes samples from before the cutoff day derived from
 * g.PurgeAfter. When a flush fails, its samples wait in the store's queue and go out with the next
 * flush that succeeds. One message box is shown per outage, and the queue drops its oldest samples
 * once it is full. Further tests cover the purge running the event loop while it works and
 * stopping when g.AppExiting is set. They also cover links placed at the store's names, full
 * disks, file size limits and processes killed mid-write. The fixture places both stores in a
 * folder under the temporary directory, named after the host executable, with United States
 * English as the default locale.
 */
#include "monitor/core/HistoryStore.h"
#include "common/FullRegistry.h"
#include "common/Misc.h"
#include "monitor/core/Module1.h"
#include "monitor/core/SavedPeriod.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/jet/JetError.h"
#include "platform/jet/engine_sqlite.h"
#include "platform/jet/engine_unavailable.h"
#include "platform/runtime/App.h"
#include "tests/support/CurrentEngine.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// First sample time used by fill(); sample n is stamped 2(n - 1) seconds later.
const QDateTime Stamp(QDate(2026, 12, 15), QTime(14, 5, 0));

// A missing file reads as an empty array, so tests compare missing and empty files the same way.
QByteArray readAll(const QString &host)
{
    QFile f(host);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs one SQL statement on a database file directly and returns the first
// column of each row as text.
QStringList rawQuery(const QString &host, const QByteArray &sql)
{
    QStringList values;
    sqlite3 *db = nullptr;
    // sqlite3_open may allocate a handle even when it fails, so the handle is closed on this path
    // as well.
    if (sqlite3_open(QFile::encodeName(host).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << host.toStdString();
        return values;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        // Statements that return no rows, such as CREATE or INSERT, leave the list empty. Anything
        // that ends other than in SQLITE_DONE is reported as a failure.
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            values << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}

// Runs work in a child process, which a hang ends after a bound no working
// call comes near; true when work returned true.
bool returnsInChild(const std::function<bool()> &work)
{
    // A failed fork counts as a hang, so the caller's expectation fails.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    // In the child, alarm(20) lets SIGALRM's default action kill a hung child, which makes
    // WIFEXITED false. _exit skips the atexit handlers and the test framework's teardown.
    if (child == 0) {
        ::alarm(20);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // True only for a normal exit with status 0, that is, when work returned true within the
    // bound.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class HistoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path includes a space; DatabasePath() and TextPath() derive from the executable set
        // on the next line.
        programDir = testsupport::tempDir() + "/Program Files/Vantrel";
        QDir().mkpath(programDir);
        vb::App::setHostExecutable(programDir + "/Vantrel");
        // Stamps written by the store are compared in the M/d/yyyy h:mm:ss AP form, which needs
        // this default locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The cutoff is midnight 30 days before today unless a test changes it.
        g.PurgeAfter = 30;
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        // Clears any engine a test installed, so the next test does not inherit an unavailable or
        // wrapping engine.
        jet::Engine::setInstance(nullptr);
    }

    QString mdb() const { return programDir + "/Vantrel.mdb"; }
    QString csv() const { return programDir + "/Vantrel.csv"; }

    // Buffers of `columns` columns after column 0; sample n is taken 2 s after sample n - 1.
    void fill(int columns, int samples, std::int32_t firstDown = 120)
    {
        // Four rows because rows 1, 2 and 3 hold Down, Up and Ping. Column 0 is unused, so there
        // are columns + 1 of them, and columns past samples stay unset. For example, fill(500, 3)
        // gives Down 120, 121 and 122 at 2:05:00, 2:05:02 and 2:05:04 PM.
        g.SaveArray.redim(4, columns + 1, false);
        g.SaveDateArray.assign(columns + 1, QDateTime());
        g.SavePerSecondArray.assign(columns + 1, 0.0f);
        for (int n = 1; n <= samples; ++n) {
            g.SaveDateArray[n] = Stamp.addSecs(2 * (n - 1));
            g.SavePerSecondArray[n] = 0.5f;
            g.SaveArray.at(1, n) = firstDown + n - 1;
            g.SaveArray.at(2, n) = 15;
            g.SaveArray.at(3, n) = 0;
        }
    }

    // Reads every row through the current engine instance, with bounds far outside any stamp the
    // tests write.
    std::vector<jet::BackupRow> rows() const
    {
        return jet::Engine::instance()
            .openDatabase(winpath::fromHost(mdb()))
            ->selectPeriod(QDateTime(QDate(1999, 1, 1), QTime(0, 0)), QDateTime(QDate(2999, 1, 1), QTime(0, 0)));
    }

    // Splitting on LF keeps each line's CR, and a file that ends in CR LF gives an empty last
    // element.
    QList<QByteArray> csvLines() const { return readAll(csv()).split('\n'); }

    QString programDir;
    Module1::Globals g;
    testsupport::CurrentEngine engine;
    // Declared after g and engine so that both exist when the store is constructed.
    HistoryStore::Store store{g, engine};
};

// ---- Creating and filling the stores ----

TEST_F(HistoryStoreTest, StorePathsLieInTheProgramFolderNamedAfterTheExecutable)
{
    // The store returns Windows-form paths; mapped back to the host, they name the files in the
    // program folder.
    EXPECT_EQ(winpath::toHost(HistoryStore::DatabasePath()), mdb());
    EXPECT_EQ(winpath::toHost(HistoryStore::TextPath()), csv());
}

// The first flush both creates the database and stores the three samples; IDs start at 1.
TEST_F(HistoryStoreTest, AMissingDatabaseIsCreatedAndReceivesTheBufferInTheSameCall)
{
    fill(500, 3);
    std::int32_t count = 3;
    store.SaveToDatabase(count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].ID, 1);
    EXPECT_EQ(stored[0].DateTime, Stamp);
    EXPECT_EQ(stored[0].SamplesPerSecond, 0.5f);
    EXPECT_EQ(stored[0].Down, 120);
    EXPECT_EQ(stored[0].Up, 15);
    EXPECT_EQ(stored[0].Ping, 0);
    EXPECT_EQ(stored[2].Down, 122);
    // The flush reads the buffer without clearing it; only the count says how many columns are
    // due.
    EXPECT_EQ(g.SaveArray.at(1, 3), 122) << "a flush leaves the buffer's columns as they are";

    // A second flush appends after the first: Down 900 and 901 receive IDs 4 and 5.
    fill(500, 2, 900);
    count = 2;
    store.SaveToDatabase(count);
    const auto all = rows();
    ASSERT_EQ(all.size(), 5u);
    const auto last =
        std::max_element(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.ID < b.ID; });
    EXPECT_EQ(last->ID, 5);
    EXPECT_EQ(last->Down, 901);
}

// A count of zero, with either setting, still creates the store: an empty database and a text file
// holding only the header.
TEST_F(HistoryStoreTest, AnEmptyBufferOnlyCreatesTheStore)
{
    fill(10, 0);
    for (int useCsv : {0, 1}) {
        g.UseCSV = static_cast<std::int16_t>(useCsv);
        std::int32_t count = 0;
        store.SaveToDatabase(count);
        EXPECT_EQ(count, 0);
    }
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(readAll(csv()), "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n");
}

// The count of 5 exceeds the four buffer columns, and only those four become rows.
TEST_F(HistoryStoreTest, ACountBeyondTheBufferWritesTheColumnsThatExist)
{
    fill(4, 4);
    std::int32_t count = 5;
    store.SaveToDatabase(count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rows().size(), 4u);
}

// A midnight stamp is written as the date alone, and the float is printed with its seven digits,
// 0.4997501.
TEST_F(HistoryStoreTest, TheTextFileGetsItsHeaderAndOneLinePerSampleInTheUsersFormat)
{
    g.UseCSV = 1;
    fill(500, 2);
    g.SaveDateArray[2] = QDateTime(QDate(2026, 12, 16), QTime(0, 0));
    g.SavePerSecondArray[2] = 0.4997501f;
    g.SaveArray.at(2, 2) = -7;
    std::int32_t count = 2;
    store.SaveToDatabase(count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(readAll(csv()), "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n"
                              "12/15/2026 2:05:00 PM,0.5,120,15,0\r\n"
                              "12/16/2026,0.4997501,121,-7,0\r\n");

    // Under German the factor 0.5 becomes 0,5, which splits it into two fields; the line lands at
    // index 3, after the header and the two earlier lines.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    fill(500, 1);
    count = 1;
    store.SaveToDatabase(count);
    EXPECT_EQ(csvLines().at(3), "15.12.2026 14:05:00,0,5,120,15,0\r") << "existing lines stay, the new one is appended";
    // With UseCSV set, no database file is made at all.
    EXPECT_FALSE(QFileInfo::exists(mdb()));
}

TEST_F(HistoryStoreTest, AnUnfinishedLastLineIsEndedBeforeNewLinesAreAppended)
{
    g.UseCSV = 1;
    // The file ends in the middle of a line, as a killed writer leaves it.
    testsupport::writeFile(csv(), "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n12/15/2026 2:0");
    fill(5, 1);
    std::int32_t count = 1;
    store.SaveToDatabase(count);
    // The fragment gets its CR LF first, so the new sample starts a line of its own instead of
    // joining it.
    EXPECT_EQ(csvLines().mid(1, 2), (QList<QByteArray>{"12/15/2026 2:0\r", "12/15/2026 2:05:00 PM,0.5,120,15,0\r"}));
}

// Values 1 and 2 of UseCSV both produce a text file; 0 produces a database even under a .csv name.
TEST_F(HistoryStoreTest, NewDatabaseCreatesTheKindTheSettingChoosesWhateverTheExtension)
{
    g.UseCSV = 1;
    store.NewDatabase(winpath::fromHost(programDir + "/a.mdb"));
    EXPECT_EQ(readAll(programDir + "/a.mdb"), "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n");
    g.UseCSV = 2;
    store.NewDatabase(winpath::fromHost(programDir + "/b.csv"));
    EXPECT_TRUE(readAll(programDir + "/b.csv").startsWith("#Date and Time"));

    g.UseCSV = 0;
    store.NewDatabase(winpath::fromHost(programDir + "/c.csv"));
    EXPECT_EQ(jet::Engine::instance().openDatabase(winpath::fromHost(programDir + "/c.csv"))->count(), 0);
    // Creating a database again over an existing one throws jet::Error rather than overwriting it.
    EXPECT_THROW(store.NewDatabase(winpath::fromHost(programDir + "/c.csv")), jet::Error);
}

// ---- Failed flushes keep their samples ----

struct FailureCase {
    // Used both as the readable test name and to pick the store and the way it fails.
    const char *name;
    int useCsv;
    bool engineMissing;
};

class FailedFlush : public HistoryStoreTest, public ::testing::WithParamInterface<FailureCase> {};

// Each case blocks the store in its own way: a folder where the text file belongs, a non-database
// file at the database's name, or an engine that cannot open anything.
TEST_P(FailedFlush, ShowsOneMessageKeepsTheSamplesAndWritesThemAtTheNextFlush)
{
    const FailureCase &c = GetParam();
    g.UseCSV = static_cast<std::int16_t>(c.useCsv);
    const QString file = c.useCsv ? csv() : mdb();
    if (c.engineMissing)
        jet::Engine::setInstance(std::make_shared<jet::UnavailableEngine>());
    else if (c.useCsv)
        QDir().mkpath(file + "/in the way"); // a folder where the file should be
    else
        testsupport::writeFile(file, QByteArray(8192, 'x')); // not a database

    // 500 samples with Down 120 to 619, two seconds apart.
    fill(500, 500);
    std::int32_t count = 500;
    store.SaveToDatabase(count);
    EXPECT_EQ(count, 0) << "the samples wait in the store, the buffer is free for the next ones";
    EXPECT_EQ(store.PendingCount(), 500u);
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    const vb::MessageBoxRequest box = testsupport::messageBoxes().shown().at(0);
    // A failure that no single row caused fills the message's fields with blanks and zeros; a
    // refused row names its own values in the same places.
    EXPECT_EQ(box.prompt, "There was an error saving your data -  --  -- 0 -- 0 -- 0 -- 0");
    EXPECT_EQ(box.buttons, vb::vbOKOnly);
    EXPECT_EQ(box.title, vb::App::Title());

    // The outage goes on over further flushes: their samples wait too, with no new message.
    for (int round = 1; round <= 3; ++round) {
        fill(500, 2, 1000 * round);
        count = 2;
        store.SaveToDatabase(count);
        EXPECT_EQ(count, 0);
    }
    // 500 + 3 × 2 samples wait in the queue.
    EXPECT_EQ(store.PendingCount(), 506u);
    EXPECT_EQ(testsupport::messageBoxes().shown().size(), 1);

    // The outage ends: the default engine returns and the blocking folder or file is removed. The
    // flush below, with count still 0 from the loop, writes only the queued samples.
    jet::Engine::setInstance(nullptr);
    QDir(file).removeRecursively();
    QFile::remove(file);
    store.SaveToDatabase(count);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(store.HasPending());
    EXPECT_EQ(testsupport::messageBoxes().shown().size(), 1);
    std::vector<std::int32_t> downs;
    if (c.useCsv) {
        const QList<QByteArray> lines = csvLines();
        // The header, 506 sample lines and the empty element after the final CR LF.
        EXPECT_EQ(lines.size(), 508); // header, 506 lines, nothing after the last CR LF
        // Sample 500 is stamped 998 s after 2:05:00 PM, that is 2:21:38 PM, with Down 619.
        EXPECT_EQ(lines.at(500), "12/15/2026 2:21:38 PM,0.5,619,15,0\r");
        for (int i = 1; i < lines.size() - 1; ++i)
            downs.push_back(lines[i].split(',').at(2).toInt());
    } else {
        // In the order of writing, whatever their time stamps.
        std::vector<jet::BackupRow> stored = rows();
        // Sorting by ID recovers the order of writing, since the stamps repeat.
        std::sort(stored.begin(), stored.end(), [](const auto &a, const auto &b) { return a.ID < b.ID; });
        for (const jet::BackupRow &r : stored)
            downs.push_back(r.Down);
    }
    ASSERT_EQ(downs.size(), 506u);
    EXPECT_EQ(downs[0], 120);
    EXPECT_EQ(downs[499], 619);
    EXPECT_EQ(std::vector<std::int32_t>(downs.begin() + 500, downs.end()),
              (std::vector<std::int32_t>{1000, 1001, 2000, 2001, 3000, 3001}))
        << "written in the order they were taken";

    // A later outage is a new one, with a message of its own.
    jet::Engine::setInstance(std::make_shared<jet::UnavailableEngine>());
    // A new failure after a successful flush counts as a new outage and shows a second box.
    g.UseCSV = 0;
    fill(10, 1);
    count = 1;
    store.SaveToDatabase(count);
    EXPECT_EQ(testsupport::messageBoxes().shown().size(), 2);
}

// Each parameter is named after its case, so the test names tell which store failed and how.
INSTANTIATE_TEST_SUITE_P(Store, FailedFlush,
                         ::testing::Values(FailureCase{"CorruptDatabase", 0, false},
                                           FailureCase{"EngineMissing", 0, true},
                                           FailureCase{"TextFileBlocked", 1, false}),
                         [](const ::testing::TestParamInfo<FailureCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(HistoryStoreTest, ARowTheDatabaseRefusesIsNamedWithItsValuesAndNothingIsStored)
{
    fill(10, 3);
    // A count of zero only creates the database, so the trigger below has a table to attach to.
    std::int32_t count = 0;
    store.SaveToDatabase(count); // creates the file
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(mdb()).constData(), &db), SQLITE_OK);
    // The trigger aborts the insert of the second sample (Down 121); the two around it are valid.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON Backup WHEN NEW.Down = 121 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    count = 3;
    store.SaveToDatabase(count);
    EXPECT_EQ(count, 0);
    // Nothing reaches the table, not even the row before the refused one: the batch is written
    // whole or not at all.
    EXPECT_EQ(store.PendingCount(), 3u) << "the refused write keeps every sample for the next flush";
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    // The message names the refused sample's place in the batch and each of its values, formatted
    // in the current locale.
    EXPECT_EQ(testsupport::messageBoxes().shown().at(0).prompt,
              "There was an error saving your data - 2 -- 12/15/2026 2:05:02 PM -- 0.5 -- 121 -- 15 -- 0");
    EXPECT_TRUE(rows().empty());
}

// A message box that runs a flush of its own while it is open, as a timer tick would.
class ReenteringBoxes final : public vb::MessageBoxService {
public:
    // Keeps a reference to the store, which must outlive these boxes.
    explicit ReenteringBoxes(HistoryStore::Store &store) : store(store) {}
    // Counts how many boxes are shown and runs a nested flush of two samples inside the box,
    // recording the count it returns.
    int show(const vb::MessageBoxRequest &) override
    {
        ++shown;
        std::int32_t nested = 2;
        store.SaveToDatabase(nested);
        nestedCount = nested;
        return vb::vbOK;
    }
    HistoryStore::Store &store;
    int shown = 0;
    std::int32_t nestedCount = -1;
};

TEST_F(HistoryStoreTest, AFlushStartedWhileTheFailureMessageIsOpenDoesNothing)
{
    auto boxes = std::make_shared<ReenteringBoxes>(store);
    auto previous = vb::MessageBoxService::setInstance(boxes);
    // A non-database file at the database's name makes the first flush fail and open the box.
    testsupport::writeFile(mdb(), QByteArray(8192, 'x'));
    fill(10, 2);
    std::int32_t count = 2;
    store.SaveToDatabase(count);
    // The previous service is restored before the checks, so a failing expectation does not leave
    // this one installed.
    vb::MessageBoxService::setInstance(previous);
    EXPECT_EQ(boxes->shown, 1);
    EXPECT_EQ(boxes->nestedCount, 0) << "the nested flush takes its samples without writing";
    EXPECT_EQ(count, 0);
    // The outer flush's 2 samples and the nested flush's 2 all wait in the queue.
    EXPECT_EQ(store.PendingCount(), 4u);

    QFile::remove(mdb());
    store.SaveToDatabase(count);
    EXPECT_EQ(rows().size(), 4u);
}

// ---- A failed append and what takes the file's place ----

TEST_F(HistoryStoreTest, ACutBackThatFailedIsNotAppliedToTheFileThatHasTheNameLater)
{
    // 55 samples are flushed to a text file, giving 56 line ends with the header.
    g.UseCSV = 1;
    fill(55, 55);
    std::int32_t count = 55;
    store.SaveToDatabase(count);
    const QByteArray history = readAll(csv());
    ASSERT_EQ(history.count('\n'), 56);

    // For one flush a FIFO stands at the file's name: the append fails, and so
    // does cutting the FIFO back to its former length.
    ASSERT_TRUE(QFile::rename(csv(), csv() + ".real"));
    // A FIFO at the name can be opened but neither written nor truncated in the way a regular file
    // can.
    ASSERT_EQ(::mkfifo(QFile::encodeName(csv()).constData(), 0600), 0);
    fill(3, 3, 500);
    count = 3;
    store.SaveToDatabase(count);
    EXPECT_EQ(store.PendingCount(), 3u);
    EXPECT_EQ(testsupport::messageBoxes().shown().size(), 1);

    // The real file is back: the next flush appends to it and cuts nothing.
    ASSERT_TRUE(QFile::remove(csv()));
    ASSERT_TRUE(QFile::rename(csv() + ".real", csv()));
    fill(2, 2, 600);
    count = 2;
    store.SaveToDatabase(count);
    EXPECT_FALSE(store.HasPending());
    const QByteArray after = readAll(csv());
    // If the store applied its remembered length to this file, the history would lose lines here.
    ASSERT_TRUE(after.startsWith(history)) << "every line stays; the file has " << after.count('\n') << " lines";
    QList<int> added;
    for (const QByteArray &l : after.mid(history.size()).split('\n'))
        if (!l.isEmpty())
            added << l.split(',').at(2).toInt();
    EXPECT_EQ(added, (QList<int>{500, 501, 502, 600, 601}));
}

// A limit on the size of the files this process writes (RLIMIT_FSIZE): a
// write that would pass it stops there and fails with EFBIG, for root too.
class FileSizeLimit final {
public:
    // Reads the current limit first, so only the soft limit changes and the destructor can restore
    // the previous one.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
        // test process.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        // Recorded so the test can assert that the limit really took effect.
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores both the limit and the earlier handler when the scope ends.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // Copying is deleted so that the restore happens only once.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool set() const { return set_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

TEST_F(HistoryStoreTest, AnAppendCutShortByTheFileSizeLimitLeavesNoPartOfItsLines)
{
    g.UseCSV = 1;
    int next = 0;
    // next carries on from flush to flush, so Down numbers the samples 0, 1, 2 and so on across
    // all the flushes.
    const auto flush = [&](int samples) {
        fill(samples, samples, next);
        next += samples;
        std::int32_t count = samples;
        store.SaveToDatabase(count);
    };
    flush(5);
    const QByteArray before = readAll(csv());
    bool limited = false;
    {
        // Room for two or three more lines: the next appends are cut off in the middle.
        const FileSizeLimit limit(rlim_t(before.size() + 100));
        // The limit holds only inside this block; the flushes after it write normally.
        limited = limit.set();
        flush(40);
        flush(41);
    }
    ASSERT_TRUE(limited);
    // Both appends fail partway, and the file must still equal its bytes from before them.
    EXPECT_EQ(readAll(csv()), before) << "a failed append leaves the file as it was";
    // The 40 + 41 samples of the two failed flushes wait in the queue.
    EXPECT_EQ(store.PendingCount(), 81u);
    EXPECT_EQ(testsupport::messageBoxes().shown().size(), 1) << "one message for the outage";

    // Once the limit is lifted, this flush writes the 81 queued samples and its own 3.
    flush(3);
    EXPECT_FALSE(store.HasPending());
    QList<QByteArray> lines = csvLines();
    ASSERT_EQ(lines.takeLast(), "") << "the file ends with a whole line";
    // The header plus one line for each of the 5 + 40 + 41 + 3 samples.
    ASSERT_EQ(lines.size(), 1 + next);
    for (int n = 0; n < next; ++n) {
        const QList<QByteArray> fields = lines[1 + n].split(',');
        ASSERT_EQ(fields.size(), 5) << lines[1 + n].toStdString();
        EXPECT_EQ(fields[2].toInt(), n) << "each sample once, in order";
    }
}

// With an engine that cannot open a database, every flush fails and only the queue grows.
TEST_F(HistoryStoreTest, AnOutageLongerThanTheQueueGivesUpTheOldestSamples)
{
    jet::Engine::setInstance(std::make_shared<jet::UnavailableEngine>());
    // The queue's capacity, taken from the store, so the test does not depend on its value.
    const int queue = static_cast<int>(HistoryStore::Store::MaxPendingSamples);
    // Sample n has the download rate n, counted over both flushes.
    g.SaveArray.redim(4, queue + 1, false);
    g.SaveDateArray.assign(queue + 1, Stamp);
    g.SavePerSecondArray.assign(queue + 1, 10.0f);
    for (int n = 1; n <= queue; ++n)
        g.SaveArray.at(1, n) = n;
    // Fills the queue exactly, with Down running from 1 to the capacity.
    std::int32_t count = queue;
    store.SaveToDatabase(count);
    // Five more samples, Down capacity + 1 to capacity + 5, pushing the total past the capacity.
    fill(5, 5, queue + 1);
    count = 5;
    store.SaveToDatabase(count);
    // The queue stays at its capacity instead of growing.
    EXPECT_EQ(store.PendingCount(), std::size_t(queue));

    jet::Engine::setInstance(nullptr);
    store.SaveToDatabase(count);
    EXPECT_FALSE(store.HasPending());
    // The stored rows run from Down 6 to capacity + 5: samples 1 to 5 were dropped, oldest first.
    EXPECT_EQ(
        rawQuery(mdb(), "SELECT count(*) || ' ' || min(Down) || ' ' || max(Down) FROM Backup").join("").toStdString(),
        (QString::number(queue) + " 6 " + QString::number(queue + 5)).toStdString())
        << "the five oldest give way, the newest are kept";
}

// ---- Purge ----

class PurgeTest : public HistoryStoreTest {
protected:
    // Fixed when the fixture is built, so the cutoff cannot move across midnight during a test.
    QDate today = QDate::currentDate();
    // Midnight PurgeAfter days before today; rows stamped before it are due for deletion.
    QDateTime cutoff() const { return QDateTime(today.addDays(-g.PurgeAfter), QTime(0, 0)); }

    // Creates a fresh database holding one row per stamp, with Down set to the row's index.
    void databaseWith(const std::vector<QDateTime> &stamps)
    {
        store.NewDatabase(HistoryStore::DatabasePath());
        std::vector<jet::BackupRow> r;
        for (int i = 0; i < static_cast<int>(stamps.size()); ++i) {
            jet::BackupRow row;
            row.DateTime = stamps[i];
            row.Down = i;
            r.push_back(row);
        }
        jet::Engine::instance().openDatabase(HistoryStore::DatabasePath())->appendRows(r);
    }

    std::vector<int> downs() const
    {
        std::vector<int> d;
        for (const auto &row : rows())
            d.push_back(row.Down);
        return d;
    }

    HistoryStore::PurgeView view()
    {
        HistoryStore::PurgeView v;
        // Records each call that shows or hides the wait panel, so a test can check that it was
        // shown and hidden.
        v.showPleaseWait = [this](bool visible) { panel << visible; };
        v.checkCsvOption = [this] { ++csvChecked; };
        return v;
    }

    QList<bool> panel;
    int csvChecked = 0;
};

// PurgeAfter 0 puts the cutoff at midnight today, and the current time still lies after it.
TEST_F(PurgeTest, DatabaseRowsBeforeTheCutoffDayGoAndTheCutoffDayStays)
{
    for (int purgeAfter : {30, 0}) {
        QFile::remove(mdb());
        g.PurgeAfter = static_cast<std::int16_t>(purgeAfter);
        const QDateTime c = cutoff();
        // With c as the cutoff, c - 400 days and c - 1 s are deleted; c, c + 1 s and now stay,
        // giving Down 2, 3 and 4.
        databaseWith({c.addDays(-400), c.addSecs(-1), c, c.addSecs(1), QDateTime::currentDateTime()});
        panel.clear();
        store.CleanDatabase(view());
        EXPECT_EQ(downs(), (std::vector<int>{2, 3, 4})) << "PurgeAfter " << purgeAfter;
        // The panel is shown once and hidden once.
        EXPECT_EQ(panel, (QList<bool>{true, false}));
    }
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
}

TEST_F(PurgeTest, APurgeLargerThanOneStepDeletesEverythingOld)
{
    // 25,000 rows due for deletion and one row at the cutoff; the delete must go on until no due
    // row is left.
    std::vector<QDateTime> stamps(25000, cutoff().addDays(-3));
    stamps.push_back(cutoff());
    databaseWith(stamps);
    store.CleanDatabase(view());
    EXPECT_EQ(downs(), (std::vector<int>{25000}));
}

// Neither a missing database nor a missing text file shows the wait panel; each is simply created.
TEST_F(PurgeTest, AMissingStoreIsCreatedWithoutThePanel)
{
    store.CleanDatabase(view());
    EXPECT_TRUE(rows().empty());
    g.UseCSV = 1;
    store.CleanDatabase(view());
    EXPECT_EQ(readAll(csv()), "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n");
    EXPECT_TRUE(panel.isEmpty());
}

TEST_F(PurgeTest, TheDebugLogShowsTheQueryWithTheCutoffDate)
{
    g.DebugMode = true;
    databaseWith({cutoff().addDays(-1)});
    store.CleanDatabase();
    const QString log = QString::fromLocal8Bit(readAll(winpath::toHost(DebugLogPath())));
    // The log writes the cutoff date as MM/dd/yyyy between # signs, whatever the default locale.
    const QString day = cutoff().date().toString("MM/dd/yyyy");
    EXPECT_TRUE(
        log.contains("Database Cleanup - Database Search - SELECT * FROM Backup WHERE DateTime < #" + day + "#;\r\n"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Database Cleanup - Recordset Count - 1\r\n"));
    EXPECT_TRUE(log.endsWith("Database Cleanup - Clean Database Done\r\n"));
}

// A database that cannot be opened makes the purge ask whether to switch to the text file.
TEST_F(PurgeTest, AnUnreadableDatabaseOffersTheTextFileAndYesSwitchesForGood)
{
    testsupport::writeFile(mdb(), QByteArray(8192, 'x'));
    testsupport::messageBoxes().setNextAnswer(vb::vbYes);
    store.CleanDatabase(view());

    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    const vb::MessageBoxRequest box = testsupport::messageBoxes().shown().at(0);
    EXPECT_EQ(box.prompt, "There is a problem with your MS Jet Database Drives. Would you like to save data to a CSV "
                          "(Comma Separated Values) file instead?");
    EXPECT_EQ(box.title, "Use CSV Instead of Access Database?");
    EXPECT_EQ(box.buttons, vb::vbCritical + vb::vbYesNo);
    EXPECT_EQ(g.UseCSV, 1);
    EXPECT_EQ(csvChecked, 1);
    // The answer Yes is stored under UseCSV in the settings, in the form the registry code writes.
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), "UseCSV", "none"), " 1");
    EXPECT_EQ(readAll(csv()), "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n");
    // The unreadable database is left exactly as it was.
    EXPECT_EQ(readAll(mdb()), QByteArray(8192, 'x'));
    EXPECT_EQ(panel, (QList<bool>{true, false}));
}

TEST_F(PurgeTest, YesKeepsAnExistingTextFileAndNoChangesNothing)
{
    testsupport::writeFile(mdb(), QByteArray(8192, 'x'));
    testsupport::writeFile(csv(), "#old\r\n1/2/2003,1,2,3,4\r\n");
    testsupport::messageBoxes().setNextAnswer(vb::vbYes);
    // Yes keeps the existing text file's contents instead of writing a new header over them.
    store.CleanDatabase(view());
    EXPECT_EQ(readAll(csv()), "#old\r\n1/2/2003,1,2,3,4\r\n");

    g.UseCSV = 0;
    QFile::remove(csv());
    // No leaves the setting at 0, does not call checkCsvOption again and creates no text file.
    testsupport::messageBoxes().setNextAnswer(vb::vbNo);
    store.CleanDatabase(view());
    EXPECT_EQ(g.UseCSV, 0);
    EXPECT_EQ(csvChecked, 1);
    EXPECT_FALSE(QFileInfo::exists(csv()));
}

// Stamps are written straight through SQLite, both with a blank and with a T between date and
// time. Down 0 and 1 fall on the day before the cutoff, Down 2 and 3 on the cutoff day itself.
TEST_F(PurgeTest, RowsOfTheCutoffDayStayWhicheverWayTheirDateIsWritten)
{
    databaseWith({});
    const QByteArray day = cutoff().date().toString("yyyy-MM-dd").toLatin1();
    const QByteArray before = cutoff().date().addDays(-1).toString("yyyy-MM-dd").toLatin1();
    int down = 0;
    for (const QByteArray &stamp : {before + " 10:00:00", before + "T10:00:00", day + " 10:00:00", day + "T10:00:00"}) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(mdb()).constData(), &db), SQLITE_OK);
        const QByteArray sql = "INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) VALUES ('" + stamp +
                               "', 0.5, " + QByteArray::number(down++) + ", 0, 0)";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    store.CleanDatabase(view());
    EXPECT_EQ(downs(), (std::vector<int>{2, 3}));
}

// Rows whose stamps cannot be parsed stay in both stores, and no question is asked.
TEST_F(PurgeTest, EntriesWhoseDateCannotBeReadAreKept)
{
    // Yesterday as another program writes it, a day that does not exist, no date at all.
    const QByteArray foreign[] = {QDate::currentDate().addDays(-1).toString("MM/dd/yyyy").toLatin1() + " 03:01:30",
                                  "2026-02-30T03:01:50", "garbage", ""};
    // Old enough to be deleted in either store.
    const QDateTime old = cutoff().addDays(-5);
    // An hour after the cutoff, so it stays.
    const QDateTime recent = cutoff().addSecs(3600);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    for (const int useCsv : {0, 1}) {
        g.UseCSV = static_cast<std::int16_t>(useCsv);
        QStringList expected;
        if (useCsv == 0) {
            databaseWith({old, recent});
            int down = 10;
            for (const QByteArray &stamp : foreign) {
                rawQuery(mdb(), "INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) VALUES ('" + stamp +
                                    "', 0.5, " + QByteArray::number(down++) + ", 0, 0)");
            }
            // In the database, ordered by ID: the recent row (1) comes before the foreign rows 10
            // to 13, and the old row (0) is gone.
            expected = QStringList{"1", "10", "11", "12", "13"};
        } else {
            const auto lineOf = [](const QByteArray &stamp, int down) {
                return stamp + ",0.5," + QByteArray::number(down) + ",0,0\r\n";
            };
            QByteArray text = "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n" +
                              lineOf(us.toString(old, "M/d/yyyy h:mm:ss AP").toLatin1(), 0);
            int down = 10;
            for (const QByteArray &stamp : foreign)
                text += lineOf(stamp, down++);
            text += lineOf(us.toString(recent, "M/d/yyyy h:mm:ss AP").toLatin1(), 1);
            testsupport::writeFile(csv(), text);
            expected = QStringList{"10", "11", "12", "13", "1"};
        }
        store.CleanDatabase(view());

        QStringList kept;
        if (useCsv == 0) {
            // Every line that contains a comma holds a sample; only the header and the empty tail
            // are left out.
            kept = rawQuery(mdb(), "SELECT Down FROM Backup ORDER BY ID");
        } else {
            for (const QByteArray &l : csvLines())
                if (!l.startsWith('#') && l.contains(','))
                    kept << QString::fromLatin1(l.split(',').at(2));
        }
        EXPECT_EQ(kept.join(' ').toStdString(), expected.join(' ').toStdString())
            << (useCsv ? "text file" : "database");
    }
    // No question is asked for unparsable dates, in either store.
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
}

// ---- The purge after the window is up ----

namespace {

// The table as the earlier versions made it: no index beside the primary key.
constexpr const char *EarlierSchema = "CREATE TABLE Backup (ID INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
                                      " DateTime TEXT, SamplesPerSecond REAL, Down INTEGER, Up INTEGER, Ping INTEGER)";

// count rows a minute apart from `from` (Down = 1000 + their place), every
// other one in the older form with a blank between date and time.
void addMinutes(const QString &host, const QDateTime &from, int count)
{
    // The start stamp in ISO form with T, which strftime accepts as a base time.
    const QByteArray start = from.toString("yyyy-MM-dd'T'HH:mm:ss").toLatin1();
    // A recursive CTE counts i from 0 to count - 1 and inserts one row per minute. Odd i replace
    // the T with a blank, so both forms occur, and Down is 1000 + i.
    rawQuery(host, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       QByteArray::number(count - 1) +
                       ") INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) "
                       "SELECT replace(strftime('%Y-%m-%dT%H:%M:%S', '" +
                       start +
                       "', '+' || i || ' minutes'), 'T',"
                       " CASE i % 2 WHEN 0 THEN 'T' ELSE ' ' END), 0.5, 1000 + i, 0, 0 FROM n");
}

QStringList indexesOf(const QString &host)
{
    // Indexes that SQLite makes itself for constraints have no sql text, so only indexes made with
    // CREATE INDEX are listed.
    return rawQuery(host, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
}

} // namespace

TEST_F(PurgeTest, AHistoryOfAnEarlierVersionGainsItsIndexAtThePurgeAndReadsTheSameRowsInBothForms)
{
    rawQuery(mdb(), EarlierSchema);
    // 3000 minutes starting five days before the cutoff, all of them due.
    addMinutes(mdb(), cutoff().addDays(-5), 3000);
    // The next 3000 minutes start 30 minutes before the cutoff, so 30 of them are due and 2970
    // stay.
    const QDateTime recent = cutoff().addSecs(-1800); // the last 30 are due
    addMinutes(mdb(), recent, 3000);
    ASSERT_TRUE(indexesOf(mdb()).isEmpty());
    const auto readRecent = [&] {
        return SavedPeriod::ReadDatabasePeriod(jet::Engine::instance(), HistoryStore::DatabasePath(),
                                               cutoff().addSecs(-1), cutoff().addDays(3));
    };
    const SavedPeriod::Result before = readRecent();
    // The read covers the cutoff onward: the 2970 rows that the purge must keep.
    ASSERT_EQ(before.rows.size(), 2970u);

    // The window's turns while the engine builds the index and deletes.
    QList<bool> panelMeanwhile;
    // A timer with a zero timeout fires only when the event loop runs, which here can happen only
    // inside the purge.
    QTimer::singleShot(0, [&] { panelMeanwhile = panel; });
    store.CleanDatabase(view());
    // Inside the purge the panel has been shown but not yet hidden, so the purge ran the event
    // loop while it worked.
    EXPECT_EQ(panelMeanwhile, (QList<bool>{true})) << "the window did not run while the purge did";
    EXPECT_EQ(panel, (QList<bool>{true, false}));

    // The purge has added one index to the old table.
    EXPECT_EQ(indexesOf(mdb()).size(), 1);
    EXPECT_EQ(rows().size(), 2970u);
    const SavedPeriod::Result after = readRecent();
    ASSERT_EQ(after.rows.size(), before.rows.size());
    for (std::size_t i = 0; i < after.rows.size(); ++i) {
        EXPECT_EQ(after.rows[i].ID, before.rows[i].ID);
        EXPECT_EQ(after.rows[i].DateTime, before.rows[i].DateTime);
        EXPECT_EQ(after.rows[i].Down, before.rows[i].Down);
    }
    // The first kept row is minute 30, an even minute, so its stamp has the T; minute 31 has the
    // blank.
    EXPECT_EQ(after.rows.at(0).DateTime, cutoff());             // "T" form
    EXPECT_EQ(after.rows.at(1).DateTime, cutoff().addSecs(60)); // blank form
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
}

TEST_F(PurgeTest, SamplesFlushedWhileThePurgeRunsAreWrittenWhenItIsDone)
{
    store.NewDatabase(HistoryStore::DatabasePath());
    addMinutes(mdb(), cutoff().addDays(-5), 3000);
    fill(10, 3);
    bool flushed = false;
    // Runs a flush from inside the purge's event-loop turns.
    QTimer::singleShot(0, [&] {
        std::int32_t count = 3;
        store.SaveToDatabase(count);
        flushed = true;
    });
    store.CleanDatabase(view());
    EXPECT_TRUE(flushed);
    EXPECT_FALSE(store.HasPending());
    // The flush's samples are written once the purge is done. All 3000 old rows are gone, and the
    // new rows are not caught by the purge.
    EXPECT_EQ(downs(), (std::vector<int>{120, 121, 122}));
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
}

TEST_F(PurgeTest, TheProgramsEndStopsThePurgeAndLeavesEveryRowAndNoQuestion)
{
    for (const bool earlierVersion : {false, true}) {
        QFile::remove(mdb());
        g.AppExiting = false;
        panel.clear();
        if (earlierVersion)
            rawQuery(mdb(), EarlierSchema);
        else
            store.NewDatabase(HistoryStore::DatabasePath());
        // 3000 rows, all due, so the purge has work to stop in the middle of.
        addMinutes(mdb(), cutoff().addDays(-5), 3000);
        // The exit flag is set from the event loop that the purge runs.
        QTimer::singleShot(0, [&] { g.AppExiting = true; });
        store.CleanDatabase(view());
        // Every row stays, with or without the index the purge would first build for an old table.
        EXPECT_EQ(rows().size(), 3000u) << "earlier version " << earlierVersion;
        EXPECT_EQ(panel, (QList<bool>{true, false}));
    }
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    EXPECT_EQ(g.UseCSV, 0);
}

// The real engine, except that the program's end comes the moment a purge
// starts deleting: the delete then runs into it as it would in the program.
class EndWhenDeleting final : public jet::Engine {
public:
    // Holds a reference to g.AppExiting so the wrapper can set it at the moment deletion starts.
    explicit EndWhenDeleting(bool &appExiting) : appExiting_(appExiting) {}
    std::unique_ptr<jet::Database> createDatabase(const QString &path) override { return real_.createDatabase(path); }
    // Each database it opens is wrapped, so the purge's calls go through Db.
    std::unique_ptr<jet::Database> openDatabase(const QString &path) override
    {
        return std::make_unique<Db>(real_.openDatabase(path), appExiting_);
    }

private:
    // Passes every call to the real database; only deleteBefore sets the flag before it delegates.
    class Db final : public jet::Database {
    public:
        Db(std::unique_ptr<jet::Database> real, bool &appExiting) : real_(std::move(real)), appExiting_(appExiting) {}
        void appendRows(std::span<const jet::BackupRow> rows) override { real_->appendRows(rows); }
        std::vector<jet::BackupRow> selectPeriod(const QDateTime &after, const QDateTime &before, std::int64_t limit,
                                                 std::int64_t *unreadable) override
        {
            return real_->selectPeriod(after, before, limit, unreadable);
        }
        bool anyBefore(const QDateTime &cutoff) override { return real_->anyBefore(cutoff); }
        std::int64_t countBefore(const QDateTime &cutoff) override { return real_->countBefore(cutoff); }
        std::int64_t deleteBefore(const QDateTime &cutoff, std::int64_t limit) override
        {
            // The flag is set first, so the delete this call starts runs into the program's end.
            appExiting_ = true;
            return real_->deleteBefore(cutoff, limit);
        }
        std::int64_t count() override { return real_->count(); }
        bool addPeriodIndex() override { return real_->addPeriodIndex(); }
        void setProgress(std::function<bool()> progress) override { real_->setProgress(std::move(progress)); }

    private:
        std::unique_ptr<jet::Database> real_;
        bool &appExiting_;
    };
    jet::SqliteEngine real_;
    bool &appExiting_;
};

TEST_F(PurgeTest, APurgeThatTheProgramsEndStoppedIsLoggedAsStoppedWithNothingDeleted)
{
    g.DebugMode = true;
    store.NewDatabase(HistoryStore::DatabasePath());
    addMinutes(mdb(), cutoff().addDays(-5), 3000);
    jet::Engine::setInstance(std::make_shared<EndWhenDeleting>(g.AppExiting));
    store.CleanDatabase(view());
    jet::Engine::setInstance(nullptr);
    EXPECT_EQ(rows().size(), 3000u);
    EXPECT_EQ(panel, (QList<bool>{true, false}));
    const QString log = QString::fromLocal8Bit(readAll(winpath::toHost(DebugLogPath())));
    // The count of due rows is logged before the delete starts.
    EXPECT_TRUE(log.contains("Database Cleanup - Recordset Count - 3000\r\n")) << log.toStdString();
    // The log must end with the stopped line and the abort line. The later steps must not appear:
    // no row was deleted.
    EXPECT_TRUE(log.endsWith("Database Cleanup - Stopped as the program ends - Nothing Deleted\r\n"
                             "-- Aborting Database Clean -- 0\r\n"))
        << log.toStdString();
    for (const char *done : {"Recordset Update", "Clean Database Again", "Clean Database Done"})
        EXPECT_FALSE(log.contains(QLatin1String(done))) << done;
}

TEST_F(PurgeTest, SamplesOfThisRunStayWhateverTheCutoff)
{
    // A negative PurgeAfter puts the cutoff at midnight tomorrow, so every row is due.
    g.PurgeAfter = -1; // the cutoff is tomorrow
    store.NewDatabase(HistoryStore::DatabasePath());
    jet::BackupRow earlier;
    // A row from an hour ago, Down 7, written directly rather than flushed by this store.
    earlier.DateTime = QDateTime::currentDateTime().addSecs(-3600);
    earlier.Down = 7;
    jet::Engine::instance()
        .openDatabase(HistoryStore::DatabasePath())
        ->appendRows(std::vector<jet::BackupRow>{earlier});
    fill(10, 2);
    g.SaveDateArray[1] = QDateTime::currentDateTime();
    g.SaveDateArray[2] = QDateTime::currentDateTime().addSecs(2);
    std::int32_t count = 2;
    // Samples stamped now and two seconds later, written by this store before its purge.
    store.SaveToDatabase(count); // the first flush, before the purge runs
    store.CleanDatabase(view());
    // Only this store's own samples survive, although they too lie before the cutoff.
    EXPECT_EQ(downs(), (std::vector<int>{120, 121}));
}

TEST_F(PurgeTest, AFifoInPlaceOfTheStoreHoldsNeitherThePurgeNorTheRead)
{
    for (const int useCsv : {0, 1}) {
        g.UseCSV = static_cast<std::int16_t>(useCsv);
        const QString file = useCsv ? csv() : mdb();
        QFile::remove(csv()); // made when the database purge offered the text file
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0) << std::strerror(errno);
        // A purge that opened the FIFO for reading would wait for a writer forever; in the child,
        // the alarm turns such a wait into a failure.
        EXPECT_TRUE(returnsInChild([this] {
            store.CleanDatabase(view());
            return true;
        })) << "purge, UseCSV "
            << useCsv;
        // A read of saved data must fail with a message rather than wait on the FIFO.
        EXPECT_TRUE(returnsInChild([this] {
            std::int16_t sample = 10;
            SampleTable table;
            const auto read =
                store.GetSavedData("12/15/2026 1:00:00 AM", "12/16/2026 1:00:00 AM", 3, sample, 500, table);
            return read.outcome == HistoryStore::SavedData::Outcome::Failed && !read.message.isEmpty();
        })) << "read, UseCSV "
            << useCsv;
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
        // Neither the purge nor the read may remove or replace the FIFO.
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left where it is";
        QFile::remove(file);
    }
}

TEST_F(HistoryStoreTest, TheStoresAndTheDebugLogAreReadableByTheirOwnerOnly)
{
    g.DebugMode = true;
    fill(5, 1);
    for (int useCsv : {0, 1}) {
        g.UseCSV = static_cast<std::int16_t>(useCsv);
        std::int32_t count = 1;
        store.SaveToDatabase(count);
    }
    for (const QString &file : {mdb(), csv(), winpath::toHost(DebugLogPath())}) {
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        // The mask 0x0077 covers the group and other bits of QFile::Permissions; none may be set.
        EXPECT_EQ(QFile::permissions(file) & 0x0077, 0) << file.toStdString();
    }
}

// ---- A database whose creation was cut short ----

TEST_F(HistoryStoreTest, ADatabaseWithoutItsTableIsSetAsideAndMadeAnew)
{
    // Each case makes a file at the database's name that has no Backup table.
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const auto rawExec = [this](const char *sql) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(mdb()).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    // An empty file; a SQLite file with only a header value set and no tables; and a file with
    // another table.
    const std::vector<Case> cases = {
        {"EmptyFile", [this] { testsupport::writeFile(mdb(), {}); }},
        {"NoTableYet", [&] { rawExec("PRAGMA user_version = 1"); }},
        {"OtherTablesOnly", [&] { rawExec("CREATE TABLE Other (x); INSERT INTO Other VALUES (42)"); }},
    };
    // The bad file is met either by the purge or first by the flush.
    for (const bool purgeFirst : {true, false}) {
        for (const Case &c : cases) {
            // Clears the folder, including the previous case's .bad file, so each case sets aside
            // to .bad and not to .bad2.
            for (const QString &f : QDir(programDir).entryList(QDir::Files))
                QFile::remove(programDir + '/' + f);
            testsupport::messageBoxes().clear();
            c.make();
            const QByteArray original = readAll(mdb());

            // The next start purges (or flushes first) and the flush stores its samples.
            if (purgeFirst)
                store.CleanDatabase();
            fill(10, 3);
            std::int32_t count = 3;
            store.SaveToDatabase(count);
            EXPECT_EQ(rows().size(), 3u) << c.name;
            EXPECT_FALSE(store.HasPending()) << c.name;
            // The old file is moved aside under a new name, byte for byte.
            EXPECT_EQ(readAll(mdb() + ".bad"), original) << c.name << ": the old file is kept, not overwritten";
            ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1) << c.name;
            // One message, which names the file the old contents were moved to.
            EXPECT_TRUE(testsupport::messageBoxes().shown().at(0).prompt.contains("Vantrel.mdb.bad")) << c.name;
        }
    }

    // A second one goes beside the first, which stays.
    testsupport::writeFile(mdb(), {});
    // Vantrel.mdb.bad is left from the last case, so this one goes to .bad2.
    store.CleanDatabase();
    EXPECT_TRUE(QFileInfo::exists(mdb() + ".bad"));
    // The purge makes a new, empty database after moving the bad one aside.
    EXPECT_TRUE(QFileInfo::exists(mdb() + ".bad2"));
    EXPECT_TRUE(rows().empty());
}

// ---- A full disk under the text file ----

class FullDisk : public HistoryStoreTest {
protected:
    // The small file system needs the privilege to mount; without it the test is skipped.
    void SetUp() override
    {
        HistoryStoreTest::SetUp();
        // Mounted over the program folder, so both stores and the filler share its 64 KiB.
        if (::mount("tmpfs", QFile::encodeName(programDir).constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override
    {
        // A lazy unmount, so files the test still holds open do not stop it.
        if (mounted)
            ::umount2(QFile::encodeName(programDir).constData(), MNT_DETACH);
        HistoryStoreTest::TearDown();
    }
    // Takes every free block of the file system.
    void fillTheDisk()
    {
        QFile filler(programDir + "/filler");
        // Unbuffered, so each write reaches the file system and a failed write shows at once.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'f');
        // Blocks first, then single bytes, until not even one byte fits.
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        // Stops at the first byte that does not fit.
        while (filler.write(byte) == 1) {
        }
    }
    bool mounted = false;
};

TEST_F(FullDisk, TheTextFileKeepsOnlyWholeLinesAndEverySampleOnceInOrder)
{
    g.UseCSV = 1;
    std::int32_t count = 0;
    // A count of zero creates the file with its header before the disk fills.
    store.SaveToDatabase(count); // the file with its header
    int next = 0;
    const auto flush = [&](int samples) {
        fill(samples, samples, next);
        next += samples;
        count = samples;
        store.SaveToDatabase(count);
        EXPECT_EQ(count, 0);
    };
    flush(5);
    fillTheDisk();
    // The file's last block has room for some lines: the appends that reach
    // its end are cut off in the middle, and the ones after fail outright.
    for (int round = 0; round < 12; ++round)
        flush(40 + round);
    // Appends that hit the full disk leave their samples in the queue.
    EXPECT_TRUE(store.HasPending());
    EXPECT_EQ(testsupport::messageBoxes().shown().size(), 1) << "one message for the outage";

    // Every line after the header must be a whole sample of five fields. Down must rise by one
    // from 0 with no repeats; with all set, every flushed sample must be there.
    const auto checkLines = [&](bool all) {
        QList<QByteArray> lines = csvLines();
        ASSERT_EQ(lines.takeFirst(), "#Date and Time, Sample Multiplier, Download, Upload, Ping\r");
        ASSERT_EQ(lines.takeLast(), "") << "the file ends with a whole line";
        int expected = 0;
        for (const QByteArray &l : lines) {
            const QList<QByteArray> fields = l.split(',');
            ASSERT_EQ(fields.size(), 5) << l.toStdString();
            // A last field of "0\r" shows that the line was not cut before its line end.
            ASSERT_TRUE(fields[4] == "0\r") << l.toStdString();
            EXPECT_EQ(fields[2].toInt(), expected++) << "each sample once, in order";
        }
        if (all) {
            EXPECT_EQ(expected, next);
        }
    };
    checkLines(false);

    // Freeing the disk ends the outage; the next flush writes the queued samples and its own.
    QFile::remove(programDir + "/filler");
    flush(3);
    EXPECT_FALSE(store.HasPending());
    checkLines(true);
}

// ---- Text purge ----

class TextPurgeTest : public PurgeTest {
protected:
    void SetUp() override
    {
        PurgeTest::SetUp();
        // Every test in this suite purges the text file.
        g.UseCSV = 1;
    }
    // A line of the day `daysBeforeCutoff` days before the cutoff day (negative: after it).
    QByteArray line(int daysBeforeCutoff, const QTime &time = QTime(14, 5, 0), int down = 1) const
    {
        // A positive argument gives a day before the cutoff day; a negative one, a day after it.
        const QDate day = cutoff().date().addDays(-daysBeforeCutoff);
        QString stamp = day.toString("M/d/yyyy");
        // Midnight is written as the date alone, as the store writes it.
        if (time != QTime(0, 0))
            stamp += ' ' + QLocale(QLocale::English, QLocale::UnitedStates).toString(time, "h:mm:ss AP");
        return stamp.toLatin1() + ",0.5," + QByteArray::number(down) + ",15,0\r\n";
    }
    // The purge writes the kept lines to this name before putting them in place of the file; no
    // case may leave it behind.
    QString copyPath() const { return programDir + "/Vantrel.csv2"; }
};

TEST_F(TextPurgeTest, DropsOldLinesKeepsHeadersUndatableLinesAndEverythingFromTheFirstRecentLine)
{
    const QByteArray header = "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n";
    struct Case {
        const char *name;
        QByteArray before;
        QByteArray after;
    };
    // A midnight line of the cutoff day stays and the day before goes. Headers and undatable lines
    // stay. From the first recent line on, every line is copied without being dated, old ones
    // included. When nothing is old, an unfinished last line is kept as it is.
    const std::vector<Case> cases = {
        {"AllOld", header + line(40) + line(1, QTime(23, 59, 59)), header},
        {"CutoffDayStays", header + line(1) + line(0, QTime(0, 0)) + line(-1),
         header + line(0, QTime(0, 0)) + line(-1)},
        {"HeadersAndUndatableLinesKept",
         header + line(5) + "#second header\r\n" + "no comma here\r\n" + "31/31/2026 nonsense,1,2,3\r\n" + line(2) +
             line(0),
         header + "#second header\r\n" + "no comma here\r\n" + "31/31/2026 nonsense,1,2,3\r\n" + line(0)},
        {"RestCopiedWithoutDating", header + line(3) + line(-2) + line(9) + "garbage\r\n",
         header + line(-2) + line(9) + "garbage\r\n"},
        {"NothingOld", header + line(0) + "12/15/2026 2:0", header + line(0) + "12/15/2026 2:0"},
        {"UnfinishedLineAfterOldOnesKept", header + line(4) + "12/15/2026 2:0", header + "12/15/2026 2:0"},
    };
    for (const Case &c : cases) {
        testsupport::writeFile(csv(), c.before);
        store.CleanDatabase(view());
        EXPECT_EQ(readAll(csv()), c.after) << c.name;
        EXPECT_FALSE(QFileInfo::exists(copyPath())) << c.name;
    }
    // A text purge shows no wait panel: each call records a single hide and never a show.
    EXPECT_TRUE(panel.size() == static_cast<int>(cases.size()) && !panel.contains(true));
}

TEST_F(TextPurgeTest, LinesWrittenByTheFlushAreDatedInTheUsersFormat)
{
    for (QLocale::Language language : {QLocale::German, QLocale::English, QLocale::C}) {
        // The default locale used by both flush and purge; QLocale::c() stands for a locale
        // without AM/PM.
        QLocale::setDefault(language == QLocale::C ? QLocale::c() : QLocale(language));
        QFile::remove(csv());
        fill(3, 3);
        // One second before the cutoff, the cutoff itself, and 1 PM of the cutoff day; only the
        // first goes.
        g.SaveDateArray[1] = cutoff().addSecs(-1);
        g.SaveDateArray[2] = cutoff();
        g.SaveDateArray[3] = cutoff().addSecs(13 * 3600);
        std::int32_t count = 3;
        store.SaveToDatabase(count);
        const QList<QByteArray> written = csvLines();
        store.CleanDatabase();
        // Element 1 (the old line) is gone; the header, the two kept lines and the empty tail
        // remain.
        EXPECT_EQ(csvLines(), (QList<QByteArray>{written[0], written[2], written[3], ""}))
            << QLocale().name().toStdString();
    }
}

TEST_F(TextPurgeTest, AFailedPurgeLeavesTheFileAsItWas)
{
    const QByteArray before = "#h\r\n" + line(10) + line(0);
    testsupport::writeFile(csv(), before);
    // A folder at the copy's name makes the purge fail before it touches the file.
    QDir().mkpath(copyPath() + "/in the way");
    g.DebugMode = true;
    store.CleanDatabase(view());
    EXPECT_EQ(readAll(csv()), before);
    const QString log = QString::fromLocal8Bit(readAll(winpath::toHost(DebugLogPath())));
    // The log records the aborted text purge.
    EXPECT_TRUE(log.contains("-- Aborting Database Clean -- 1\r\n")) << log.toStdString();

    QDir(copyPath()).removeRecursively();
    store.CleanDatabase(view());
    // With the folder gone, the same purge removes the old line.
    EXPECT_EQ(readAll(csv()), "#h\r\n" + line(0));
}

// ---- Links at the store's names ----

// A link that someone else may have put at a name the store writes (the text
// file, the database and its journal, the purge's copy of the text file) is
// never written through: what it names keeps its bytes and its mode. A flush
// refuses the link with its failure message, says why in the debug log and
// keeps every sample; the purge leaves it alone; a file written whole (a new
// text file, the purge's copy) takes the link's place. Such a link stands in
// a folder that others can write, or belongs to another user.
TEST_F(TextPurgeTest, NoFlushOrPurgeWritesThroughALinkOthersMayHavePut)
{
    using testsupport::PlantedLink;
    // The refusal is written to the debug log, so logging must be on.
    g.DebugMode = true;
    // The debug log as it lies in the program folder; the flush refusal is looked up in it.
    const QString log = programDir + "/Vantrel.txt";
    const QByteArray header = "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n";
    const QString own = testsupport::tempDir() + "/home/own";
    // A history of the user's own kept elsewhere, with a row the purge would delete.
    const auto ownDatabase = [&] {
        QDir().mkpath(own);
        // Stamped in 2001, so a purge through the link would delete this row.
        jet::BackupRow old;
        old.DateTime = QDateTime(QDate(2001, 1, 1), QTime(1, 0));
        jet::Engine::instance()
            .createDatabase(winpath::fromHost(own + "/history.mdb"))
            ->appendRows(std::vector<jet::BackupRow>{old});
        return own + "/history.mdb";
    };
    // Each case starts with a store of its own: no outage of an earlier case.
    std::unique_ptr<HistoryStore::Store> fresh;
    // The user's own text file, with one line due and one recent.
    const auto ownText = [&] { return PlantedLink::ownFile("history.csv", header + line(3) + line(-1)); };
    const auto nothing = [&] { return own + "/nothing"; };
    // Checks a refused flush: one failure box, the three samples still queued and the link still
    // in place.
    const auto flushRefused = [&](const PlantedLink &link) {
        ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
        EXPECT_TRUE(testsupport::messageBoxes().shown()[0].prompt.startsWith("There was an error saving your data - "));
        EXPECT_EQ(fresh->PendingCount(), 3u) << "every sample waits for the next flush";
        EXPECT_TRUE(link.stillThere());
    };
    // The store's own refusal says why, once while it lasts; the journal's is the engine's.
    const auto flushRefusedSayingWhy = [&](const PlantedLink &link) {
        // A second flush during the same outage must write the refusal to the log no more than
        // once.
        flushRefused(link);
        std::int32_t none = 0;
        fresh->SaveToDatabase(none);
        EXPECT_EQ(fresh->PendingCount(), 3u);
        // Exactly one log line naming the link, with the reason after its path.
        EXPECT_EQ(readAll(log).count("History Link Refused - " + QFile::encodeName(link.at()) + ": is a link "), 1)
            << readAll(log).toStdString();
    };
    enum Action { Flush, Purge };
    struct Case {
        const char *name;
        int useCsv;
        QString at;
        std::function<QString()> target;
        Action action;
        std::function<void(const PlantedLink &)> then;
    };
    // A dangling link at the text file's name is replaced by a new file. The purge's copy replaces
    // a link at its name. A dangling link at the database's name is refused, since a database is
    // not written whole.
    const Case cases[] = {
        {"text file, flush", 1, csv(), ownText, Flush,
         [&](const PlantedLink &link) {
             flushRefusedSayingWhy(link);
             // Once the link is gone the samples are written.
             ASSERT_TRUE(QFile::remove(csv()));
             std::int32_t none = 0;
             fresh->SaveToDatabase(none);
             EXPECT_FALSE(fresh->HasPending());
             EXPECT_EQ(csvLines().size(), 5);
         }},
        {"text file naming nothing, flush", 1, csv(), nothing, Flush,
         [&](const PlantedLink &link) {
             EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
             EXPECT_TRUE(link.replacedByAFile());
             EXPECT_EQ(csvLines().size(), 5) << "the header and three lines";
         }},
        {"database, flush", 0, mdb(), ownDatabase, Flush, flushRefusedSayingWhy},
        {"database naming nothing, flush", 0, mdb(), nothing, Flush, flushRefusedSayingWhy},
        {"database journal, flush", 0, mdb() + "-journal", ownText, Flush, flushRefused},
        {"text file, purge", 1, csv(), ownText, Purge,
         [&](const PlantedLink &link) { EXPECT_TRUE(link.stillThere()); }},
        {"purge copy, purge", 1, copyPath(), ownText, Purge,
         [&](const PlantedLink &) {
             EXPECT_EQ(readAll(csv()), header + line(-1));
             EXPECT_FALSE(QFileInfo::exists(copyPath()) || QFileInfo(copyPath()).isSymLink());
         }},
        {"purge copy naming nothing, purge", 1, copyPath(), nothing, Purge,
         [&](const PlantedLink &) { EXPECT_EQ(readAll(csv()), header + line(-1)); }},
        {"database, purge", 0, mdb(), ownDatabase, Purge,
         [&](const PlantedLink &link) {
             // The purge's failure path: the database cannot be opened.
             ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
             EXPECT_EQ(testsupport::messageBoxes().shown()[0].title, "Use CSV Instead of Access Database?");
             EXPECT_TRUE(link.stillThere());
         }},
    };
    // The second pass hands the link to another user, which only root can do.
    for (const bool anotherUsers : {false, true}) {
        if (anotherUsers && !PlantedLink::canGiveToAnotherUser()) {
            std::printf("Links of another user are not tried: only root can make one.\n");
            continue;
        }
        // The program's own folder, writable by others; or kept as the user's alone.
        std::optional<testsupport::OthersMayWrite> shared;
        // In the first pass the program folder is writable by others, which makes any link in it
        // suspect.
        if (!anotherUsers)
            shared.emplace(programDir);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (anotherUsers ? ", another user's link" : ", a shared folder"));
            for (const QString &file : {mdb(), mdb() + "-journal", csv(), copyPath(), log})
                QFile::remove(file);
            QDir(own).removeRecursively();
            testsupport::messageBoxes().clear();
            // A new store for each case, so no queued samples or outage carry over from the case
            // before.
            fresh = std::make_unique<HistoryStore::Store>(g, engine);
            g.UseCSV = static_cast<std::int16_t>(c.useCsv);
            // The copy cases need a text file with a line due, so the purge really writes the
            // copy.
            if (c.at == copyPath())
                testsupport::writeFile(csv(), header + line(3) + line(-1));
            // The database must exist first so the flush opens it and the engine meets the journal
            // link.
            if (c.at == mdb() + "-journal")
                fresh->NewDatabase(HistoryStore::DatabasePath());
            // Answers No to the text-file question that a purge of an unopenable database asks.
            testsupport::messageBoxes().setNextAnswer(vb::vbNo);
            // The link is planted after the preparation, so that only the action below can touch
            // it.
            const PlantedLink link(c.at, c.target());
            ASSERT_TRUE(link.planted());
            if (anotherUsers) {
                ASSERT_TRUE(link.giveToAnotherUser());
            }

            if (c.action == Flush) {
                fill(3, 3);
                std::int32_t count = 3;
                fresh->SaveToDatabase(count);
            } else {
                fresh->CleanDatabase(view());
            }
            // Whatever the action, the link's target keeps its bytes and mode.
            EXPECT_TRUE(link.untouched());
            c.then(link);
        }
    }
}

// A link the user made at the store's name, in the user's own folder (to keep
// the history on another disk), is the user's choice: samples, a new store
// and the purge go to the file it names, through a chain of links too,
// and the link stays a link. A link of the user's own to the folder on the
// way is followed too.
TEST_F(TextPurgeTest, TheUsersOwnLinkLeadsTheHistoryToTheFileItNames)
{
    // The same header the store writes, used to build and compare the text files.
    const QByteArray header = "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n";
    const QString disk = testsupport::tempDir() + "/other disk/history";
    const QString diskLink = testsupport::tempDir() + "/disk link";
    enum Way {
        Direct,           // the link names the file
        Chain,            // the link names another link of the user's, which names the file
        ThroughFolderLink // the link names the file through a link to its folder
    };
    struct Case {
        const char *name;
        int useCsv;
        bool existing; // the file it names holds a history already (with a row the purge deletes)
        Way way;
    };
    // Each store is tried through a direct link, a chain of links and a link to the folder; the
    // direct case runs both with an existing history and with none.
    const Case cases[] = {
        {"text file", 1, true, Direct},
        {"text file, made through the link", 1, false, Direct},
        {"text file, a chain of links", 1, true, Chain},
        {"text file, through a link to its folder", 1, true, ThroughFolderLink},
        {"database", 0, true, Direct},
        {"database, made through the link", 0, false, Direct},
        {"database, a chain of links", 0, true, Chain},
        {"database, through a link to its folder", 0, true, ThroughFolderLink},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(disk).removeRecursively();
        QDir().mkpath(disk);
        const QString at = c.useCsv ? csv() : mdb();
        // Clears every name the store or the purge might use, including the journal and the
        // purge's copy.
        for (const QString &file : {mdb(), mdb() + "-journal", csv(), copyPath()})
            QFile::remove(file);
        const QString target = disk + (c.useCsv ? "/Vantrel.csv" : "/Vantrel.mdb");
        if (c.existing && c.useCsv) {
            testsupport::writeFile(target, header + line(3) + line(-1));
        } else if (c.existing) {
            jet::BackupRow old;
            old.DateTime = QDateTime(QDate(2001, 1, 1), QTime(1, 0));
            jet::Engine::instance()
                .createDatabase(winpath::fromHost(target))
                ->appendRows(std::vector<jet::BackupRow>{old});
        }
        QFile::remove(diskLink);
        // In the chain case the program-folder link holds a relative path, resolved from the
        // program folder to the second link in the other folder.
        if (c.way == Chain) {
            // The second link is named as the user would, from the first one's folder.
            ASSERT_TRUE(QFile::link(target, disk + "/current"));
            ASSERT_EQ(::symlink("../../other disk/history/current", QFile::encodeName(at).constData()), 0);
        } else if (c.way == ThroughFolderLink) {
            ASSERT_TRUE(QFile::link(disk, diskLink));
            ASSERT_TRUE(QFile::link(diskLink + '/' + QFileInfo(target).fileName(), at));
        } else {
            ASSERT_TRUE(QFile::link(target, at));
        }
        testsupport::messageBoxes().clear();
        HistoryStore::Store fresh(g, engine);
        g.UseCSV = static_cast<std::int16_t>(c.useCsv);
        // The purge runs before the flush, so an existing history loses its old row or line
        // through the link.
        fresh.CleanDatabase(view());
        fill(3, 3);
        std::int32_t count = 3;
        fresh.SaveToDatabase(count);

        EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty())
            << testsupport::messageBoxes().shown().value(0).prompt.toStdString();
        EXPECT_FALSE(fresh.HasPending());
        EXPECT_TRUE(QFileInfo(at).isSymLink()) << "the link stays a link";
        const QDir programFolder(programDir);
        // QDir::System also lists links, so the listing would show any file made beside the link.
        EXPECT_EQ(programFolder.entryList({"*.mdb*", "*.csv*"}, QDir::Files | QDir::System),
                  QStringList{QFileInfo(at).fileName()})
            << "nothing is made beside the link";
        if (c.useCsv) {
            const QList<QByteArray> lines = readAll(target).split('\n');
            // An existing history keeps its header and recent line and gains 3 samples, giving 6
            // elements after the split; a new one has the header and 3 samples, giving 5.
            ASSERT_EQ(lines.size(), c.existing ? 6 : 5) << readAll(target).toStdString();
            EXPECT_EQ(lines[0] + '\n', header);
            EXPECT_FALSE(readAll(target).contains(line(3))) << "the purge went to the file too";
        } else {
            const auto stored = jet::Engine::instance()
                                    .openDatabase(winpath::fromHost(target))
                                    ->selectPeriod(QDateTime(QDate(1999, 1, 1), QTime(0, 0)),
                                                   QDateTime(QDate(2999, 1, 1), QTime(0, 0)));
            // An existing database loses its 2001 row to the purge and gains the three samples; a
            // new one holds only the samples.
            ASSERT_EQ(stored.size(), 3u) << "the three samples, the old row purged";
            EXPECT_EQ(stored[0].Down, 120);
        }
    }
}

// A link of the user's own stays where what it names cannot be used as it is:
// a database without its table is set aside beside the file the link names,
// which is made anew; a link whose folder is not there (a disk not mounted)
// fails the flush with the store's message, keeps every sample, and nothing
// takes the link's place.
TEST_F(TextPurgeTest, TheUsersOwnLinkStaysWhenWhatItNamesCannotBeUsed)
{
    const QString disk = testsupport::tempDir() + "/other disk";
    QDir().mkpath(disk);
    // An empty file at the link's target: a database with no table.
    testsupport::writeFile(disk + "/Vantrel.mdb", QByteArray());
    ASSERT_TRUE(QFile::link(disk + "/Vantrel.mdb", mdb()));
    testsupport::messageBoxes().clear();
    {
        HistoryStore::Store fresh(g, engine);
        g.UseCSV = 0;
        fill(3, 3);
        std::int32_t count = 3;
        fresh.SaveToDatabase(count);
        EXPECT_FALSE(fresh.HasPending());
    }
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    // The message explains why the file was set aside.
    EXPECT_TRUE(testsupport::messageBoxes().shown()[0].prompt.contains(" held no table of samples"));
    EXPECT_TRUE(QFileInfo(mdb()).isSymLink()) << "the link stays a link";
    // The old file is moved aside next to the link's target, not in the program folder.
    EXPECT_TRUE(QFileInfo(disk + "/Vantrel.mdb.bad").isFile()) << "set aside beside what the link names";
    EXPECT_EQ(rows().size(), 3u);

    // Links into a folder that does not exist, for each kind of store.
    for (const int useCsv : {0, 1}) {
        SCOPED_TRACE(useCsv ? "text file" : "database");
        const QString at = useCsv ? csv() : mdb();
        QFile::remove(at);
        // The target's folder is never created, so the link stays dangling.
        ASSERT_TRUE(QFile::link(testsupport::tempDir() + "/unmounted/Vantrel" + (useCsv ? ".csv" : ".mdb"), at));
        testsupport::messageBoxes().clear();
        HistoryStore::Store fresh(g, engine);
        g.UseCSV = static_cast<std::int16_t>(useCsv);
        fill(3, 3);
        std::int32_t count = 3;
        fresh.SaveToDatabase(count);
        ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
        EXPECT_TRUE(testsupport::messageBoxes().shown()[0].prompt.startsWith("There was an error saving your data"));
        EXPECT_EQ(fresh.PendingCount(), 3u);
        EXPECT_TRUE(QFileInfo(at).isSymLink()) << "the link stays a link";
        // The flush must not create the missing folder to make the link work.
        EXPECT_FALSE(QFileInfo::exists(testsupport::tempDir() + "/unmounted"));
    }
}

// ---- Processes killed while they write ----

TEST_F(TextPurgeTest, APurgeKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    // 30,000 old lines and 30,000 recent ones, so the purge takes long enough to be killed in the
    // middle.
    const QByteArray header = "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n";
    const QByteArray oldLine = line(2), recentLine = line(-1);
    QByteArray old = header, recent;
    for (int i = 0; i < 30000; ++i) {
        old += oldLine;
        recent += recentLine;
    }
    const QByteArray original = old + recent;
    const QByteArray purged = header + recent;

    testsupport::writeFile(csv(), original);
    QElapsedTimer timer;
    timer.start();
    store.CleanDatabase();
    // A full purge is timed, at no less than 10 ms, to scale the kill delays from.
    const qint64 duration = std::max<qint64>(timer.elapsed(), 10);
    ASSERT_EQ(readAll(csv()), purged);

    // Kill delays from a tenth to three times the measured purge time.
    for (int tenths : {1, 3, 5, 7, 9, 30}) {
        testsupport::writeFile(csv(), original);
        // The child signals ready just before it starts the purge, so the delay counts from then.
        testsupport::killAfter(
            [this](const std::function<void()> &ready) {
                ready();
                store.CleanDatabase();
            },
            static_cast<int>(duration * tenths / 10) * 1000);
        const QByteArray after = readAll(csv());
        // The file must be either the whole original or the whole result: never a mix of the two.
        EXPECT_TRUE(after == original || after == purged) << "killed after " << tenths << "/10: " << after.size();
        store.CleanDatabase();
        EXPECT_EQ(readAll(csv()), purged);
    }
}

TEST_F(TextPurgeTest, AWriterKilledWhileAppendingLeavesAFileThatFlushAndPurgeCarryOn)
{
    // 200 samples all stamped on the day before the cutoff, so a later purge removes every one of
    // them.
    fill(200, 200);
    for (int n = 1; n <= 200; ++n)
        g.SaveDateArray[n] = cutoff().addDays(-1).addSecs(n);
    // A child flushes the same 200 samples again and again and is killed after each delay; ready
    // comes after its first flush.
    for (int delay : {0, 2, 10}) {
        testsupport::killAfter(
            [this](const std::function<void()> &ready) {
                for (bool first = true;; first = false) {
                    std::int32_t count = 200;
                    store.SaveToDatabase(count);
                    if (first)
                        ready();
                }
            },
            delay * 1000);
    }
    // At least the first flush's 200 lines are in the file.
    EXPECT_GE(csvLines().count(), 200);

    // A killed write may leave its last line unfinished; the next flush starts a line of its own.
    std::int32_t count = 1;
    g.SaveDateArray[1] = cutoff().addSecs(60);
    store.SaveToDatabase(count);
    // A sample one minute after the cutoff, which the purge must keep.
    const QByteArray recent = cutoff().date().toString("M/d/yyyy").toLatin1() + " 12:01:00 AM,0.5,120,15,0\r";
    EXPECT_EQ(csvLines().at(csvLines().size() - 2), recent);

    store.CleanDatabase();
    QList<QByteArray> kept = csvLines();
    ASSERT_EQ(kept.takeLast(), "");
    ASSERT_EQ(kept.takeLast(), recent);
    ASSERT_EQ(kept.takeFirst(), "#Date and Time, Sample Multiplier, Download, Upload, Ping\r");
    // Only fragments left by a killed write remain, and those cannot be dated.
    for (const QByteArray &l : kept)
        EXPECT_FALSE(l.contains(',')) << "only unfinished lines that cannot be dated stay: " << l.toStdString();
}

} // namespace
