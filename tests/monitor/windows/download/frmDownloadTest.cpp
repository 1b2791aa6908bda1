#include "monitor/windows/download/frmDownload.h"
#include "controls/xp_progressbar/Xp_ProgressBar.h"
#include "monitor/windows/download/Animation.h"
#include "platform/files/Paths.h"
#include "platform/inet/Inet.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/FileModes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using testsupport::modeOf;
using testsupport::UmaskScope;
using Response = LocalHttpServer::Response;
using Request = LocalHttpServer::Request;

// Bytes are derived deterministically from each index, so a test can build the expected file again
// and compare it byte for byte.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 977) & 0xff);
    return bytes;
}

QByteArray readFile(const QString &hostPath)
{
    QFile file(hostPath);
    // An unreadable or missing file gives an empty array, which fails any comparison with served
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every wait of the dialog's transfers ends within this, so a transfer that
// goes wrong fails its test in seconds instead of holding it.
constexpr int kTestTimeoutSeconds = 10;

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // hostFile and destination name the same file. The first is the host's view, used for
        // checking; the second is the drive-letter form DownloadFile is given, and the assertion
        // requires it to start with a letter and ":\".
        hostFile = testsupport::tempDir() + "/downloads/file.bin";
        destination = winpath::fromHost(testsupport::tempDir()) + "\\downloads\\file.bin";
        ASSERT_EQ(destination.mid(1, 2), ":\\");
        dialog.Inet1->RequestTimeout = kTestTimeoutSeconds;
    }

    void TearDown() override
    {
        // The server's bounds end a transfer (or a retry loop) that would not end by itself.
        EXPECT_FALSE(server.limitReached()) << "a transfer ran into the test server's bounds";
    }

    // Returns the titles of the boxes shown so far, in the order they were shown.
    QStringList titles() const
    {
        QStringList list;
        for (const auto &box : testsupport::messageBoxes().shown())
            list.append(box.title);
        return list;
    }

    // Serves content at /file.bin; the first `broken` answers stop after half the body.
    void serveWithBreaks(const QByteArray &content, int broken, bool honourRange = true)
    {
        server.on("/file.bin", [this, content, broken, honourRange](const Request &request) {
            // served counts every answer over the fixture's life, so only the first `broken`
            // answers are cut. With honourRange false an empty request is passed, so the answer is
            // built as if no Range had been asked for.
            const int n = served++;
            Response response =
                honourRange ? LocalHttpServer::file(request, content) : LocalHttpServer::file(Request{}, content);
            if (n < broken)
                response.dropAfter = response.body.size() / 2;
            return response;
        });
    }

    // Serves content at /file.bin; every answer from the first byte stops after
    // dropAfter bytes, and a resume (from a later byte) gets resumed(request).
    // Answers are told apart by the range asked for, not by their number: the
    // transfer layer may send a broken request once more on its own.
    void serveBrokenFromStart(const QByteArray &content, qsizetype dropAfter,
                              std::function<Response(const Request &)> resumed = {})
    {
        server.on("/file.bin", [content, dropAfter, resumed](const Request &request) {
            // Requests that do not start at byte zero go to resumed when one is given. Without it,
            // every request is served from the content, and only those asking from byte zero are
            // cut.
            if (request.header("Range") != "bytes=0-" && resumed)
                return resumed(request);
            Response response = LocalHttpServer::file(request, content);
            if (request.header("Range") == "bytes=0-")
                response.dropAfter = dropAfter;
            return response;
        });
    }

    // Returns the Range header of each logged request in order, for checking where each retry
    // began.
    QList<QByteArray> rangesAsked() const
    {
        QList<QByteArray> ranges;
        for (const Request &request : server.requests)
            ranges.append(request.header("Range"));
        return ranges;
    }

    // Declared before dialog, so the dialog is destroyed first and the server outlives it.
    LocalHttpServer server;
    frmDownload dialog;
    QString hostFile;
    QString destination;
    // This is the answer counter used by serveWithBreaks; a test that declares its own local
    // served shadows it.
    int served = 0;
};

