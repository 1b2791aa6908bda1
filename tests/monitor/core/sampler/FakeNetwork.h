#pragma once

#include "platform/icmp/EchoTransport.h"
#include "platform/icmp/StandInEcho.h"
#include "platform/iphlp/StandInInterfaceSource.h"

#include <memory>

// A host with a few interfaces whose counters a test sets, and echo replies
// it chooses: interface row i has IfIndex 10 + i and address 10.0.0.(i + 1).
class FakeNetwork final {
public:
    // Every row is type 6, which the table shows as Ethernet, at 100000000 bits a second. bestRow
    // is a row position, so the default 1 marks IfIndex 11 as best.
    explicit FakeNetwork(int interfaces = 3, int bestRow = 1)
    {
        for (int i = 0; i < interfaces; ++i) {
            auto row = iphlp::StandInInterfaceSource::makeInterface(DWORD(10 + i), 6, "eth" + std::to_string(i));
            row.dwSpeed = 100000000;
            source->interfaceRows.push_back(row);
            const std::string address = "10.0.0." + std::to_string(i + 1);
            source->addressRows.push_back(iphlp::StandInInterfaceSource::makeAddress(DWORD(10 + i), address.c_str()));
        }
        source->bestIndex = DWORD(10 + bestRow);
        // setInstance returns the instance it replaces, which is kept for the destructor.
        previousSource = iphlp::InterfaceSource::setInstance(source);
        previousEcho = icmp::EchoTransport::setInstance(echo);
    }
    // Runs before the members are released, so the previous instances are back in place first.
    ~FakeNetwork()
    {
        iphlp::InterfaceSource::setInstance(previousSource);
        icmp::EchoTransport::setInstance(previousEcho);
    }
    // row is a position in interfaceRows, not an IfIndex: row 0 is IfIndex 10.
    void setCounters(int row, DWORD in, DWORD out)
    {
        source->interfaceRows[std::size_t(row)].dwInOctets = in;
        source->interfaceRows[std::size_t(row)].dwOutOctets = out;
    }

    // Initialized before the constructor body, which fills and installs it.
    std::shared_ptr<iphlp::StandInInterfaceSource> source = std::make_shared<iphlp::StandInInterfaceSource>();
    std::shared_ptr<icmp::StandInEcho> echo = std::make_shared<icmp::StandInEcho>();

private:
    std::shared_ptr<iphlp::InterfaceSource> previousSource;
    std::shared_ptr<icmp::EchoTransport> previousEcho;
};
