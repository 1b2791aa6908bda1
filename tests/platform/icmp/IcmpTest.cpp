/*
 * Tests the emulated socket start-up and clean-up calls and the ICMP echo calls, which send
 * through a replaceable icmp::EchoTransport. StandInEcho answers in the mode a test sets and
 * records each request it receives; SocketEchoTransport sends real echoes to the loopback address
 * when the host allows such sockets. The reply buffer holds a record whose fields are read at
 * fixed offsets: the address at 0, the status at 4, the round trip at 8, the data size at 12, the
 * data offset at 16 and the TTL at 20. The echoed data starts at offset 28.
 */
#include "platform/icmp/IcmpApi.h"
#include "platform/icmp/SocketEchoTransport.h"
#include "platform/icmp/StandInEcho.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using icmp::StandInEcho;

namespace {

// memcpy reads the four bytes even when they are not aligned, in host byte order.
DWORD readDword(const std::vector<unsigned char> &buffer, std::size_t offset)
{
    DWORD value = 0;
    std::memcpy(&value, buffer.data() + offset, 4);
    return value;
}

std::uint16_t readWord(const std::vector<unsigned char> &buffer, std::size_t offset)
{
    std::uint16_t value = 0;
    std::memcpy(&value, buffer.data() + offset, 2);
    return value;
}

class SocketsTest : public ::testing::Test {
protected:
    // Reset both before and after, so neither settings nor start-up counts carry from one test to
    // the next.
    void SetUp() override { icmp::resetEmulatedSockets(); }
    void TearDown() override { icmp::resetEmulatedSockets(); }
};

TEST_F(SocketsTest, StartupAgreesOnTheLowerVersion)
{
    // Versions are compared by major (low byte) and then minor (high byte): 0x0101 is 1.1 and
    // 0x0900 is 0.9, so 0.9 is agreed, and 0x0303 (3.3) against 0x0202 (2.2) gives 2.2.
    struct Case {
        WORD requested;
        WORD high;
        WORD agreed;
    } cases[] = {
        {0x0101, 0x0202, 0x0101}, {0x0202, 0x0202, 0x0202}, {0x0101, 0x0900, 0x0900}, {0x0303, 0x0202, 0x0202}};
    for (const Case &c : cases) {
        // The first field is the error that start-up returns, 0 here; the second is the highest
        // version offered.
        icmp::setEmulatedSockets({0, c.high, 32767, false});
        WSADATA data{};
        ASSERT_EQ(WSAStartup(c.requested, &data), 0);
        EXPECT_EQ(data.wVersion, c.agreed) << std::hex << c.requested << " against " << c.high;
        EXPECT_EQ(data.wHighVersion, c.high);
        EXPECT_EQ(data.iMaxSockets, 32767);
        EXPECT_EQ(WSACleanup(), 0);
    }
}

TEST_F(SocketsTest, CleanupWithoutStartupFails)
{
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    WSADATA data{};
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    // Each successful start-up is counted and needs its own clean-up; the third clean-up below
    // finds nothing left to end.
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(icmp::startedSockets(), 2);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST_F(SocketsTest, AFailingStartLeavesNothingToCleanUp)
{
    icmp::setEmulatedSockets({WSASYSNOTREADY, 0x0202, 32767, false});
    WSADATA data{};
    EXPECT_EQ(WSAStartup(0x0101, &data), WSASYSNOTREADY);
    // A failed start-up is not counted, and a null WSADATA is refused with an error code rather
    // than counted.
    EXPECT_EQ(icmp::startedSockets(), 0);
    EXPECT_EQ(WSAStartup(0x0101, nullptr), 10014);
}

class IcmpStandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        echo = std::make_shared<StandInEcho>();
        icmp::EchoTransport::setInstance(echo);
        handle = IcmpCreateFile();
    }
    void TearDown() override
    {
        IcmpCloseHandle(handle);
        icmp::EchoTransport::setInstance(nullptr);
    }

    DWORD send(const std::string &payload, std::vector<unsigned char> &reply, IPAddr to = inet_addr("127.0.0.1"))
    {
        // 500 ms time-out; the destination defaults to the loopback address.
        return IcmpSendEcho(handle, to, payload.data(), static_cast<WORD>(payload.size()), nullptr, reply.data(),
                            static_cast<DWORD>(reply.size()), 500);
    }

    std::shared_ptr<StandInEcho> echo;
    HANDLE handle = nullptr;
};

