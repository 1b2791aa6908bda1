#include "monitor/controls/xp_progressbar/Xp_ProgressBar.h"
#include "monitor/windows/download/Animation.h"
#include "monitor/windows/download/frmDownload.h"
#include "platform/files/Paths.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Response = LocalHttpServer::Response;
using Request = LocalHttpServer::Request;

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
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostFile = testsupport::tempDir() + "/downloads/file.bin";
        destination = winpath::fromHost(testsupport::tempDir()) + "\\downloads\\file.bin";
        ASSERT_EQ(destination.mid(1, 2), ":\\");
    }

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
            const int n = served++;
            Response response = honourRange ? LocalHttpServer::file(request, content)
                                            : LocalHttpServer::file(Request{}, content);
            if (n < broken)
                response.dropAfter = response.body.size() / 2;
            return response;
        });
    }

    LocalHttpServer server;
    frmDownload dialog;
    QString hostFile;
    QString destination;
    int served = 0;
};

TEST_F(DownloadTest, AWholeFileArrivesByteForByteAndTheFirstRequestAsksFromByteZero)
{
    // 300 KB and one byte: the last chunk is a single byte and still counts.
    const QByteArray content = pattern(300 * 1024 + 1);
    server.on("/file.bin", [&](const Request &) {
        Response whole;
        whole.body = content; // a 200 to the ranged first request is accepted
        return whole;
    });

    QStringList seen;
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
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Animation1->Playing());

    // While it ran, the time left, the amounts, the rate and the share were shown.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].endsWith(" of 300 KB copied)")) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains(" sec (") || seen[0].contains(" min")) << seen[0].toStdString();
    EXPECT_TRUE(seen[1].endsWith("/Sec")) << seen[1].toStdString();
    EXPECT_TRUE(seen[2].endsWith("% of file.bin Completed")) << seen[2].toStdString();
}

TEST_F(DownloadTest, AfterAResetRetryResumesFromFourKilobytesBeforeTheEndAndTheFileIsComplete)
{
    const QByteArray content = pattern(400 * 1024 + 123);
    serveWithBreaks(content, 1);
    testsupport::messageBoxes().setNextAnswer(vb::vbRetry);

    EXPECT_TRUE(dialog.DownloadFile(server.url("/file.bin"), destination));

    EXPECT_EQ(readFile(hostFile), content);
    // The transfer layer may send a broken request once more on its own; the
    // resumed request is the last one.
    ASSERT_GE(server.requests.size(), 2);
    const qsizetype firstPart = content.size() / 2;
    EXPECT_EQ(server.requests.last().header("Range"), "bytes=" + QByteArray::number(firstPart - 4096) + "-");
    ASSERT_EQ(titles(), QStringList{"Download Incomplete"});
    const auto &box = testsupport::messageBoxes().shown().first();
    EXPECT_EQ(box.buttons, vb::vbRetryCancel + vb::vbExclamation);
    EXPECT_TRUE(box.prompt.startsWith("The connection with the server was reset.\r\rClick \"Retry\" to resume "
                                      "downloading the file.\r(Approximate time remaining: "));
    EXPECT_TRUE(box.prompt.endsWith(")\r\rClick \"Cancel\" to cancel downloading the file."));
}

TEST_F(DownloadTest, ARetryThatAsksForLessThanFourKilobytesStartsAtByteZero)
{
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
        int served = 0;
        server.on("/file.bin", [&](const Request &) {
            Response whole; // ignores the range every time
            whole.body = content;
            if (served++ == 0)
                whole.dropAfter = 50000;
            return whole;
        });
        auto boxes = std::make_shared<WatchedBoxes>();
        boxes->script.setNextAnswer(vb::vbRetry);
        boxes->script.setNextAnswer(answer);
        bool partialGoneWhenAsked = false;
        boxes->onShow = [&](const vb::MessageBoxRequest &request) {
            if (request.title == "Unable to Resume Download")
                partialGoneWhenAsked = !QFileInfo::exists(hostFile);
        };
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
        if (answer == vb::vbYes) {
            EXPECT_TRUE(result);
            EXPECT_EQ(readFile(hostFile), content);
        } else {
            EXPECT_FALSE(result);
            EXPECT_FALSE(QFileInfo::exists(hostFile));
        }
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
    const Case cases[] = {
        {204, "No Content", "No Content", "Nothing to download!", vb::vbInformation},
        {401, "Unauthorized", "Unauthorized", "Authorization failed!", vb::vbCritical},
        {404, "Not Found", "File Not Found", "The file, \"" + url + "\" was not found!", vb::vbCritical},
        {500, "Internal Server Error", "Error Downloading File",
         "The server returned the following response:\r\rHTTP/1.1 500 Internal Server Error\r", vb::vbCritical},
        {416, "Range Not Satisfiable", "Error Downloading File",
         "The server returned the following response:\r\rHTTP/1.1 416 Range Not Satisfiable\r", vb::vbCritical},
    };
    for (const Case &c : cases) {
        server.on("/file.bin", [&](const Request &) { return LocalHttpServer::status(c.status, c.reason, "body"); });
        testsupport::messageBoxes().clear();
        EXPECT_FALSE(dialog.DownloadFile(url, destination)) << c.status;
        ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1) << c.status;
        const auto &box = testsupport::messageBoxes().shown().first();
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.prompt, c.prompt);
        EXPECT_EQ(box.buttons, vb::vbOKOnly + c.buttons);
        EXPECT_FALSE(QFileInfo::exists(hostFile)) << c.status;
        EXPECT_NE(dialog.StatusLabel->text(), "Download completed!");
    }
}

TEST_F(DownloadTest, AServerThatIsNotThereCannotBeReached)
{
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
        response.contentLength = false;
        return response;
    });
    EXPECT_FALSE(dialog.DownloadFile(server.url("/file.bin"), destination));
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(hostFile));
}

TEST_F(DownloadTest, CancelByButtonOrEscapeDeletesThePartialFileWithoutAMessage)
{
    const QByteArray content = pattern(600 * 1024);
    server.on("/file.bin", [&](const Request &request) { return LocalHttpServer::file(request, content); });
    for (const bool escape : {false, true}) {
        frmDownload local;
        bool partialSeen = false;
        QObject::connect(local.Xp_ProgressBar1, &Xp_ProgressBarBase::PropertyChanged, [&](const QString &name) {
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
        EXPECT_EQ(local.StatusLabel->text(), "Cancelling...");
    }
}

TEST_F(DownloadTest, AFileLargerThanTheFreeSpaceIsRefused)
{
    server.on("/file.bin", [&](const Request &) {
        Response response;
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
    testsupport::writeFile(hostFile, pattern(50000));
    server.on("/file.bin", [&](const Request &request) { return LocalHttpServer::file(request, content); });
    EXPECT_TRUE(dialog.DownloadFile(server.url("/file.bin"), destination));
    EXPECT_EQ(readFile(hostFile), content);
}

} // namespace
