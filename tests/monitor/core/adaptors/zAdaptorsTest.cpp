#include "monitor/core/zAdaptors.h"

#include "platform/iphlp/StandInInterfaceSource.h"
#include "platform/runtime/App.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

using iphlp::StandInInterfaceSource;

namespace {

class AdaptorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = std::make_shared<StandInInterfaceSource>();
        iphlp::InterfaceSource::setInstance(source);
    }
    // Clearing the instance keeps later tests from reading this fixture's rows.
    void TearDown() override { iphlp::InterfaceSource::setInstance(nullptr); }

    void UpdateAdaptors(bool Full) { table.UpdateAdaptors(Full); }

    // Pushes one interface row and, only when address is not null, an address row with the same
    // index through the two-argument makeAddress, whose mask the first test reads back as
    // 255.255.255.0. The tests use the returned reference before the next row is pushed; row()
    // finds a row again afterwards.
    MIB_IFROW &addInterface(DWORD index, DWORD type, const char *name, const char *address, DWORD in = 0, DWORD out = 0)
    {
        source->interfaceRows.push_back(StandInInterfaceSource::makeInterface(index, type, name, in, out));
        if (address)
            source->addressRows.push_back(StandInInterfaceSource::makeAddress(index, address));
        return source->interfaceRows.back();
    }

    // Returns the first interface row with the given dwIndex, or nullptr; tests use it to change a
    // row between updates.
    MIB_IFROW *row(DWORD index)
    {
        for (MIB_IFROW &r : source->interfaceRows)
            if (r.dwIndex == index)
                return &r;
        return nullptr;
    }

    // The boxes add up over a test unless it clears them, so counts include those from earlier
    // updates.
    const QList<vb::MessageBoxRequest> &shown() { return testsupport::messageBoxes().shown(); }

    std::shared_ptr<StandInInterfaceSource> source;
    zAdaptors::AdaptorTable table;
    // These aliases must stay after table, because members are initialized in declaration order
    // and they bind to the table's own Adaptors and AdaptorCount.
    std::deque<AdaptorInfo> &Adaptors = table.Adaptors;
    std::int16_t &AdaptorCount = table.AdaptorCount;
};

// Builds the prompt of a failing full update: 9 and "Subscript out of range" give "9 - (0 - 0)
// Subscript out of range", a CRLF, then the contact line with the company name.
QString updateErrorText(int number, const QString &description)
{
    return QString::number(number) + " - (0 - 0) " + description + "\r\nError - IP Statistic Update - Please contact " +
           vb::App::CompanyName();
}

