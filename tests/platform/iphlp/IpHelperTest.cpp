/*
 * Tests the IP Helper emulation: GetIfTable, GetIpAddrTable and GetBestInterface read from the
 * installed InterfaceSource and copy its rows into caller buffers laid out like the system's MIB
 * tables, a 4-byte count followed by fixed-size rows. The fixture installs a
 * StandInInterfaceSource whose rows and result codes each test sets, and removes it again in
 * TearDown. The LinkMapping tests cover the conversions from Linux link data to those row fields.
 */
#include "platform/iphlp/IpHelper.h"
#include "platform/iphlp/LinkMapping.h"
#include "platform/iphlp/StandInInterfaceSource.h"

#include <gtest/gtest.h>

#include <linux/if.h>
#include <linux/if_arp.h>

#include <cstring>
#include <memory>
#include <vector>

using iphlp::StandInInterfaceSource;

namespace {

class IpHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = std::make_shared<StandInInterfaceSource>();
        iphlp::InterfaceSource::setInstance(source);
    }
    void TearDown() override { iphlp::InterfaceSource::setInstance(nullptr); }

    // Shared with the installed instance, so rows and results set after SetUp are what the API
    // calls see.
    std::shared_ptr<StandInInterfaceSource> source;
};

// Copies 4 bytes at a byte offset with memcpy, since an offset into the byte buffer need not be
// aligned for a DWORD.
DWORD readDword(const std::vector<unsigned char> &buffer, std::size_t offset)
{
    DWORD value = 0;
    std::memcpy(&value, buffer.data() + offset, 4);
    return value;
}

// Pins the field offsets the copied tables depend on; the row sizes 860 and 24 are the strides the
// other tests use to read rows back.
TEST(IpHelperLayout, RowsHaveTheSystemsByteOffsets)
{
    EXPECT_EQ(sizeof(MIB_IFROW), 860u);
    EXPECT_EQ(offsetof(MIB_IFROW, wszName), 0u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwIndex), 512u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwType), 516u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwSpeed), 524u);
    EXPECT_EQ(offsetof(MIB_IFROW, bPhysAddr), 532u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwOperStatus), 544u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwInOctets), 552u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwInErrors), 568u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwInUnknownProtos), 572u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwOutOctets), 576u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwOutErrors), 592u);
    EXPECT_EQ(offsetof(MIB_IFROW, dwDescrLen), 600u);
    EXPECT_EQ(offsetof(MIB_IFROW, bDescr), 604u);

    EXPECT_EQ(sizeof(MIB_IPADDRROW), 24u);
    EXPECT_EQ(offsetof(MIB_IPADDRROW, dwAddr), 0u);
    EXPECT_EQ(offsetof(MIB_IPADDRROW, dwIndex), 4u);
    EXPECT_EQ(offsetof(MIB_IPADDRROW, dwMask), 8u);
    EXPECT_EQ(offsetof(MIB_IPADDRROW, dwBCastAddr), 12u);
    EXPECT_EQ(offsetof(MIB_IPADDRROW, wType), 22u);
}

