#pragma once

#include "platform/iphlp/InterfaceSource.h"

#include <string>

namespace iphlp {

// Tables that a test sets: the rows are handed out as they stand, and each
// call can be made to fail with a code of the test's choosing.
class StandInInterfaceSource final : public InterfaceSource {
public:
    DWORD interfaces(std::vector<MIB_IFROW> &rows) override;
    DWORD addresses(std::vector<MIB_IPADDRROW> &rows) override;
    DWORD bestInterface(IPAddr destination, DWORD &index) override;

    std::vector<MIB_IFROW> interfaceRows;
    std::vector<MIB_IPADDRROW> addressRows;
    DWORD bestIndex = 0;
    DWORD interfacesResult = NO_ERROR;
    DWORD addressesResult = NO_ERROR;
    DWORD bestResult = NO_ERROR;
    IPAddr lastBestDestination = 0;
    int interfaceCalls = 0;
    int addressCalls = 0;

    // A row with the fields tests care about; name and description as ASCII.
    static MIB_IFROW makeInterface(DWORD index, DWORD type, const std::string &name, DWORD inOctets = 0,
                                   DWORD outOctets = 0, DWORD operStatus = MIB_IF_OPER_STATUS_OPERATIONAL);
    // address and mask in dotted form.
    static MIB_IPADDRROW makeAddress(DWORD index, const char *address, const char *mask = "255.255.255.0");
};

} // namespace iphlp