TEST_F(DownloadTest, AWholeFileArrivesByteForByteAndTheFirstRequestAsksFromByteZero)
{
    // 300 KB and one byte: the last chunk is a single byte and still counts.
    const QByteArray content = pattern(300 * 1024 + 1);
    // A plain 200 with the whole body answers the first request even though that request asked for
    // bytes=0-.
    server.on("/file.bin", [&](const Request &) {
        Response whole;
        whole.body = content; // a 200 to the ranged first request is accepted
        return whole;
    });

    QStringList seen;
    // Captures the time and rate labels at the bar's first nonzero value, then the window title at
    // the next Value change, since the title lags the bar by one step.
    QObject::connect(dialog.Xp_ProgressBar1, &Xp_ProgressBarBase::PropertyChanged, [&](const QString &name) {
        // The caption follows the bar, so it is read at the bar's next step.
        if (name == "Value" && dialog.Xp_ProgressBar1->Value() > 0 && seen.isEmpty())
            seen << dialog.TimeLabel->text() << dialog.RateLabel->text();
        else if (name == "Value" && seen.size() == 2)
            seen << dialog.windowTitle();
    });

    EXPECT_TRUE(dialog.DownloadFile(server.url("/file.bin"), destination));

    EXPECT_EQ(readFile(hostFile), content);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].header("Range"), "bytes=0-");
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    EXPECT_EQ(dialog.StatusLabel->text(), "Download completed!");
    EXPECT_EQ(dialog.SourceLabel->text(), "file.bin from 127.0.0.1");
    EXPECT_EQ(dialog.Xp_ProgressBar1->Max(), content.size());
    EXPECT_EQ(dialog.Xp_ProgressBar1->Value(), content.size());
    EXPECT_TRUE(dialog.windowTitle().startsWith("100% of file.bin Completed"));
    // On success the dialog hides itself and stops its animation.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Animation1->Playing());

    // While it ran, the time left, the amounts, the rate and the share were shown.
    ASSERT_EQ(seen.size(), 3);
    // 307201 bytes is 300.0009 KB, shown as "300 KB".
    EXPECT_TRUE(seen[0].endsWith(" of 300 KB copied)")) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains(" sec (") || seen[0].contains(" min")) << seen[0].toStdString();
    EXPECT_TRUE(seen[1].endsWith("/Sec")) << seen[1].toStdString();
    EXPECT_TRUE(seen[2].endsWith("% of file.bin Completed")) << seen[2].toStdString();
}

TEST_F(DownloadTest, AfterAResetRetryResumesFromFourKilobytesBeforeTheEndAndTheFileIsComplete)
{
    const QByteArray content = pattern(400 * 1024 + 123);
    // The first answer is cut after half the body, and the queued Retry answers the "Download
    // Incomplete" box.
    serveWithBreaks(content, 1);
    testsupport::messageBoxes().setNextAnswer(vb::vbRetry);

    EXPECT_TRUE(dialog.DownloadFile(server.url("/file.bin"), destination));

    EXPECT_EQ(readFile(hostFile), content);
    // The transfer layer may send a broken request once more on its own; the
    // resumed request is the last one.
    ASSERT_GE(server.requests.size(), 2);
    // The resume asks for 4096 bytes before the end of what arrived: 409723 bytes cut at 204861
    // gives bytes=200765-.
    const qsizetype firstPart = content.size() / 2;
    EXPECT_EQ(server.requests.last().header("Range"), "bytes=" + QByteArray::number(firstPart - 4096) + "-");
    ASSERT_EQ(titles(), QStringList{"Download Incomplete"});
    const auto &box = testsupport::messageBoxes().shown().first();
    EXPECT_EQ(box.buttons, vb::vbRetryCancel + vb::vbExclamation);
    // Prompts use \r for line breaks. The time remaining in the middle varies and is not checked.
    EXPECT_TRUE(box.prompt.startsWith("The connection with the server was reset.\r\rClick \"Retry\" to resume "
                                      "downloading the file.\r(Approximate time remaining: "));
    EXPECT_TRUE(box.prompt.endsWith(")\r\rClick \"Cancel\" to cancel downloading the file."));
}