TEST_F(IcmpStandInTest, AnsweredEchoFillsTheReplyRecord)
{
    echo->roundTripMs = 17;
    std::vector<unsigned char> reply(1028, 0);
    // The result is the number of replies written, one here.
    ASSERT_EQ(send(std::string(32, '-'), reply), 1u);
    EXPECT_EQ(readDword(reply, 0), inet_addr("127.0.0.1")); // address
    EXPECT_EQ(readDword(reply, 4), IP_SUCCESS);             // status
    EXPECT_EQ(readDword(reply, 8), 17u);                    // round trip
    EXPECT_EQ(readWord(reply, 12), 32);                     // data size
    // The data follows straight after the 28-byte record; 28 + 32 fits in the 1028-byte buffer.
    EXPECT_EQ(readDword(reply, 16), 28u);                   // where the data lie
    EXPECT_EQ(reply[20], 64);                               // TTL
    // Read as a C string, which relies on the zero-filled buffer to end it.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(reply.data()) + 28), std::string(32, '-'));
    ASSERT_EQ(echo->requests.size(), 1u);
    EXPECT_EQ(echo->requests[0].timeoutMs, 500u);
    EXPECT_EQ(echo->requests[0].destination, inet_addr("127.0.0.1"));
}

TEST_F(IcmpStandInTest, FailedEchoesReportTheirStatus)
{
    struct Case {
        StandInEcho::Mode mode;
        ULONG status;
    } cases[] = {{StandInEcho::Mode::Unanswered, IP_DEST_HOST_UNREACHABLE},
                 {StandInEcho::Mode::TimedOut, IP_REQ_TIMED_OUT}};
    for (const Case &c : cases) {
        echo->mode = c.mode;
        std::vector<unsigned char> reply(1028, 0);
        EXPECT_EQ(send("----", reply), 0u);
        EXPECT_EQ(readDword(reply, 4), c.status);
        // The call returns 0, yet the status is still written and no data follows.
        EXPECT_EQ(reply[28], 0) << "no data on failure";
    }
}

TEST_F(IcmpStandInTest, RequestsThatCannotBeSentReachNoHost)
{
    std::vector<unsigned char> reply(1028, 0);
    // 28 + 1001 = 1029 bytes exceed the 1028-byte buffer, while 1000 fits exactly, as the last
    // check shows.
    EXPECT_EQ(send(std::string(1001, '-'), reply), 0u);
    EXPECT_EQ(readDword(reply, 4), IP_BUF_TOO_SMALL);
    // Destinations 0 and 0xFFFFFFFF are refused before they reach the transport.
    EXPECT_EQ(send("--", reply, 0), 0u);
    EXPECT_EQ(readDword(reply, 4), IP_BAD_DESTINATION);
    EXPECT_EQ(send("--", reply, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(readDword(reply, 4), IP_BAD_DESTINATION);
    EXPECT_TRUE(echo->requests.empty());

    std::vector<unsigned char> exact(1028, 0);
    EXPECT_EQ(send(std::string(1000, '-'), exact), 1u) << "1000 bytes fit a 1028-byte buffer";
    EXPECT_EQ(readWord(exact, 12), 1000);
}

TEST_F(IcmpStandInTest, AClosedHandleSendsNothing)
{
    HANDLE other = IcmpCreateFile();
    EXPECT_TRUE(IcmpCloseHandle(other));
    // A second close of the same handle fails, and a send through it reports IP_GENERAL_FAILURE.
    EXPECT_FALSE(IcmpCloseHandle(other));
    std::vector<unsigned char> reply(1028, 0);
    EXPECT_EQ(IcmpSendEcho(other, inet_addr("127.0.0.1"), "-", 1, nullptr, reply.data(), 1028, 100), 0u);
    EXPECT_EQ(readDword(reply, 4), IP_GENERAL_FAILURE);
    EXPECT_TRUE(echo->requests.empty());
}

TEST(IcmpSocket, EchoFromTheLoopback)
{
    using Kind = icmp::SocketEchoTransport::Kind;
    int tried = 0;
    // Each kind of socket is tried only where the host lets this user open it.
    for (Kind kind : {Kind::Datagram, Kind::Raw}) {
        if (!icmp::SocketEchoTransport::available(kind))
            continue;
        ++tried;
        icmp::EchoTransport::setInstance(std::make_shared<icmp::SocketEchoTransport>(kind));
        for (std::size_t size : {std::size_t{0}, std::size_t{32}, std::size_t{1000}}) {
            const std::string payload(size, '-');
            std::vector<unsigned char> reply(1028, 0);
            HANDLE handle = IcmpCreateFile();
            EXPECT_EQ(IcmpSendEcho(handle, inet_addr("127.0.0.1"), payload.data(), static_cast<WORD>(size), nullptr,
                                   reply.data(), 1028, 2000),
                      1u);
            IcmpCloseHandle(handle);
            EXPECT_EQ(readDword(reply, 4), IP_SUCCESS);
            EXPECT_EQ(readDword(reply, 0), inet_addr("127.0.0.1"));
            // A real round trip must stay within the 2000 ms time-out.
            EXPECT_LT(readDword(reply, 8), 2000u);
            EXPECT_GT(reply[20], 0) << "the reply's TTL";
            ASSERT_EQ(readWord(reply, 12), size);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(reply.data()) + 28, size), payload);
        }
    }
    icmp::EchoTransport::setInstance(nullptr);
    // The test is skipped only when neither kind of socket could be opened.
    if (tried == 0)
        GTEST_SKIP() << "this host lets the user open no ICMP socket";
}

} // namespace
