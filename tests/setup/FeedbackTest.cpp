#include "setup/Feedback.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace {

using Response = LocalHttpServer::Response;

TEST(Feedback, AnAnswerOfAHundredMegabytesIsRefusedWithoutBeingRead)
{
    for (const bool announced : {true, false}) {
        LocalHttpServer server;
        server.answerLimit = 200 * 1024 * 1024;
        server.on("/Uninstall.asp", [&](const auto &) {
            Response response = LocalHttpServer::status(200, "OK", "Thank you");
            response.padding = 100 * 1024 * 1024;
            response.contentLength = announced;
            return response;
        });
        EXPECT_FALSE(setup::Feedback::Send(QUrl(server.url("/Uninstall.asp?AppName=Vantrel")))) << announced;
        EXPECT_EQ(server.requests.size(), 1) << announced;
        // The request ends as soon as the answer shows its length: what the
        // server could hand over is what the connection holds, not the answer.
        EXPECT_LT(server.bytesSent(), 32 * 1024 * 1024) << announced;
    }
    // A short acknowledgement is an answer.
    LocalHttpServer server;
    server.on("/Uninstall.asp", [](const auto &) { return LocalHttpServer::status(200, "OK", "Thank you"); });
    EXPECT_TRUE(setup::Feedback::Send(QUrl(server.url("/Uninstall.asp?AppName=Vantrel"))));
}

TEST(Feedback, HostileAnswersEndTheRequestOnce)
{
    LocalHttpServer server;
    server.requestLimit = 1000;
    QByteArray answer;
    server.on("/Uninstall.asp", [&](const auto &) { return LocalHttpServer::raw(answer); });
    // The server's watch fails the test on Qt's warning of a reply failed twice.
    for (const QByteArray &hostile : LocalHttpServer::hostileAnswers("/Uninstall.asp")) {
        answer = hostile;
        const qsizetype before = server.requests.size();
        setup::Feedback::Send(QUrl(server.url("/Uninstall.asp?AppName=Vantrel")), 10);
        EXPECT_GT(server.requests.size(), before) << hostile.left(60).toStdString();
    }
}

} // namespace
