#pragma once

#include "platform/iphlp/InterfaceSource.h"

namespace iphlp {

// The host's interfaces, addresses and routes, asked of the kernel through
// rtnetlink (link and address dumps, a route look-up), with link speed and
// wireless type from sysfs. The kernel's 64-bit counters are narrowed to the
// row's 32 bits, so they wrap as the system's own counters do.
class NetlinkInterfaceSource final : public InterfaceSource {
public:
    DWORD interfaces(std::vector<MIB_IFROW> &rows) override;
    DWORD addresses(std::vector<MIB_IPADDRROW> &rows) override;
    DWORD bestInterface(IPAddr destination, DWORD &index) override;
};

} // namespace iphlp