TEST_F(DownloadTest, ARetryThatAsksForLessThanFourKilobytesStartsAtByteZero)
{
    // 3000 bytes received less 4096 would be negative, so the resume starts again from byte zero.
    const QByteArray content = pattern(6000); // broken after 3000 bytes
    serveWithBreaks(content, 1);
    EXPECT_TRUE(dialog.DownloadFile(server.url("/file.bin"), destination));
    // The transfer layer may itself send a request again when the connection
    // closes before any of the body was taken; the resumed request is the last.
    EXPECT_EQ(titles(), QStringList{"Download Incomplete"});
    ASSERT_GE(server.requests.size(), 2);
    EXPECT_EQ(server.requests.last().header("Range"), "bytes=0-");
    EXPECT_EQ(readFile(hostFile), content);
}

TEST_F(DownloadTest, CancelAfterAResetDeletesThePartialFile)
{
    serveWithBreaks(pattern(100 * 1024), 1);
    testsupport::messageBoxes().setNextAnswer(vb::vbCancel);
    // Answering Cancel at the incomplete-download box ends with false and deletes what was
    // written.
    EXPECT_FALSE(dialog.DownloadFile(server.url("/file.bin"), destination));
    EXPECT_EQ(titles(), QStringList{"Download Incomplete"});
    EXPECT_FALSE(QFileInfo::exists(hostFile));
    EXPECT_NE(dialog.StatusLabel->text(), "Download completed!");
}

// Answers like the scripted boxes and lets a test look around when a box is shown.
class WatchedBoxes final : public vb::MessageBoxService {
public:
    int show(const vb::MessageBoxRequest &request) override
    {
        // onShow runs before the scripted answer is taken, so a hook sees the files as they are
        // while the question is open.
        if (onShow)
            onShow(request);
        return script.show(request);
    }
    std::function<void(const vb::MessageBoxRequest &)> onShow;
    vb::ScriptedMessageBoxes script;
};

TEST_F(DownloadTest, AServerThatCannotResumeIsAskedAboutBeforeStartingAgain)
{
    const QByteArray content = pattern(200 * 1024 + 7);
    for (const int answer : {vb::vbYes, vb::vbNo}) {
        // This local served shadows the fixture's counter and starts at zero for each answer
        // tried.
        int served = 0;
        server.on("/file.bin", [&](const Request &) {
            Response whole; // ignores the range every time
            whole.body = content;
            if (served++ == 0)
                whole.dropAfter = 50000;
            return whole;
        });
        auto boxes = std::make_shared<WatchedBoxes>();
        // Answers are taken in order: Retry for "Download Incomplete", then Yes or No for "Unable
        // to Resume Download".
        boxes->script.setNextAnswer(vb::vbRetry);
        boxes->script.setNextAnswer(answer);
        bool partialGoneWhenAsked = false;
        // The partial file must already be gone by the time the second question appears.
        boxes->onShow = [&](const vb::MessageBoxRequest &request) {
            if (request.title == "Unable to Resume Download")
                partialGoneWhenAsked = !QFileInfo::exists(hostFile);
        };
        // setInstance returns the service that was in place, which is restored right after the
        // call so later code uses the shared scripted boxes again.
        const auto previous = vb::MessageBoxService::setInstance(boxes);
        const bool result = dialog.DownloadFile(server.url("/file.bin"), destination);
        vb::MessageBoxService::setInstance(previous);

        const auto &shown = boxes->script.shown();
        ASSERT_EQ(shown.size(), 2) << answer;
        EXPECT_EQ(shown[0].title, "Download Incomplete");
        EXPECT_EQ(shown[1].title, "Unable to Resume Download");
        EXPECT_EQ(shown[1].prompt, "The server is unable to resume this download.\r\rDo you want to continue anyway?");
        EXPECT_EQ(shown[1].buttons, vb::vbYesNo + vb::vbExclamation);
        EXPECT_TRUE(partialGoneWhenAsked) << answer;
        // Yes fetches the whole file again; No ends with false and no file on disk.
        if (answer == vb::vbYes) {
            EXPECT_TRUE(result);
            EXPECT_EQ(readFile(hostFile), content);
        } else {
            EXPECT_FALSE(result);
            EXPECT_FALSE(QFileInfo::exists(hostFile));
        }
        // Removes the file so the next answer starts without one.
        QFile::remove(hostFile);
    }
}

