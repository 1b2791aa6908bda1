/*
 * Serves test-set tables through the interface-source calls. Each call returns the test's chosen
 * result code and copies its rows or index out only when that code is NO_ERROR. Calls and the last
 * destination asked about are recorded for the test to check. The two factories build rows with
 * the fields tests use.
 */
#include "platform/iphlp/StandInInterfaceSource.h"

#include <algorithm>
#include <cstring>

namespace iphlp {

DWORD StandInInterfaceSource::interfaces(std::vector<MIB_IFROW> &rows)
{
    // Failing calls are counted too, and on failure rows is left untouched.
    ++interfaceCalls;
    if (interfacesResult == NO_ERROR)
        rows = interfaceRows;
    return interfacesResult;
}

DWORD StandInInterfaceSource::addresses(std::vector<MIB_IPADDRROW> &rows)
{
    ++addressCalls;
    if (addressesResult == NO_ERROR)
        rows = addressRows;
    return addressesResult;
}

DWORD StandInInterfaceSource::bestInterface(IPAddr destination, DWORD &index)
{
    // The destination is recorded before the result is checked, so a failing call still shows what
    // was asked.
    lastBestDestination = destination;
    if (bestResult == NO_ERROR)
        index = bestIndex;
    return bestResult;
}

MIB_IFROW StandInInterfaceSource::makeInterface(DWORD index, DWORD type, const std::string &name, DWORD inOctets,
                                                DWORD outOctets, DWORD operStatus)
{
    MIB_IFROW row{};
    row.dwIndex = index;
    row.dwType = type;
    row.dwInOctets = inOctets;
    row.dwOutOctets = outOctets;
    row.dwOperStatus = operStatus;
    row.dwAdminStatus = MIB_IF_ADMIN_STATUS_UP;
    for (std::size_t i = 0; i < name.size() && i < 255; ++i)
        row.wszName[i] = static_cast<unsigned char>(name[i]);
    // The description repeats the name, capped at 255 bytes.
    row.dwDescrLen = static_cast<DWORD>(std::min<std::size_t>(name.size(), 255));
    std::memcpy(row.bDescr, name.data(), row.dwDescrLen);
    return row;
}

MIB_IPADDRROW StandInInterfaceSource::makeAddress(DWORD index, const char *address, const char *mask)
{
    MIB_IPADDRROW row{};
    row.dwIndex = index;
    // inet_addr gives network byte order, as the rows hold.
    row.dwAddr = inet_addr(address);
    row.dwMask = inet_addr(mask);
    row.dwBCastAddr = row.dwAddr | ~row.dwMask;
    row.dwReasmSize = 65535;
    row.wType = MIB_IPADDR_PRIMARY;
    return row;
}

} // namespace iphlp
