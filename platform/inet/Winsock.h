#pragma once

#include <QString>

#include <functional>

namespace inet {

// The part of the Winsock control that the programs read without opening a
// connection: the machine's own address.
class Winsock final {
public:
    // The machine's address as dotted text: the first IPv4 address of an
    // interface that is up and not the loopback, or "127.0.0.1" when there is
    // none (the machine is on no network). Asks nothing of any other machine.
    QString LocalIP() const;
};

// Test seam: replaces the address source; nullptr restores it.
void setLocalAddressSource(std::function<QString()> source);

} // namespace inet