TEST_F(DownloadTest, EachFailingStatusShowsItsMessageAndGivesFalse)
{
    struct Case {
        int status;
        QByteArray reason;
        QString title;
        QString prompt;
        int buttons;
    };
    const QString url = server.url("/file.bin");
    // The 404 prompt quotes the URL asked for; the other failures show the server's status line
    // with \r breaks.
    const Case cases[] = {
        {204, "No Content", "No Content", "Nothing to download!", vb::vbInformation},
        {401, "Unauthorized", "Unauthorized", "Authorization failed!", vb::vbCritical},
        {404, "Not Found", "File Not Found", "The file, \"" + url + "\" was not found!", vb::vbCritical},
        {500, "Internal Server Error", "Error Downloading File",
         "The server returned the following response:\r\rHTTP/1.1 500 Internal Server Error\r", vb::vbCritical},
        {416, "Range Not Satisfiable", "Error Downloading File",
         "The server returned the following response:\r\rHTTP/1.1 416 Range Not Satisfiable\r", vb::vbCritical},
        // A part of the file that does not say where it starts is no answer to the first request.
        {206, "Partial Content", "Error Downloading File",
         "The server returned the following response:\r\rHTTP/1.1 206 Partial Content\r", vb::vbCritical},
    };
    for (const Case &c : cases) {
        // The handler reads c by reference, which holds because DownloadFile returns before the
        // loop moves on.
        server.on("/file.bin", [&](const Request &) { return LocalHttpServer::status(c.status, c.reason, "body"); });
        testsupport::messageBoxes().clear();
        EXPECT_FALSE(dialog.DownloadFile(url, destination)) << c.status;
        ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1) << c.status;
        const auto &box = testsupport::messageBoxes().shown().first();
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.prompt, c.prompt);
        // Every failing status gives a single OK-only box with the icon of its row.
        EXPECT_EQ(box.buttons, vb::vbOKOnly + c.buttons);
        EXPECT_FALSE(QFileInfo::exists(hostFile)) << c.status;
        EXPECT_NE(dialog.StatusLabel->text(), "Download completed!");
    }
}

TEST_F(DownloadTest, HostileAnswersEndTheDownloadAndLeaveNoPartialFile)
{
    // A hostile answer may draw repeated requests; TearDown still fails the test if this bound is
    // reached.
    server.requestLimit = 1000;
    QByteArray answer;
    server.on("/file.bin", [&](const Request &) { return LocalHttpServer::raw(answer); });
    // The server's watch fails the test on Qt's warning of a reply failed twice.
    for (const QByteArray &hostile : LocalHttpServer::hostileAnswers("/file.bin")) {
        answer = hostile;
        const std::string name = hostile.left(60).toStdString();
        testsupport::messageBoxes().clear();
        // Every question is answered Cancel: a retry would meet the same answer.
        for (int i = 0; i < 4; ++i)
            testsupport::messageBoxes().setNextAnswer(vb::vbCancel);
        const bool received = dialog.DownloadFile(server.url("/file.bin"), destination);
        // Whatever the outcome, the dialog must be idle and its transfer stopped. A false result
        // must also leave no file.
        EXPECT_FALSE(dialog.Busy()) << name;
        EXPECT_FALSE(dialog.Inet1->StillExecuting()) << name;
        if (!received) {
            EXPECT_FALSE(QFileInfo::exists(hostFile)) << name;
        }
        QFile::remove(hostFile);
    }
}

TEST_F(DownloadTest, AServerThatIsNotThereCannotBeReached)
{
    // The test expects a connection to closedPort() to fail, giving the box for a connection that
    // cannot be made.
    const QString url = "http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()) + "/file.bin";
    EXPECT_FALSE(dialog.DownloadFile(url, destination));
    ASSERT_EQ(titles(), QStringList{"Cannot Establish Connection"});
    EXPECT_EQ(testsupport::messageBoxes().shown().first().prompt,
              "Cannot establish connection.\r\rCheck your Internet connection and try again.");
    EXPECT_FALSE(QFileInfo::exists(hostFile));
}

