#include "platform/iphlp/IpHelper.h"

#include "platform/iphlp/InterfaceSource.h"

#include <algorithm>
#include <chrono>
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

namespace {
// The rows read for a call that only learnt the size it needs. The call that
// follows at once with a buffer gets these same rows, so that asking for the
// size and then for the table reads the interfaces once, and the size given
// is the size of the table delivered.
struct ProbedTable {
    std::vector<MIB_IFROW> rows;
    std::chrono::steady_clock::time_point at;
    const iphlp::InterfaceSource *source = nullptr;
    bool held = false;
};
thread_local ProbedTable probed;
constexpr auto ProbeLifetime = std::chrono::milliseconds(250);
} // namespace

DWORD GetIfTable(MIB_IFTABLE *pIfTable, ULONG *pdwSize, BOOL bOrder)
{
    if (!pdwSize)
        return ERROR_INVALID_PARAMETER;
    iphlp::InterfaceSource &source = iphlp::InterfaceSource::instance();
    std::vector<MIB_IFROW> rows;
    const auto now = std::chrono::steady_clock::now();
    if (probed.held && probed.source == &source && now - probed.at < ProbeLifetime) {
        rows = std::move(probed.rows);
    } else if (const DWORD rc = source.interfaces(rows); rc != NO_ERROR) {
        probed.held = false;
        return rc;
    }
    probed.held = false;
    if (bOrder)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const MIB_IFROW &a, const MIB_IFROW &b) { return a.dwIndex < b.dwIndex; });
    const DWORD rc = deliver(pIfTable, pdwSize, rows);
    if (rc == ERROR_INSUFFICIENT_BUFFER)
        probed = ProbedTable{std::move(rows), now, &source, true};
    return rc;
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