TEST_F(AdaptorsTest, FullUpdateFillsEveryField)
{
    MIB_IFROW &eth = addInterface(4, IF_TYPE_ETHERNET_CSMACD, "eth0", "192.168.1.20", 5000, 7000);
    eth.dwSpeed = 100000000;
    eth.dwInErrors = 3;
    eth.dwOutErrors = 4;
    eth.dwInUnknownProtos = 5;
    const char description[] = "Onboard Ethernet";
    // The field is zeroed, then filled without a terminator, so NUL bytes lie between the text and
    // the X set below.
    std::memset(eth.bDescr, 0, sizeof eth.bDescr);
    std::memcpy(eth.bDescr, description, sizeof description - 1);
    eth.bDescr[200] = 'X'; // past the given length: still part of the field
    source->bestIndex = 4;

    UpdateAdaptors(true);

    ASSERT_EQ(AdaptorCount, 1);
    const AdaptorInfo &a = Adaptors[0];
    EXPECT_EQ(a.IfIndex, 4);
    EXPECT_EQ(a.IPAddress, "192.168.1.20");
    EXPECT_EQ(a.SubnetMask, "255.255.255.0");
    EXPECT_EQ(a.Broadcast, "192.168.1.255");
    EXPECT_EQ(a.Speed, 100000000);
    // Type texts are padded to 15 characters and status texts to 20: "Ethernet" plus seven spaces,
    // "Operational" plus nine.
    EXPECT_EQ(a.AdaptorType, "Ethernet       ");
    EXPECT_EQ(a.OperStatus, "Operational         ");
    EXPECT_EQ(a.InErrors, 3);
    EXPECT_EQ(a.OutErrors, 4);
    EXPECT_EQ(a.InUnknownProtos, 5);
    // The zero bytes are dropped and the X at offset 200 is kept.
    EXPECT_EQ(a.Description, "Onboard EthernetX");
    EXPECT_EQ(a.IfName, "eth0");
    // IsBest follows from bestIndex 4 matching the record's IfIndex.
    EXPECT_TRUE(a.IsBest);
    EXPECT_EQ(a.InOctets, 5000);
    EXPECT_EQ(a.OutOctets, 7000);
    EXPECT_EQ(source->lastBestDestination, inet_addr(zAdaptors::BestRouteProbeAddress));
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(AdaptorsTest, LoopbackAndUnknownTypes)
{
    addInterface(1, IF_TYPE_SOFTWARE_LOOPBACK, "lo", nullptr);
    // The loopback's address row is pushed by hand to give it the mask 255.0.0.0.
    source->addressRows.push_back(StandInInterfaceSource::makeAddress(1, "127.0.0.1", "255.0.0.0"));
    addInterface(3, IF_TYPE_IEEE80211, "wlan0", "10.1.1.1");

    UpdateAdaptors(true);

    ASSERT_EQ(AdaptorCount, 2);
    // A loopback address gets " (localhost)" appended.
    EXPECT_EQ(Adaptors[0].IPAddress, "127.0.0.1 (localhost)");
    EXPECT_EQ(Adaptors[0].AdaptorType, "Loopback       ");
    // IF_TYPE_IEEE80211 has no type text, so the field is fifteen spaces.
    EXPECT_EQ(Adaptors[1].AdaptorType, QString(15, ' '));
    EXPECT_FALSE(Adaptors[0].IsBest) << "no best index was reported";
}

TEST_F(AdaptorsTest, SixteenAddressesFitSeventeenDoNot)
{
    for (DWORD i = 1; i <= 16; ++i)
        addInterface(i, IF_TYPE_ETHERNET_CSMACD, "eth", QStringLiteral("10.0.0.%1").arg(i).toLatin1().constData());
    UpdateAdaptors(true);
    EXPECT_EQ(AdaptorCount, 16);
    EXPECT_EQ(table.IPAddressCount, 16);
    EXPECT_EQ(Adaptors[15].IPAddress, "10.0.0.16");
    EXPECT_TRUE(shown().isEmpty());

    // A marker that would be overwritten if the failing update wrote any record.
    Adaptors[0].Description = "kept";
    addInterface(17, IF_TYPE_ETHERNET_CSMACD, "eth", "10.0.0.17");
    UpdateAdaptors(true);

    // A seventeenth address makes the full update fail with one critical box, error 9.
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].prompt, updateErrorText(9, "Subscript out of range"));
    EXPECT_EQ(shown()[0].title, "IP Statistic Update Error");
    EXPECT_EQ(shown()[0].buttons, vb::vbCritical);
    EXPECT_EQ(AdaptorCount, 16);
    EXPECT_EQ(Adaptors.size(), 16u);
    EXPECT_EQ(Adaptors[0].Description, "kept") << "the failed update touched no record";

    // Quick updates go on with the 16 rows that were stored.
    row(16)->dwInOctets = 900;
    UpdateAdaptors(false);
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(Adaptors[15].InOctets, 900);
    EXPECT_EQ(Adaptors.size(), 16u);
}

TEST_F(AdaptorsTest, CountersReadAsUnsigned)
{
    // As signed values these would be -1 and INT_MIN; they are read as 4294967295 and 2147483648.
    addInterface(2, IF_TYPE_ETHERNET_CSMACD, "eth0", "10.0.0.2", 0xFFFFFFFFu, 0x80000000u);
    UpdateAdaptors(true);
    const AdaptorInfo &a = Adaptors[0];
    EXPECT_EQ(a.InOctets, 4294967295.0);
    EXPECT_EQ(a.OutOctets, 2147483648.0);
    // A record's first full update sets no delta and takes the counters as its Last values.
    EXPECT_EQ(a.InDelta, 0);
    EXPECT_EQ(a.OutDelta, 0);
    EXPECT_EQ(a.LastIn, a.InOctets);
    EXPECT_EQ(a.LastOut, a.OutOctets);

    // The counter wraps past 2^32: one negative difference, left for the sampling tick to correct.
    row(2)->dwInOctets = 99;
    row(2)->dwOutOctets = 0x80000400u;
    UpdateAdaptors(false);
    // A quick update's delta is the plain difference from LastIn: 99 - 4294967295 = -4294967196.
    EXPECT_EQ(Adaptors[0].InDelta, 99.0 - 4294967295.0);
    // 0x80000400 - 0x80000000 = 0x400 = 1024.
    EXPECT_EQ(Adaptors[0].OutDelta, 1024);
    EXPECT_EQ(Adaptors[0].LastIn, 99);
}

