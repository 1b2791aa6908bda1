#include "monitor/core/Ping.h"

#include "monitor/core/Module1.h"
#include "platform/icmp/SocketEchoTransport.h"
#include "platform/icmp/StandInEcho.h"
#include "platform/runtime/App.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

using icmp::StandInEcho;

namespace {

// ping holds a reference to g, so g must be declared before it.
class PingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emulated socket settings persist unless they are reset here and again in TearDown.
        icmp::resetEmulatedSockets();
        echo = std::make_shared<StandInEcho>();
        icmp::EchoTransport::setInstance(echo);
        g.PingHost = "127.0.0.1";
        g.PacketSize = 32;
        g.PingTimeout = 500;
    }
    void TearDown() override
    {
        icmp::EchoTransport::setInstance(nullptr);
        icmp::resetEmulatedSockets();
    }

    const QList<vb::MessageBoxRequest> &shown() { return testsupport::messageBoxes().shown(); }

    std::shared_ptr<StandInEcho> echo;
    Module1::Globals g;
    Ping::Pinger ping{g};
};

// The result of a probe that got no usable reply.
void expectEmpty(const Ping::PingResult &r)
{
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.RoundTrip, 0);
    EXPECT_FALSE(r.DataOK);
}

TEST(PingRecord, ReplyRecordLayout)
{
    // The offsets fix a 32-bit layout: DataPointer takes four bytes, since Options follows at 20,
    // and Data starts right after the system's own reply record.
    EXPECT_EQ(offsetof(Ping::ICMP_ECHO_REPLY, Status), 4u);
    EXPECT_EQ(offsetof(Ping::ICMP_ECHO_REPLY, RoundTripTime), 8u);
    EXPECT_EQ(offsetof(Ping::ICMP_ECHO_REPLY, DataSize), 12u);
    EXPECT_EQ(offsetof(Ping::ICMP_ECHO_REPLY, DataPointer), 16u);
    EXPECT_EQ(offsetof(Ping::ICMP_ECHO_REPLY, Options), 20u);
    EXPECT_EQ(offsetof(Ping::ICMP_ECHO_REPLY, Data), sizeof(::ICMP_ECHO_REPLY));
    EXPECT_EQ(sizeof(Ping::ICMP_ECHO_REPLY), 1028u);
}

