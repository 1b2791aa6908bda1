#include "platform/iphlp/IpHelper.h"

#include "platform/iphlp/InterfaceSource.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// Writes the table (count, then the rows) into the caller's buffer when it is
// large enough, otherwise reports the size it needs.
template <typename Row> DWORD deliver(void *buffer, ULONG *size, const std::vector<Row> &rows)
{
    constexpr std::size_t header = sizeof(DWORD);
    if ((std::numeric_limits<ULONG>::max() - header) / sizeof(Row) < rows.size())
        return ERROR_NOT_SUPPORTED;
    const auto needed = static_cast<ULONG>(header + rows.size() * sizeof(Row));
    if (!buffer || *size < needed) {
        *size = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    auto *bytes = static_cast<unsigned char *>(buffer);
    const auto count = static_cast<DWORD>(rows.size());
    std::memcpy(bytes, &count, header);
    if (!rows.empty())
        std::memcpy(bytes + header, rows.data(), rows.size() * sizeof(Row));
    return NO_ERROR;
}
} // namespace

DWORD GetIfTable(MIB_IFTABLE *pIfTable, ULONG *pdwSize, BOOL bOrder)
{
    if (!pdwSize)
        return ERROR_INVALID_PARAMETER;
    std::vector<MIB_IFROW> rows;
    if (const DWORD rc = iphlp::InterfaceSource::instance().interfaces(rows); rc != NO_ERROR)
        return rc;
    if (bOrder)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const MIB_IFROW &a, const MIB_IFROW &b) { return a.dwIndex < b.dwIndex; });
    return deliver(pIfTable, pdwSize, rows);
}

DWORD GetIpAddrTable(MIB_IPADDRTABLE *pIpAddrTable, ULONG *pdwSize, BOOL bOrder)
{
    if (!pdwSize)
        return ERROR_INVALID_PARAMETER;
    std::vector<MIB_IPADDRROW> rows;
    if (const DWORD rc = iphlp::InterfaceSource::instance().addresses(rows); rc != NO_ERROR)
        return rc;
    if (bOrder)
        std::stable_sort(rows.begin(), rows.end(), [](const MIB_IPADDRROW &a, const MIB_IPADDRROW &b) {
            return ntohl(a.dwAddr) < ntohl(b.dwAddr);
        });
    return deliver(pIpAddrTable, pdwSize, rows);
}

DWORD GetBestInterface(IPAddr dwDestAddr, DWORD *pdwBestIfIndex)
{
    if (!pdwBestIfIndex)
        return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    const DWORD rc = iphlp::InterfaceSource::instance().bestInterface(dwDestAddr, index);
    if (rc == NO_ERROR)
        *pdwBestIfIndex = index;
    return rc;
}