TEST_F(AdaptorsTest, OnlyInterfacesWithAnAddressGetARecord)
{
    addInterface(2, IF_TYPE_ETHERNET_CSMACD, "eth0", "10.0.0.2");
    addInterface(3, IF_TYPE_ETHERNET_CSMACD, "eth1", nullptr);
    addInterface(0, IF_TYPE_ETHERNET_CSMACD, "ghost", nullptr);
    // eth1 has no address, and this address row for index 0 makes no record even though its
    // interface exists.
    source->addressRows.push_back(StandInInterfaceSource::makeAddress(0, "10.9.9.9"));
    UpdateAdaptors(true);
    EXPECT_EQ(AdaptorCount, 1);
    EXPECT_EQ(Adaptors[0].IfIndex, 2);
}

TEST_F(AdaptorsTest, TheFirstAddressInSortedOrderWins)
{
    addInterface(2, IF_TYPE_ETHERNET_CSMACD, "eth0", "10.0.0.9");
    source->addressRows.push_back(StandInInterfaceSource::makeAddress(2, "10.0.0.3"));
    UpdateAdaptors(true);
    EXPECT_EQ(Adaptors[0].IPAddress, "10.0.0.3");
}

TEST_F(AdaptorsTest, QuickUpdateRefreshesOnlyTheLiveFields)
{
    MIB_IFROW &eth = addInterface(2, IF_TYPE_ETHERNET_CSMACD, "eth0", "10.0.0.2", 100, 200);
    eth.dwSpeed = 1000;
    source->bestIndex = 2;
    UpdateAdaptors(true);

    MIB_IFROW *r = row(2);
    // Every field of the row and the address table changes, but a quick update reads only
    // counters, errors and status.
    r->dwSpeed = 5;
    r->dwType = IF_TYPE_PPP;
    r->dwInOctets = 150;
    r->dwOutOctets = 260;
    r->dwInErrors = 8;
    r->dwOperStatus = MIB_IF_OPER_STATUS_DISCONNECTED;
    std::memcpy(r->bDescr, "Changed", 7);
    source->addressRows[0] = StandInInterfaceSource::makeAddress(2, "10.0.0.99");
    source->bestIndex = 9;
    UpdateAdaptors(false);

    const AdaptorInfo &a = Adaptors[0];
    EXPECT_EQ(a.IPAddress, "10.0.0.2");
    // Description, speed, type, address and IsBest keep the full update's values.
    EXPECT_EQ(a.Description, "eth0");
    EXPECT_EQ(a.Speed, 1000);
    EXPECT_EQ(a.AdaptorType, "Ethernet       ");
    EXPECT_TRUE(a.IsBest);
    // The deltas come from the full update's Last values: 150 - 100 = 50 and 260 - 200 = 60.
    EXPECT_EQ(a.InDelta, 50);
    EXPECT_EQ(a.OutDelta, 60);
    EXPECT_EQ(a.InErrors, 8);
    EXPECT_EQ(a.OperStatus, "Disconnected        ");
    EXPECT_EQ(source->addressCalls, 2) << "only the full update asked (size, then rows)";
}