TEST_F(DownloadTest, AnAnswerWithoutContentLengthEndsQuietlyWithFalse)
{
    server.on("/file.bin", [&](const Request &) {
        Response response;
        response.body = pattern(5000);
        // The server sends the body without a Content-Length header. The test expects false, with
        // no message and no file.
        response.contentLength = false;
        return response;
    });
    EXPECT_FALSE(dialog.DownloadFile(server.url("/file.bin"), destination));
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(hostFile));
}

// The program's end that comes while the dialog waits for the answer ends the
// process there: the transfer does not go on after it.
TEST_F(DownloadTest, TheProgramsEndWhileTheAnswerIsAwaitedEndsTheProcess)
{
    int ended = -1;
    server.on("/file.bin", [&](const Request &request) {
        // processEnds counts how often the process was ended. EndProgram is called from inside the
        // handler, and so during DownloadFile's wait, and exactly one end must be counted there.
        const int before = testsupport::processEnds();
        vb::EndProgram();
        ended = testsupport::processEnds() - before;
        return LocalHttpServer::file(request, pattern(1000));
    });
    dialog.DownloadFile(server.url("/file.bin"), destination);
    EXPECT_EQ(ended, 1);
}

TEST_F(DownloadTest, CancelByButtonOrEscapeDeletesThePartialFileWithoutAMessage)
{
    const QByteArray content = pattern(600 * 1024);
    server.on("/file.bin", [&](const Request &request) { return LocalHttpServer::file(request, content); });
    // Each round uses a fresh dialog with the same time-out, so a cancel in one round does not
    // carry over into the other.
    for (const bool escape : {false, true}) {
        frmDownload local;
        local.Inet1->RequestTimeout = kTestTimeoutSeconds;
        bool partialSeen = false;
        QObject::connect(local.Xp_ProgressBar1, &Xp_ProgressBarBase::PropertyChanged, [&](const QString &name) {
            // Acts once, after at least 100 KB has arrived, and records whether a partial file is
            // really on disk before cancelling.
            if (name != "Value" || local.Xp_ProgressBar1->Value() < 100 * 1024 || partialSeen)
                return;
            partialSeen = QFileInfo(hostFile).size() > 0;
            if (escape) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&local, &press);
            } else {
                local.CancelButton->click();
            }
        });
        EXPECT_FALSE(local.DownloadFile(server.url("/file.bin"), destination)) << escape;
        EXPECT_TRUE(partialSeen) << escape;
        EXPECT_FALSE(QFileInfo::exists(hostFile)) << escape;
        EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty()) << escape;
        // A cancel leaves the status at "Cancelling..." and shows no box.
        EXPECT_EQ(local.StatusLabel->text(), "Cancelling...");
    }
}

TEST_F(DownloadTest, AFileLargerThanTheFreeSpaceIsRefused)
{
    server.on("/file.bin", [&](const Request &) {
        Response response;
        // The length is set by hand, with contentLength false so the server adds no header of its
        // own. The test expects the transfer refused before the file is created.
        response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("999999999999999999")));
        response.contentLength = false;
        response.body = pattern(1000);
        return response;
    });
    EXPECT_FALSE(dialog.DownloadFile(server.url("/file.bin"), destination));
    ASSERT_EQ(titles(), QStringList{"Insufficient Disk Space"});
    EXPECT_EQ(testsupport::messageBoxes().shown().first().prompt,
              "There is not enough free space on disk for this file.\r\rPlease free up some disk space and try again.");
    EXPECT_FALSE(QFileInfo::exists(hostFile));
}

TEST_F(DownloadTest, ADestinationThatCannotBeWrittenIsAFileError)
{
    server.on("/file.bin", [&](const Request &request) { return LocalHttpServer::file(request, pattern(10000)); });
    // A folder at the file's path makes opening the file for writing fail with error 75.
    QDir().mkpath(hostFile); // a folder where the file should go
    EXPECT_FALSE(dialog.DownloadFile(server.url("/file.bin"), destination));
    ASSERT_EQ(titles(), QStringList{"Error Downloading File"});
    EXPECT_EQ(testsupport::messageBoxes().shown().first().prompt,
              "Cannot write file to disk.\r\rError 75: Path/File access error");
    EXPECT_TRUE(QFileInfo(hostFile).isDir()) << "the folder in the way is left alone";
}

