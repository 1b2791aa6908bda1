#include "platform/inet/Inet.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

void waitWhileExecuting(inet::Inet &control)
{
    while (control.StillExecuting())
        vb::DoEvents();
}

QList<QByteArray> readChunks(inet::Inet &control, int size)
{
    QList<QByteArray> chunks;
    for (QByteArray chunk = control.GetChunk(size); !chunk.isEmpty(); chunk = control.GetChunk(size))
        chunks.append(chunk);
    return chunks;
}

TEST(Inet, ExecuteSendsTheExtraHeaderAndGivesHeadersThenTheBodyInFullChunks)
{
    LocalHttpServer server;
    const QByteArray content = pattern(300 * 1024 + 17);
    server.on("/f.bin", [&](const auto &request) { return LocalHttpServer::file(request, content); });

    inet::Inet control;
    QList<int> states;
    QObject::connect(&control, &inet::Inet::StateChanged, [&](int state) { states.append(state); });
    control.Execute(server.url("/f.bin"), "GET", {}, "Range: bytes=0-\r\n");
    waitWhileExecuting(control);

    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].header("Range"), "bytes=0-");
    const QString headers = control.GetHeader();
    EXPECT_TRUE(headers.startsWith("HTTP/1.1 206 Partial Content\r\n")) << headers.toStdString();
    EXPECT_EQ(headers.mid(9, 3), "206");
    EXPECT_TRUE(headers.endsWith("\r\n\r\n"));
    EXPECT_EQ(control.GetHeader("Content-Length"), QString::number(content.size()));
    EXPECT_EQ(control.GetHeader("X-Missing"), "");

    const QList<QByteArray> chunks = readChunks(control, 1024);
    ASSERT_FALSE(chunks.isEmpty());
    for (qsizetype i = 0; i + 1 < chunks.size(); ++i)
        ASSERT_EQ(chunks[i].size(), 1024) << "only the last chunk may be short";
    EXPECT_EQ(chunks.last().size(), 17);
    EXPECT_EQ(chunks.join(), content);
    EXPECT_TRUE(states.contains(inet::icResponseCompleted));
    EXPECT_FALSE(states.contains(inet::icError));
}

TEST(Inet, ABodyCutShortGivesWhatArrivedAndReportsTheBrokenConnection)
{
    LocalHttpServer server;
    const QByteArray content = pattern(64 * 1024);
    server.on("/cut", [&](const auto &) {
        LocalHttpServer::Response response;
        response.body = content;
        response.dropAfter = 20000;
        return response;
    });
    inet::Inet control;
    int lastState = 0;
    QObject::connect(&control, &inet::Inet::StateChanged, [&](int state) { lastState = state; });
    control.Execute(server.url("/cut"), "GET", {}, "Range: bytes=0-\r\n");
    waitWhileExecuting(control);
    EXPECT_EQ(control.GetHeader("Content-Length"), "65536");
    EXPECT_EQ(readChunks(control, 1024).join(), content.left(20000));
    EXPECT_EQ(lastState, inet::icError);
    EXPECT_NE(control.ResponseCode(), 0);
}