TEST_F(AdaptorsTest, RecordsStayWhereTheyAre)
{
    addInterface(5, IF_TYPE_ETHERNET_CSMACD, "eth0", "10.0.0.5", 10, 10);
    // lo (index 2) is pushed after eth0 (index 5), yet it gets the first record.
    addInterface(2, IF_TYPE_SOFTWARE_LOOPBACK, "lo", "127.0.0.1", 20, 20);
    UpdateAdaptors(true);
    ASSERT_EQ(AdaptorCount, 2);
    EXPECT_EQ(Adaptors[0].IfIndex, 2) << "rows are met in index order";
    EXPECT_EQ(Adaptors[1].IfIndex, 5);
    // Kept to check that a later append leaves the first record where it is.
    const AdaptorInfo *first = &Adaptors[0];

    // eth0 disappears: its record keeps its place and its last values.
    row(5)->dwInOctets = 30;
    UpdateAdaptors(false);
    // These first rows are eth0's, since index 5 and its address were pushed first.
    source->interfaceRows.erase(source->interfaceRows.begin());
    source->addressRows.erase(source->addressRows.begin());
    row(2)->dwInOctets = 25;
    UpdateAdaptors(false);
    EXPECT_EQ(Adaptors[1].IfIndex, 5);
    // The quick update before the erase stored 30, a delta of 30 - 10 = 20; the vanished interface
    // leaves both values unchanged.
    EXPECT_EQ(Adaptors[1].InOctets, 30);
    EXPECT_EQ(Adaptors[1].InDelta, 20);
    // lo's delta is 25 - 20 = 5.
    EXPECT_EQ(Adaptors[0].InDelta, 5);

    // A new interface comes after every record, and an old index comes back to its record.
    addInterface(1, IF_TYPE_PPP, "ppp0", "10.8.0.1");
    addInterface(5, IF_TYPE_ETHERNET_CSMACD, "eth0", "10.0.0.5", 40, 40);
    UpdateAdaptors(true);
    ASSERT_EQ(AdaptorCount, 3);
    EXPECT_EQ(Adaptors[0].IfIndex, 2);
    EXPECT_EQ(Adaptors[1].IfIndex, 5);
    // A full update of an existing record takes its delta from the stored value, 40 - 30 = 10,
    // instead of starting at zero.
    EXPECT_EQ(Adaptors[1].InDelta, 10);
    // Index 1 is the lowest, yet its new record goes after every existing one.
    EXPECT_EQ(Adaptors[2].IfIndex, 1);
    EXPECT_EQ(Adaptors[2].AdaptorType, "PPP            ");
    EXPECT_EQ(&Adaptors[0], first) << "appending moves no record";
}

TEST_F(AdaptorsTest, ARecordMadeByAQuickUpdateHasNoDescription)
{
    addInterface(2, IF_TYPE_ETHERNET_CSMACD, "eth0", "10.0.0.2");
    source->bestIndex = 2;
    // The address table of the last full update is empty; give it a row without an interface first.
    UpdateAdaptors(true);
    addInterface(3, IF_TYPE_ETHERNET_CSMACD, "eth1", nullptr);
    // The stored address rows are written directly: the second row names index 3, which has no
    // record.
    table.IPAddressRows[1] = StandInInterfaceSource::makeAddress(3, "10.0.0.3");
    table.IPAddressCount = 2;
    UpdateAdaptors(false);
    ASSERT_EQ(AdaptorCount, 2);
    EXPECT_EQ(Adaptors[1].IfIndex, 3);
    // A record made this way gets only what a quick update reads, which is counters, errors and
    // status.
    EXPECT_TRUE(Adaptors[1].IPAddress.isEmpty());
    EXPECT_TRUE(Adaptors[1].Description.isEmpty());
    EXPECT_EQ(Adaptors[1].Speed, 0);
    EXPECT_FALSE(Adaptors[1].IsBest);
    EXPECT_EQ(Adaptors[1].OperStatus, "Operational         ");
}

TEST_F(AdaptorsTest, FailuresOfAFullUpdate)
{
    addInterface(2, IF_TYPE_ETHERNET_CSMACD, "eth0", "10.0.0.2");
    UpdateAdaptors(true);
    ASSERT_EQ(AdaptorCount, 1);
    // Each case sets both results. A failing address table gives error 0 with no description, an
    // unsupported interface call gives its own OK-only box under the application title, and result
    // 31 gives error 9.
    struct Case {
        DWORD addresses;
        DWORD interfaces;
        QString prompt;
        int buttons;
        QString title;
    } cases[] = {
        {ERROR_NOT_SUPPORTED, NO_ERROR, updateErrorText(0, QString()), vb::vbCritical, "IP Statistic Update Error"},
        {NO_ERROR, ERROR_NOT_SUPPORTED, "IP Helper is not supported by this system.", vb::vbOKOnly, vb::App::Title()},
        {NO_ERROR, 31, updateErrorText(9, "Subscript out of range"), vb::vbCritical, "IP Statistic Update Error"},
    };
    for (const Case &c : cases) {
        source->addressesResult = c.addresses;
        source->interfacesResult = c.interfaces;
        // The counter moves in every case, so an unchanged InOctets shows that the failed update
        // wrote nothing.
        row(2)->dwInOctets += 100;
        const double before = Adaptors[0].InOctets;
        testsupport::messageBoxes().clear();
        UpdateAdaptors(true);
        ASSERT_EQ(shown().size(), 1) << c.prompt.toStdString();
        EXPECT_EQ(shown()[0].prompt, c.prompt);
        EXPECT_EQ(shown()[0].buttons, c.buttons);
        EXPECT_EQ(shown()[0].title, c.title);
        EXPECT_EQ(AdaptorCount, 1);
        EXPECT_EQ(Adaptors[0].InOctets, before) << "no record changed";

        testsupport::messageBoxes().clear();
        // With the same failing results, a quick update shows nothing.
        UpdateAdaptors(false);
        EXPECT_TRUE(shown().isEmpty()) << "quick updates fail silently";
    }
}