TEST_F(IpHelperTest, SizeProtocolOfTheInterfaceTable)
{
    source->interfaceRows = {StandInInterfaceSource::makeInterface(5, IF_TYPE_ETHERNET_CSMACD, "eth0", 111, 222),
                             StandInInterfaceSource::makeInterface(2, IF_TYPE_SOFTWARE_LOOPBACK, "lo", 333, 444)};
    // A 4-byte entry count plus two 860-byte rows: 1724 bytes.
    const ULONG needed = 4 + 2 * 860;

    EXPECT_EQ(GetIfTable(nullptr, nullptr, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    ULONG size = 0;
    EXPECT_EQ(GetIfTable(nullptr, &size, 0), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);

    // One byte short: the call must still report the full size and leave the 0xAA fill untouched.
    std::vector<unsigned char> small(needed - 1, 0xAA);
    size = needed - 1;
    EXPECT_EQ(GetIfTable(reinterpret_cast<MIB_IFTABLE *>(small.data()), &size, 0), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(small[0], 0xAA) << "a short buffer is not written";

    std::vector<unsigned char> buffer(needed);
    // A last argument of 1 asks for a table sorted by index.
    EXPECT_EQ(GetIfTable(reinterpret_cast<MIB_IFTABLE *>(buffer.data()), &size, 1), NO_ERROR);
    // Row n starts at 4 + n x 860, so 4 + 512 is the first row's dwIndex, 4 + 552 its dwInOctets,
    // and 4 + 860 + 576 the second row's dwOutOctets.
    EXPECT_EQ(readDword(buffer, 0), 2u);
    // Sorted by index: lo (2) first, then eth0 (5).
    EXPECT_EQ(readDword(buffer, 4 + 512), 2u);
    EXPECT_EQ(readDword(buffer, 4 + 552), 333u);
    EXPECT_EQ(readDword(buffer, 4 + 860 + 512), 5u);
    EXPECT_EQ(readDword(buffer, 4 + 860 + 576), 222u);

    EXPECT_EQ(GetIfTable(reinterpret_cast<MIB_IFTABLE *>(buffer.data()), &size, 0), NO_ERROR);
    EXPECT_EQ(readDword(buffer, 4 + 512), 5u) << "unsorted keeps the source's order";
}

TEST_F(IpHelperTest, AnEmptyInterfaceTableStillHasItsHeader)
{
    ULONG size = 0;
    // With no interfaces the required size is just the 4-byte count, so a single DWORD is a big
    // enough buffer; its value of 99 shows the count is overwritten.
    EXPECT_EQ(GetIfTable(nullptr, &size, 1), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 4u);
    DWORD count = 99;
    EXPECT_EQ(GetIfTable(reinterpret_cast<MIB_IFTABLE *>(&count), &size, 1), NO_ERROR);
    EXPECT_EQ(count, 0u);
}

TEST_F(IpHelperTest, AddressRowsSortByAddressNotByTheirBytes)
{
    // The expected order is the numeric order of the addresses; comparing the stored network-order
    // DWORDs as integers on a little-endian host would put the loopback address first instead.
    source->addressRows = {StandInInterfaceSource::makeAddress(3, "192.168.1.5"),
                           StandInInterfaceSource::makeAddress(1, "127.0.0.1", "255.0.0.0"),
                           StandInInterfaceSource::makeAddress(3, "10.0.0.200")};
    ULONG size = 0;
    EXPECT_EQ(GetIpAddrTable(nullptr, &size, 1), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_EQ(size, 4u + 3 * 24);
    std::vector<unsigned char> buffer(size);
    ASSERT_EQ(GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE *>(buffer.data()), &size, 1), NO_ERROR);
    EXPECT_EQ(readDword(buffer, 0), 3u);
    EXPECT_EQ(readDword(buffer, 4), inet_addr("10.0.0.200"));
    EXPECT_EQ(readDword(buffer, 4 + 24), inet_addr("127.0.0.1"));
    // Offsets 4 and 8 into a 24-byte row are dwIndex and dwMask, so the loopback row keeps its own
    // index and the mask it was given.
    EXPECT_EQ(readDword(buffer, 4 + 24 + 4), 1u);
    EXPECT_EQ(readDword(buffer, 4 + 24 + 8), inet_addr("255.0.0.0"));
    EXPECT_EQ(readDword(buffer, 4 + 48), inet_addr("192.168.1.5"));
    EXPECT_EQ(GetIpAddrTable(nullptr, nullptr, 1), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(IpHelperTest, AnUnsupportedSourceReportsNotSupportedAndLeavesTheSize)
{
    // A failing source result is passed through, and the size out-parameter stays 0 instead of
    // being set.
    source->interfacesResult = ERROR_NOT_SUPPORTED;
    source->addressesResult = ERROR_NOT_SUPPORTED;
    ULONG size = 0;
    EXPECT_EQ(GetIfTable(nullptr, &size, 0), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(GetIpAddrTable(nullptr, &size, 1), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(size, 0u);
}

TEST_F(IpHelperTest, BestInterface)
{
    source->bestIndex = 7;
    DWORD index = 0;
    EXPECT_EQ(GetBestInterface(inet_addr("198.51.100.1"), &index), NO_ERROR);
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(source->lastBestDestination, inet_addr("198.51.100.1"));
    EXPECT_EQ(GetBestInterface(0, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    source->bestResult = ERROR_NETWORK_UNREACHABLE;
    index = 42;
    EXPECT_EQ(GetBestInterface(inet_addr("198.51.100.1"), &index), ERROR_NETWORK_UNREACHABLE);
    EXPECT_EQ(index, 42u) << "a failed look-up leaves the index alone";
}

// ifTypeOf turns an ARPHRD hardware type and a wireless flag into an interface type number;
// Ethernet gets a different number when the wireless flag is set, and ARPHRD_NONE maps to 1.
TEST(LinkMapping, InterfaceTypes)
{
    struct Case {
        unsigned arphrd;
        bool wireless;
        DWORD type;
    } cases[] = {
        {ARPHRD_ETHER, false, 6}, {ARPHRD_ETHER, true, 71}, {ARPHRD_LOOPBACK, false, 24},
        {ARPHRD_PPP, false, 23},  {ARPHRD_SLIP, false, 28}, {ARPHRD_IEEE802_TR, false, 9},
        {ARPHRD_FDDI, false, 15}, {ARPHRD_SIT, false, 131}, {ARPHRD_NONE, false, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(iphlp::ifTypeOf(c.arphrd, c.wireless), c.type) << "ARPHRD " << c.arphrd;
}

// operStatusOf combines the kernel operstate with interface flags. An unknown state is decided by
// the flags: up, running and loopback counts as operational, up alone as disconnected, and no
// flags as non-operational. A down link counts as disconnected when IFF_UP is set and as
// non-operational otherwise.
TEST(LinkMapping, OperationalStates)
{
    struct Case {
        unsigned operState;
        unsigned flags;
        DWORD status;
    } cases[] = {
        {IF_OPER_UP, IFF_UP | IFF_RUNNING, MIB_IF_OPER_STATUS_OPERATIONAL},
        {IF_OPER_UNKNOWN, IFF_UP | IFF_RUNNING | IFF_LOOPBACK, MIB_IF_OPER_STATUS_OPERATIONAL}, // the loopback
        {IF_OPER_UNKNOWN, IFF_UP, MIB_IF_OPER_STATUS_DISCONNECTED},
        {IF_OPER_UNKNOWN, 0, MIB_IF_OPER_STATUS_NON_OPERATIONAL},
        {IF_OPER_DOWN, IFF_UP, MIB_IF_OPER_STATUS_DISCONNECTED}, // cable out
        {IF_OPER_DOWN, 0, MIB_IF_OPER_STATUS_NON_OPERATIONAL},   // switched off
        {IF_OPER_LOWERLAYERDOWN, IFF_UP, MIB_IF_OPER_STATUS_DISCONNECTED},
        {IF_OPER_DORMANT, IFF_UP, MIB_IF_OPER_STATUS_CONNECTING},
        {IF_OPER_NOTPRESENT, IFF_UP, MIB_IF_OPER_STATUS_NON_OPERATIONAL},
    };
    for (const Case &c : cases)
        EXPECT_EQ(iphlp::operStatusOf(c.operState, c.flags), c.status) << "state " << c.operState;
}

// speedFromMbits multiplies by 1,000,000 into a 32-bit field: 4294 gives 4,294,000,000, just under
// 4,294,967,295, while 10000 would give 10^10 and is clamped; negative and zero speeds give 0.
TEST(LinkMapping, SpeedInBitsPerSecond)
{
    EXPECT_EQ(iphlp::speedFromMbits(-1), 0u);
    EXPECT_EQ(iphlp::speedFromMbits(0), 0u);
    EXPECT_EQ(iphlp::speedFromMbits(100), 100000000u);
    EXPECT_EQ(iphlp::speedFromMbits(1000), 1000000000u);
    EXPECT_EQ(iphlp::speedFromMbits(4294), 4294000000u);
    EXPECT_EQ(iphlp::speedFromMbits(10000), 0xFFFFFFFFu) << "held at the field's largest value, not wrapped";
}

} // namespace