TEST(Inet, ARefusedConnectionHasNoHeadersAndReportsTheErrorState)
{
    inet::Inet control;
    QList<int> states;
    QObject::connect(&control, &inet::Inet::StateChanged, [&](int state) { states.append(state); });
    control.Execute("http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()) + "/x", "GET");
    waitWhileExecuting(control);
    EXPECT_EQ(control.GetHeader(), "");
    EXPECT_TRUE(control.GetChunk(1024).isEmpty());
    EXPECT_EQ(states.last(), inet::icError);
    EXPECT_EQ(control.ResponseCode(), inet::ErrorCannotConnect);
    EXPECT_FALSE(control.ResponseInfo().isEmpty());
}

TEST(Inet, OpenUrlReturnsTheAnswerOfSuccessOnlyAndReportsOtherStatusesAsErrors)
{
    LocalHttpServer server;
    server.on("/v", [](const auto &) { return LocalHttpServer::status(200, "OK", "a|b|2.5.0|False"); });
    server.on("/gone", [](const auto &) { return LocalHttpServer::status(404, "Not Found", "x|y|9.9.9|False"); });

    inet::Inet control;
    int lastState = 0;
    QObject::connect(&control, &inet::Inet::StateChanged, [&](int state) { lastState = state; });
    EXPECT_EQ(control.OpenURL(server.url("/v?ProdID=p&ProdVer=1.0.0")), "a|b|2.5.0|False");
    EXPECT_EQ(server.requests.last().target, "/v?ProdID=p&ProdVer=1.0.0");
    EXPECT_FALSE(control.StillExecuting());
    EXPECT_EQ(lastState, inet::icResponseCompleted);

    // An error page is no answer, whatever it holds.
    EXPECT_EQ(control.OpenURL(server.url("/gone")), "");
    EXPECT_EQ(lastState, inet::icError);
    EXPECT_EQ(control.ResponseCode(), 404);
    EXPECT_EQ(control.ResponseInfo(), "Not Found");

    EXPECT_EQ(control.OpenURL("http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()) + "/v"), "");
    EXPECT_EQ(control.ResponseCode(), inet::ErrorCannotConnect);
}

TEST(Inet, CancelEndsTheRequestAndAnotherCanFollow)
{
    LocalHttpServer server;
    const QByteArray content = pattern(100 * 1024);
    server.on("/f", [&](const auto &request) { return LocalHttpServer::file(request, content); });
    inet::Inet control;
    control.Execute(server.url("/f"), "GET");
    waitWhileExecuting(control);
    EXPECT_EQ(control.GetChunk(1024).size(), 1024);
    control.Cancel();
    EXPECT_FALSE(control.StillExecuting());
    EXPECT_TRUE(control.GetChunk(1024).isEmpty());

    control.Execute(server.url("/f"), "GET", {}, "Range: bytes=1000-\r\n");
    waitWhileExecuting(control);
    EXPECT_EQ(control.GetHeader().mid(9, 3), "206");
    EXPECT_EQ(readChunks(control, 4096).join(), content.mid(1000));
}

TEST(Inet, OpenUrlRefusesAnAnswerLongerThanItsLimitWithoutReadingIt)
{
    struct Case {
        const char *name;
        qint64 padding;
        bool contentLength;
        bool accepted;
    };
    const QByteArray reply = "a|b|2.5.0|False";
    constexpr qint64 limit = 4096;
    const Case cases[] = {
        {"exactly the limit", limit - reply.size(), true, true},
        {"exactly the limit, no length", limit - reply.size(), false, true},
        {"one byte more", limit - reply.size() + 1, true, false},
        {"one byte more, no length", limit - reply.size() + 1, false, false},
        {"100 MB announced", 100 * 1024 * 1024, true, false},
        {"100 MB, no length", 100 * 1024 * 1024, false, false},
    };
    for (const Case &c : cases) {
        LocalHttpServer server;
        server.answerLimit = 200 * 1024 * 1024;
        server.on("/v", [&](const auto &) {
            LocalHttpServer::Response response = LocalHttpServer::status(200, "OK", reply);
            response.padding = c.padding;
            response.contentLength = c.contentLength;
            return response;
        });
        inet::Inet control;
        int lastState = 0;
        QObject::connect(&control, &inet::Inet::StateChanged, [&](int state) { lastState = state; });
        const QByteArray answer = control.OpenURLBytes(server.url("/v"), limit);
        if (c.accepted) {
            EXPECT_EQ(answer.size(), limit) << c.name;
            EXPECT_TRUE(answer.startsWith(reply)) << c.name;
            EXPECT_EQ(lastState, inet::icResponseCompleted) << c.name;
        } else {
            EXPECT_TRUE(answer.isEmpty()) << c.name;
            EXPECT_EQ(lastState, inet::icError) << c.name;
            EXPECT_EQ(control.ResponseCode(), inet::ErrorInvalidServerResponse) << c.name;
            EXPECT_FALSE(control.ResponseInfo().isEmpty()) << c.name;
        }
        // A refused answer stops the transfer: the server is not read to its end.
        EXPECT_LT(server.bytesSent(), 32 * 1024 * 1024) << c.name;
        EXPECT_FALSE(control.StillExecuting());
    }
}

TEST(Inet, HostileAnswersEndEachRequestOnce)
{
    LocalHttpServer server;
    server.requestLimit = 1000;
    QByteArray answer;
    server.on("/hostile", [&](const auto &) { return LocalHttpServer::raw(answer, 200); });
    // The server closes the connection when the headers have come in, and
    // the handler of their arrival takes its time, as a window that repaints
    // does: Qt's network thread meanwhile meets the close, so the request is
    // ended while Qt's own report of that end is on its way.
    const auto slowHandler = [&server](int state) {
        if (state != inet::icResponseReceived)
            return;
        server.endHeldAnswers();
        QThread::msleep(100);
    };
    // The server's watch fails the test on Qt's warning of a reply failed twice.
    for (const QByteArray &hostile : LocalHttpServer::hostileAnswers("/hostile")) {
        answer = hostile;
        const std::string name = hostile.left(60).toStdString();
        {
            // The download's way: the headers, then the request is ended.
            inet::Inet control;
            control.RequestTimeout = 10;
            QObject::connect(&control, &inet::Inet::StateChanged, slowHandler);
            control.Execute(server.url("/hostile"), "GET", {}, "Range: bytes=0-\r\n");
            waitWhileExecuting(control);
            control.Cancel();
            EXPECT_FALSE(control.StillExecuting()) << name;
        }
        {
            // The version check's way.
            inet::Inet control;
            control.RequestTimeout = 10;
            QObject::connect(&control, &inet::Inet::StateChanged, slowHandler);
            control.OpenURL(server.url("/hostile"), 4096);
            EXPECT_FALSE(control.StillExecuting()) << name;
        }
        // Whatever Qt still had on its way for these requests arrives now.
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
    }
}

TEST(Inet, ARequestEndedByAHandlerOfItsHeadersEndsOnceThoughTheServerFailedItMeanwhile)
{
    // The handler of the headers' arrival takes its time, as a window that
    // repaints does, and then ends the request, which the server has failed
    // meanwhile. The reply's own signal is still running, so the request is
    // let go while Qt's report of that failure is already on its way to it.
    const QByteArray cut(3000, 'x');
    const struct {
        const char *name;
        QByteArray answer;
    } cases[] = {
        {"an error status, then the close", "HTTP/1.1 404 Not Found\r\nContent-Length: 9000\r\n\r\n" + cut},
        {"a whole error page", "HTTP/1.1 404 Not Found\r\nContent-Length: 3000\r\n\r\n" + cut},
        {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n" + cut},
        {"a chunked body cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n" + cut},
    };
    for (const auto &c : cases) {
        LocalHttpServer server;
        server.on("/f", [&](const auto &) { return LocalHttpServer::raw(c.answer, 10000); });
        inet::Inet control;
        control.RequestTimeout = 10;
        bool cancelled = false;
        QObject::connect(&control, &inet::Inet::StateChanged, [&](int state) {
            if (state != inet::icResponseReceived)
                return;
            server.endHeldAnswers();
            // Qt's network thread meets the close meanwhile.
            QThread::msleep(100);
            control.Cancel();
            cancelled = true;
        });
        control.Execute(server.url("/f"), "GET");
        waitWhileExecuting(control);
        ASSERT_TRUE(cancelled) << c.name;
        EXPECT_FALSE(control.StillExecuting()) << c.name;
        // What Qt had on its way for the request arrives now; the server's
        // watch fails the test on Qt's warning of a reply failed twice.
        vb::DoEvents();
    }
}

TEST(Inet, AWaitEndsWhenTheProgramIsToldToEnd)
{
    // From the program's request to end, every event loop ends at once: a
    // wait without a time-out that went on asking for one would never end.
    LocalHttpServer server;
    server.on("/slow", [](const auto &) {
        LocalHttpServer::Response response = LocalHttpServer::status(200, "OK", "a|b|2.5.0|False");
        response.padding = 1000;
        response.trickleMs = 20;
        return response;
    });
    inet::Inet control;
    control.RequestTimeout = 0;
    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(control.OpenURL(server.url("/slow")), "");
    EXPECT_EQ(control.ResponseCode(), inet::ErrorOperationCancelled);
    EXPECT_FALSE(control.StillExecuting());
    // The application's own loop, run once, clears the request to end.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Each wait a caller makes: for the headers, for a chunk, for a whole answer.
enum class Wait { Headers, Chunk, OpenUrl };

TEST(Inet, EveryWaitEndsAtTheTimeOutHoweverSlowlyBytesKeepComing)
{
    struct Case {
        const char *name;
        Wait wait;
        qint64 headerPadding;
        qint64 padding;
        bool redirect;
    };
    // One byte every 20 ms: 2000 bytes take 40 s, far past the one-second time-out.
    // Each redirect takes 0.8 s, within the time-out, and leads to another.
    const Case cases[] = {
        {"headers a byte at a time", Wait::Headers, 2000, 0, false},
        {"redirects, each within the time-out", Wait::Headers, 40, 0, true},
        {"a body a byte at a time", Wait::Chunk, 0, 2000, false},
        {"open-URL answer a byte at a time", Wait::OpenUrl, 0, 2000, false},
        {"open-URL headers a byte at a time", Wait::OpenUrl, 2000, 0, false},
        {"open-URL redirects, each within the time-out", Wait::OpenUrl, 40, 0, true},
    };
    for (const Case &c : cases) {
        LocalHttpServer server;
        server.requestLimit = 100;
        server.on("/slow", [&](const auto &) {
            LocalHttpServer::Response response = LocalHttpServer::status(200, "OK", "a|b|2.5.0|False");
            if (c.redirect) {
                response = LocalHttpServer::status(302, "Found");
                response.headers.append(qMakePair(QByteArray("Location"), QByteArray("/slow")));
            }
            response.headerPadding = c.headerPadding;
            response.padding = c.padding;
            response.trickleMs = 20;
            return response;
        });
        inet::Inet control;
        control.RequestTimeout = 1;
        int lastState = 0;
        QObject::connect(&control, &inet::Inet::StateChanged, [&](int state) { lastState = state; });
        QElapsedTimer clock;
        clock.start();
        if (c.wait == Wait::OpenUrl) {
            EXPECT_EQ(control.OpenURL(server.url("/slow")), "") << c.name;
        } else {
            control.Execute(server.url("/slow"), "GET");
            waitWhileExecuting(control);
            if (c.wait == Wait::Headers) {
                EXPECT_EQ(control.GetHeader(), "") << c.name;
            } else {
                EXPECT_EQ(control.GetHeader().mid(9, 3), "200") << c.name;
                const QByteArray chunk = control.GetChunk(1024);
                EXPECT_TRUE(chunk.startsWith("a|b|2.5.0|False")) << c.name;
                EXPECT_LT(chunk.size(), 1024) << c.name;
                EXPECT_TRUE(control.GetChunk(1024).isEmpty()) << c.name;
            }
        }
        // Generous: only a wait that the trickle kept going takes this long.
        EXPECT_LT(clock.elapsed(), 15000) << c.name;
        EXPECT_EQ(lastState, inet::icError) << c.name;
        EXPECT_EQ(control.ResponseCode(), inet::ErrorTimeout) << c.name;
        EXPECT_FALSE(control.StillExecuting()) << c.name;
    }
}

} // namespace