TEST_F(PingTest, AnsweredProbe)
{
    for (std::int16_t size : {std::int16_t{32}, std::int16_t{1000}, std::int16_t{0}}) {
        g.PacketSize = size;
        echo->roundTripMs = 23;
        const Ping::PingResult r = ping.ProbeHost("127.0.0.1", 500);
        EXPECT_TRUE(r.Success) << size;
        EXPECT_EQ(r.RoundTrip, 23);
        EXPECT_TRUE(r.DataOK) << size;
        // The payload is PacketSize dashes, none at all for size 0, and the time-out reaches the
        // transport unchanged.
        EXPECT_EQ(echo->requests.back().payload, std::vector<std::uint8_t>(static_cast<std::size_t>(size), '-'));
        EXPECT_EQ(echo->requests.back().timeoutMs, 500u);
    }
    EXPECT_EQ(icmp::startedSockets(), 0) << "every start was cleaned up";
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(PingTest, DataThatDifferStillGiveTheRoundTrip)
{
    echo->replaceData = true;
    for (const char *data : {"", "-------------------------------X", "---"}) {
        // Replies that are empty, one byte wrong, or too short all fail the data check.
        echo->replyData.assign(data, data + std::strlen(data));
        const std::int32_t before = ping.BadPingReplies;
        // ProbeHost alone counts no bad reply; the single increment checked below comes from
        // GetPingTime.
        const Ping::PingResult r = ping.ProbeHost("127.0.0.1", 500);
        EXPECT_TRUE(r.Success);
        EXPECT_FALSE(r.DataOK) << data;
        // GetPingTime still returns the round trip of a reply whose data differ, and counts that
        // reply as bad.
        EXPECT_EQ(ping.GetPingTime(), 12);
        EXPECT_EQ(ping.BadPingReplies, before + 1);
    }
}

TEST_F(PingTest, UnansweredProbesCountAsBad)
{
    for (StandInEcho::Mode mode : {StandInEcho::Mode::Unanswered, StandInEcho::Mode::TimedOut}) {
        echo->mode = mode;
        expectEmpty(ping.ProbeHost("127.0.0.1", 500));
        const std::int32_t before = ping.BadPingReplies;
        // No reply gives a ping time of 0 and one more bad reply.
        EXPECT_EQ(ping.GetPingTime(), 0);
        EXPECT_EQ(ping.BadPingReplies, before + 1);
    }
    EXPECT_EQ(icmp::startedSockets(), 0);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(PingTest, BlankHostStartsNothing)
{
    // Start-up here would fail with a box, so the absence of any box proves that a blank or
    // all-space host starts no socket.
    icmp::setEmulatedSockets({10091, 0x0202, 32767, false}); // a start would show a message
    for (const char *host : {"", "   "}) {
        g.PingHost = host;
        EXPECT_EQ(ping.GetPingTime(), 0);
    }
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(echo->requests.empty());
    // Each blank host still counts as one bad reply.
    EXPECT_EQ(ping.BadPingReplies, 2);
}

TEST_F(PingTest, HostNamesMustBeResolvedFirst)
{
    expectEmpty(ping.ProbeHost("localhost", 500));
    ASSERT_EQ(shown().size(), 1);
    // A host name is not looked up: the user is asked to resolve it, and nothing is sent.
    EXPECT_EQ(shown()[0].prompt, "Please Resolve the ping host");
    EXPECT_EQ(shown()[0].buttons, vb::vbOKOnly);
    EXPECT_EQ(shown()[0].title, vb::App::Title());
    EXPECT_TRUE(echo->requests.empty());
    EXPECT_EQ(icmp::startedSockets(), 0);
}

// The sampling tick probes at every ping period: a host stored unresolved
// asks once, then pinging stays quiet until the host changes.
TEST_F(PingTest, AnUnresolvedHostAsksOncePerHostValue)
{
    // Counts only the resolve prompts among the recorded boxes.
    const auto asked = [this] {
        return std::count_if(shown().cbegin(), shown().cend(), [](const vb::MessageBoxRequest &box) {
            return box.prompt == "Please Resolve the ping host";
        });
    };
    const struct {
        const char *host;
        int probes;
        qsizetype askedAfter;
    } steps[] = {
        {"localhost", 30, 1},
        {"pinghost", 30, 2}, // another name, still unresolved
        {"127.0.0.1", 1, 2},
        {"pinghost", 5, 3}, // back after another host was pinged
    };
    for (const auto &step : steps) {
        g.PingHost = step.host;
        // Repeated probes of one unresolved host ask once; a different name, or the same name
        // after an address was pinged, asks again.
        for (int i = 0; i < step.probes; ++i)
            ping.GetPingTime();
        EXPECT_EQ(asked(), step.askedAfter) << step.host;
    }
    EXPECT_EQ(shown().size(), 3);
    EXPECT_EQ(echo->requests.size(), 1u) << "only the address was pinged";
    EXPECT_EQ(icmp::startedSockets(), 0);
}

TEST_F(PingTest, DottedAddresses)
{
    // Each part is reduced to a byte, so 300 becomes 44. Three parts give 0, while five parts, an
    // empty part or a letter throw std::invalid_argument.
    EXPECT_EQ(Ping::GetHostAddress("192.168.0.1"), inet_addr("192.168.0.1"));
    EXPECT_EQ(Ping::GetHostAddress("10.0.0.300"), inet_addr("10.0.0.44"));
    EXPECT_EQ(Ping::GetHostAddress("1.2.3"), 0u);
    EXPECT_THROW(Ping::GetHostAddress("1.2.3.4.5"), std::invalid_argument);
    EXPECT_THROW(Ping::GetHostAddress("1..3.4"), std::invalid_argument);
    EXPECT_THROW(Ping::GetHostAddress("1.b.3.4"), std::invalid_argument);

    ping.ProbeHost("127.0.0.300", 500);
    ASSERT_EQ(echo->requests.size(), 1u);
    EXPECT_EQ(echo->requests[0].destination, inet_addr("127.0.0.44"));

    // ProbeHost turns both the 0 address and the throwing texts into the empty result, with no box
    // and no started socket.
    for (const char *host : {"1.2.3", "1.2.3.4.5", "1.x.3.4"}) {
        expectEmpty(ping.ProbeHost(host, 500));
        EXPECT_EQ(icmp::startedSockets(), 0) << host;
    }
    EXPECT_EQ(echo->requests.size(), 1u) << "nothing is sent to 0.0.0.0 or a broken address";
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(PingTest, PayloadsThatCannotBeSentGiveTheEmptyResult)
{
    // Sizes above 1000 or below 0 send nothing and show nothing.
    for (std::int16_t size : {std::int16_t{1001}, std::int16_t{-1}}) {
        g.PacketSize = size;
        expectEmpty(ping.ProbeHost("127.0.0.1", 500));
    }
    EXPECT_TRUE(echo->requests.empty());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(icmp::startedSockets(), 0);
}

TEST_F(PingTest, SocketsThatCannotServe)
{
    const QString title = vb::App::Title();
    // The version word is shown low byte first, so 0x0900 reads as 0.9 and 0x0001 as 1.0. The
    // first case gives the OK-only not-responding text; an unsupported version or a socket limit
    // of 0 gives an exclamation box.
    struct Case {
        icmp::EmulatedSockets sockets;
        QString prompt;
        int buttons;
    } cases[] = {
        {{10091, 0x0202, 32767, false},
         "Windows Sockets For 32 bit Windows environments is Not successfully responding.",
         vb::vbOKOnly},
        {{0, 0x0900, 32767, false},
         "Windows Sockets Version 0.9 is Not supported by Windows Sockets For 32 bit Windows environments.",
         vb::vbExclamation},
        {{0, 0x0001, 32767, false},
         "Windows Sockets Version 1.0 is Not supported by Windows Sockets For 32 bit Windows environments.",
         vb::vbExclamation},
        {{0, 0x0202, 0, false}, "This application requires a minimum of 1 supported sockets.", vb::vbExclamation},
    };
    for (const Case &c : cases) {
        icmp::setEmulatedSockets(c.sockets);
        testsupport::messageBoxes().clear();
        expectEmpty(ping.ProbeHost("127.0.0.1", 500));
        ASSERT_EQ(shown().size(), 1) << c.prompt.toStdString();
        EXPECT_EQ(shown()[0].prompt, c.prompt);
        EXPECT_EQ(shown()[0].buttons, c.buttons);
        EXPECT_EQ(shown()[0].title, title);
        EXPECT_EQ(icmp::startedSockets(), 0);
    }
    EXPECT_TRUE(echo->requests.empty());
}

TEST_F(PingTest, ACleanupFailureOnlyShowsItsMessage)
{
    // Only cleanup fails here: the probe still succeeds, and the single box reports error -1 from
    // cleanup.
    icmp::setEmulatedSockets({0, 0x0202, 32767, true});
    const Ping::PingResult r = ping.ProbeHost("127.0.0.1", 500);
    EXPECT_TRUE(r.Success);
    EXPECT_TRUE(r.DataOK);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].prompt, "Windows Sockets Error -1 occurred in Cleanup.");
    EXPECT_EQ(shown()[0].buttons, vb::vbExclamation);
}

TEST_F(PingTest, GetPingTimeUsesTheSettings)
{
    g.PingHost = "127.0.0.2";
    g.PingTimeout = 250;
    echo->roundTripMs = 40;
    // GetPingTime probes g.PingHost with g.PingTimeout and returns the round trip; a good reply
    // adds no bad count.
    EXPECT_EQ(ping.GetPingTime(), 40);
    EXPECT_EQ(ping.BadPingReplies, 0);
    ASSERT_EQ(echo->requests.size(), 1u);
    EXPECT_EQ(echo->requests[0].destination, inet_addr("127.0.0.2"));
    EXPECT_EQ(echo->requests[0].timeoutMs, 250u);

    // A negative time-out reaches the transport as 0.
    g.PingTimeout = -5;
    ping.GetPingTime();
    EXPECT_EQ(echo->requests[1].timeoutMs, 0u) << "a negative time-out does not wait";
}

TEST(PingBytes, LoByteAndHiByte)
{
    // LoByte takes the lowest 8 bits and HiByte the next 8; higher bits are dropped, so 0x12345
    // gives 0x45 and 0x23.
    EXPECT_EQ(Ping::LoByte(257), 1);
    EXPECT_EQ(Ping::HiByte(257), 1);
    EXPECT_EQ(Ping::LoByte(0x0202), 2);
    EXPECT_EQ(Ping::HiByte(0x0900), 9);
    EXPECT_EQ(Ping::LoByte(0x12345), 0x45);
    EXPECT_EQ(Ping::HiByte(0x12345), 0x23);
}

TEST(PingReal, ProbeTheLoopback)
{
    if (!icmp::SocketEchoTransport::available())
        GTEST_SKIP() << "this host lets the user open no ICMP socket";
    // A null instance makes the pinger use the real transport.
    icmp::EchoTransport::setInstance(nullptr);
    Module1::Globals g;
    g.PacketSize = 32;
    Ping::Pinger ping{g};
    const Ping::PingResult r = ping.ProbeHost("127.0.0.1", 2000);
    EXPECT_TRUE(r.Success);
    EXPECT_TRUE(r.DataOK);
    EXPECT_GE(r.RoundTrip, 0);
    EXPECT_LT(r.RoundTrip, 2000);
    EXPECT_EQ(icmp::startedSockets(), 0);
}

} // namespace
