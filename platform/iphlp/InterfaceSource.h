#pragma once

#include "platform/iphlp/IpHelper.h"

#include <memory>
#include <vector>

namespace iphlp {

// Where the IP Helper calls take their rows from. The host's source reads
// the kernel; tests install a stand-in with tables of their own.
class InterfaceSource {
public:
    virtual ~InterfaceSource() = default;
    // NO_ERROR with the rows in the source's own order, or an error code.
    virtual DWORD interfaces(std::vector<MIB_IFROW> &rows) = 0;
    virtual DWORD addresses(std::vector<MIB_IPADDRROW> &rows) = 0;
    virtual DWORD bestInterface(IPAddr destination, DWORD &index) = 0;

    // The source in use: the host's unless a test installed another.
    static InterfaceSource &instance();
    // Installs a source (nullptr restores the host's); returns the previous one.
    static std::shared_ptr<InterfaceSource> setInstance(std::shared_ptr<InterfaceSource> source);
};

} // namespace iphlp