TEST_F(DownloadTest, AFreshTransferReplacesALongerFileThatWasThere)
{
    const QByteArray content = pattern(3000);
    // A longer file of 50000 bytes is there first. The result must be exactly the 3000 new bytes,
    // with none of the old tail left.
    testsupport::writeFile(hostFile, pattern(50000));
    server.on("/file.bin", [&](const Request &request) { return LocalHttpServer::file(request, content); });
    EXPECT_TRUE(dialog.DownloadFile(server.url("/file.bin"), destination));
    EXPECT_EQ(readFile(hostFile), content);
}

TEST_F(DownloadTest, ALinkAtTheDestinationIsNeverFollowed)
{
    const QByteArray content = pattern(100 * 1024);
    const QByteArray precious = "the user's own file\n";
    const QString outside = testsupport::tempDir() + "/outside/file.txt";
    // A link is put where the file goes in one of three ways. It points to an existing outside
    // file before the transfer, or to an outside path that does not exist. Otherwise it replaces
    // the partial file while the "Download Incomplete" question is open.
    enum class When { BeforeTheTransfer, DanglingBeforeTheTransfer, BeforeTheResume };
    for (const When when : {When::BeforeTheTransfer, When::DanglingBeforeTheTransfer, When::BeforeTheResume}) {
        const int n = static_cast<int>(when);
        QFile::remove(hostFile);
        QFile::remove(outside);
        if (when != When::DanglingBeforeTheTransfer) {
            testsupport::writeFile(outside, precious);
            QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        QDir().mkpath(QFileInfo(hostFile).absolutePath());
        QDir().mkpath(QFileInfo(outside).absolutePath());
        // Only the resume case cuts the first answer at half, which brings up the question whose
        // hook swaps in the link.
        serveBrokenFromStart(content, when == When::BeforeTheResume ? content.size() / 2 : -1);
        auto boxes = std::make_shared<WatchedBoxes>();
        boxes->onShow = [&](const vb::MessageBoxRequest &request) {
            // The partial file is put aside and a link takes its name while the question is open.
            if (request.title == "Download Incomplete") {
                QFile::remove(hostFile);
                QFile::link(outside, hostFile);
            }
        };
        boxes->script.setNextAnswer(vb::vbRetry);
        const auto previous = vb::MessageBoxService::setInstance(boxes);
        if (when != When::BeforeTheResume) {
            // In the other two cases the link is there before DownloadFile starts, so the first
            // write already meets it.
            ASSERT_TRUE(QFile::link(outside, hostFile));
        }
        const bool result = dialog.DownloadFile(server.url("/file.bin"), destination);
        vb::MessageBoxService::setInstance(previous);

        EXPECT_FALSE(result) << n;
        QStringList titles;
        for (const auto &box : boxes->script.shown())
            titles.append(box.title);
        // The resume case shows the incomplete-download question first; every case ends with the
        // file error.
        const QStringList expected = when == When::BeforeTheResume
                                         ? QStringList{"Download Incomplete", "Error Downloading File"}
                                         : QStringList{"Error Downloading File"};
        ASSERT_EQ(titles, expected) << n;
        EXPECT_EQ(boxes->script.shown().last().prompt,
                  "Cannot write file to disk.\r\rError 75: Path/File access error");
        // The outside file keeps its content and its 0600 mode, and a dangling link is not used to
        // create it.
        if (when == When::DanglingBeforeTheTransfer) {
            EXPECT_FALSE(QFileInfo::exists(outside)) << "nothing is created through the link";
        } else {
            EXPECT_EQ(readFile(outside), precious) << n;
            EXPECT_EQ(modeOf(outside), 0600u) << n;
        }
        EXPECT_TRUE(QFileInfo(hostFile).isSymLink()) << "a link the dialog did not make is left alone";
    }
}

TEST_F(DownloadTest, TheFileIsItsOwnersAloneWhateverTheUmask)
{
    // The umask is 0 for the whole test, so the expected 0600 mode cannot come from the umask.
    const UmaskScope open(0);
    const QByteArray content = pattern(64 * 1024 + 5);
    enum class Start { Fresh, OverAFileOthersCouldWrite, Resumed };
    for (const Start start : {Start::Fresh, Start::OverAFileOthersCouldWrite, Start::Resumed}) {
        const int n = static_cast<int>(start);
        QFile::remove(hostFile);
        serveBrokenFromStart(content, start == Start::Resumed ? content.size() / 2 : -1);
        // Someone who could write the old file keeps it open through the transfer.
        QFile other(hostFile);
        if (start == Start::OverAFileOthersCouldWrite) {
            testsupport::writeFile(hostFile, pattern(1000));
            ASSERT_TRUE(QFile::setPermissions(hostFile, QFileDevice::Permissions(0x6666)));
            ASSERT_TRUE(other.open(QIODevice::ReadWrite));
        }
        // The Retry answers the incomplete-download box in the resumed case.
        testsupport::messageBoxes().setNextAnswer(vb::vbRetry);

        EXPECT_TRUE(dialog.DownloadFile(server.url("/file.bin"), destination)) << n;
        // Each start, whether fresh, over an old file or resumed, ends with mode 0600.
        EXPECT_EQ(modeOf(hostFile), 0600u) << n;
        if (other.isOpen()) {
            other.seek(0);
            other.write("changed by someone else");
            other.close();
        }
        // The content read from the path must still be exactly what was served, despite the write
        // through other.
        EXPECT_EQ(readFile(hostFile), content) << n;
    }
}

TEST_F(DownloadTest, AResumedPartMustStartWhereItWasAskedFor)
{
    const QByteArray content = pattern(200 * 1024 + 3);
    struct Case {
        const char *name;
        QByteArray contentRange; // of the answer to the resume; "" leaves it out
        qsizetype from;          // where that answer's body really starts
        int answer;              // to "Unable to Resume Download"
    };
    const QByteArray total = QByteArray::number(content.size());
    const QByteArray last = QByteArray::number(content.size() - 1);
    // The first answer is cut at 50000 bytes, so the resume asks for bytes=45904- (50000 - 4096).
    // Each row answers with a part that does not start there, or that does not match the length
    // first announced. Each must bring up "Unable to Resume Download".
    const Case cases[] = {
        {"the whole file as a part", "bytes 0-" + last + "/" + total, 0, vb::vbYes},
        {"a part further on", "bytes 90000-" + last + "/" + total, 90000, vb::vbYes},
        {"a part of another length of file", "", -1, vb::vbYes},
        {"no range at all", "", 0, vb::vbYes},
        {"the whole file as a part, refused", "bytes 0-" + last + "/" + total, 0, vb::vbNo},
    };
    for (const Case &c : cases) {
        QFile::remove(hostFile);
        bool resumed = false;
        server.on("/file.bin", [&](const Request &request) {
            Response response = LocalHttpServer::file(request, content);
            // resumed keeps the request from byte zero that follows a Yes from being cut again.
            if (request.header("Range") == "bytes=0-" && !resumed) {
                response.dropAfter = 50000;
            } else if (request.header("Range") != "bytes=0-") {
                resumed = true;
                response.status = 206;
                response.reason = "Partial Content";
                // The file helper's headers are dropped so that only the row's Content-Range, if
                // any, is sent.
                response.headers.clear();
                if (c.from < 0) { // what the server now has is longer than what it announced first
                    // Starts at the right byte but claims a total 100 bytes longer than the first
                    // answer gave.
                    response.headers.append({"Content-Range", "bytes 45904-" + QByteArray::number(content.size() + 99) +
                                                                  "/" + QByteArray::number(content.size() + 100)});
                    response.body = content.mid(45904) + QByteArray(100, 'x');
                } else {
                    if (!c.contentRange.isEmpty())
                        response.headers.append({"Content-Range", c.contentRange});
                    response.body = content.mid(c.from);
                }
            }
            return response;
        });
        testsupport::messageBoxes().clear();
        testsupport::messageBoxes().setNextAnswer(vb::vbRetry);
        testsupport::messageBoxes().setNextAnswer(c.answer);

        const bool result = dialog.DownloadFile(server.url("/file.bin"), destination);

        QStringList titles;
        for (const auto &box : testsupport::messageBoxes().shown())
            titles.append(box.title);
        EXPECT_EQ(titles, (QStringList{"Download Incomplete", "Unable to Resume Download"})) << c.name;
        // After the resume, Yes asks for the file again from its first byte.
        const QList<QByteArray> ranges = rangesAsked();
        const qsizetype resume = ranges.indexOf("bytes=45904-");
        ASSERT_GE(resume, 1) << c.name;
        // After the resume, Yes adds exactly one request from byte zero and No adds none.
        EXPECT_EQ(ranges.mid(resume + 1), c.answer == vb::vbYes ? QList<QByteArray>{"bytes=0-"} : QList<QByteArray>{})
            << c.name;
        if (c.answer == vb::vbYes) {
            EXPECT_TRUE(result) << c.name;
            EXPECT_EQ(readFile(hostFile), content) << c.name;
        } else {
            EXPECT_FALSE(result) << c.name;
            EXPECT_FALSE(QFileInfo::exists(hostFile)) << c.name;
        }
        // Clears the log so that indexOf in the next row finds that row's resume.
        server.requests.clear();
    }
}

TEST_F(DownloadTest, NothingBeyondTheAnnouncedLengthIsWritten)
{
    const QByteArray content = pattern(100 * 1024 + 11);
    // The first answer is cut at 30000, so the resume asks for bytes=25904-. Its answer has no
    // length and pads with endless 'x' bytes, yet the file must still end at the length first
    // announced.
    serveBrokenFromStart(content, 30000, [&](const Request &request) {
        // The right part, but without a length and followed by bytes without end.
        Response response = LocalHttpServer::file(request, content);
        response.contentLength = false;
        response.padding = -1;
        response.padChar = 'x';
        return response;
    });
    testsupport::messageBoxes().setNextAnswer(vb::vbRetry);
    EXPECT_TRUE(dialog.DownloadFile(server.url("/file.bin"), destination));
    EXPECT_EQ(readFile(hostFile), content);
    EXPECT_EQ(rangesAsked().last(), "bytes=25904-");
}

TEST_F(DownloadTest, ADownloadEndsAtItsTimeOutHoweverSlowlyBytesKeepComing)
{
    struct Case {
        const char *name;
        qint64 headerPadding;
        qint64 padding;
        bool redirect;
        QStringList titles;
    };
    // A byte every 20 ms: 2000 bytes take 40 s, far past the time-out of one
    // second. Each redirect takes 0.8 s, within the time-out, and leads to another.
    const Case cases[] = {
        {"headers a byte at a time", 2000, 0, false, {"Cannot Establish Connection"}},
        {"redirects, each within the time-out", 40, 0, true, {"Cannot Establish Connection"}},
        {"the file a byte at a time", 0, 2000, false, {"Download Incomplete"}},
    };
    for (const Case &c : cases) {
        QFile::remove(hostFile);
        server.requests.clear();
        server.on("/file.bin", [&](const Request &) {
            Response response;
            if (c.redirect) {
                // Each redirect points back to the same path, so the chain never ends on its own.
                response = LocalHttpServer::status(302, "Found");
                response.headers.append(qMakePair(QByteArray("Location"), QByteArray("/file.bin")));
            }
            response.body = pattern(10000);
            response.headerPadding = c.headerPadding;
            response.padding = c.padding;
            response.trickleMs = 20;
            return response;
        });
        testsupport::messageBoxes().clear();
        testsupport::messageBoxes().setNextAnswer(vb::vbCancel);
        // A one-second time-out, set on the shared dialog for every row.
        dialog.Inet1->RequestTimeout = 1;
        QElapsedTimer clock;
        clock.start();

        EXPECT_FALSE(dialog.DownloadFile(server.url("/file.bin"), destination)) << c.name;

        // Generous: only a wait that the trickle kept going takes this long.
        EXPECT_LT(clock.elapsed(), 20000) << c.name;
        QStringList titles;
        for (const auto &box : testsupport::messageBoxes().shown())
            titles.append(box.title);
        EXPECT_EQ(titles, c.titles) << c.name;
        // Every row ends with ErrorTimeout as the response code and no file, whether the time-out
        // hit the headers, a redirect chain or the body.
        EXPECT_EQ(dialog.Inet1->ResponseCode(), inet::ErrorTimeout) << c.name;
        EXPECT_FALSE(QFileInfo::exists(hostFile)) << c.name;
        EXPECT_FALSE(dialog.Busy());
    }
}

} // namespace