TEST_F(AdaptorsTest, AnEmptySystemLeavesTheCountAlone)
{
    UpdateAdaptors(true);
    EXPECT_EQ(AdaptorCount, 0);
    EXPECT_TRUE(Adaptors.empty());
    EXPECT_TRUE(shown().isEmpty());
}

TEST(AdaptorsHelpers, UnsignedToDouble)
{
    // The int32 bits are read as unsigned: -1 is 2^32 - 1 and INT_MIN is 2^31.
    EXPECT_EQ(zAdaptors::UnsignedToDouble(-1), 4294967295.0);
    EXPECT_EQ(zAdaptors::UnsignedToDouble(INT_MIN), 2147483648.0);
    EXPECT_EQ(zAdaptors::UnsignedToDouble(INT_MAX), 2147483647.0);
    EXPECT_EQ(zAdaptors::UnsignedToDouble(0), 0.0);
}

TEST(AdaptorsHelpers, FormatIPAddressReadsMemoryOrder)
{
    EXPECT_EQ(zAdaptors::FormatIPAddress(static_cast<std::int32_t>(inet_addr("192.168.0.1"))), "192.168.0.1");
    EXPECT_EQ(zAdaptors::FormatIPAddress(static_cast<std::int32_t>(inet_addr("10.200.3.255"))), "10.200.3.255");
    EXPECT_EQ(zAdaptors::FormatIPAddress(0), "0.0.0.0");
    EXPECT_EQ(zAdaptors::FormatIPAddress(1), "1.0.0.0");
}

TEST(AdaptorsHelpers, StatusAndTypeTexts)
{
    const char *status[] = {"Not operational", "Unreachable", "Disconnected", "Connecting", "Connected", "Operational"};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(zAdaptors::GetOperStatusText(code), status[code]);
    // Codes outside 0 to 5 give an empty text.
    EXPECT_EQ(zAdaptors::GetOperStatusText(6), "");
    EXPECT_EQ(zAdaptors::GetOperStatusText(-1), "");

    // Types not listed by the helper, such as 71 and 0, give an empty text.
    const std::pair<int, const char *> types[] = {{1, "Other"}, {6, "Ethernet"}, {9, "Tokenring"},
                                                  {15, "FDDI"}, {23, "PPP"},     {24, "Loopback"},
                                                  {28, "Slip"}, {71, ""},        {0, ""}};
    for (const auto &[type, text] : types)
        EXPECT_EQ(zAdaptors::GetIfTypeText(type), text) << type;
}

TEST(AdaptorsHost, TheHostsLoopbackIsListed)
{
    // A null instance makes the table read the host's real interfaces.
    iphlp::InterfaceSource::setInstance(nullptr);
    zAdaptors::AdaptorTable table;
    table.UpdateAdaptors(true);
    // Past MaxAddressRows the full update fails with a box, so the loopback cannot be checked.
    if (table.IPAddressCount > zAdaptors::MaxAddressRows)
        GTEST_SKIP() << "this host has more IPv4 addresses than the table holds";
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    bool found = false;
    for (const AdaptorInfo &a : table.Adaptors) {
        if (a.IfName != "lo")
            continue;
        found = true;
        EXPECT_EQ(a.IPAddress, "127.0.0.1 (localhost)");
        EXPECT_EQ(a.AdaptorType, "Loopback       ");
        EXPECT_EQ(a.OperStatus, "Operational         ");
        EXPECT_EQ(a.SubnetMask, "255.0.0.0");
    }
    EXPECT_TRUE(found);
}

} // namespace
