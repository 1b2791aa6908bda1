#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace vb {

// What every swappable service has in common: the shared test main puts each
// back to its real implementation before and after every test.
class ServiceSlot {
public:
    ServiceSlot(const ServiceSlot &) = delete;
    ServiceSlot &operator=(const ServiceSlot &) = delete;
    // Back to the real implementation, made afresh on next use.
    virtual void reset() = 0;

protected:
    ServiceSlot();
    ~ServiceSlot();
};

// Resets every service that has been used in this process.
void resetServices();

// One swappable service of the platform (the message boxes, the interface
// table's source, the echo transport, the notification area, ...): the real
// implementation, made on first use, unless a test installed another.
// Installing nullptr, like reset(), means the real one again. A service that
// must let go of what the outgoing implementation holds gives a retire step.
template <typename Interface> class Service final : public ServiceSlot {
public:
    using Factory = std::function<std::shared_ptr<Interface>()>;
    using Retire = std::function<void(Interface &)>;

    explicit Service(Factory real, Retire retire = {}) : real_(std::move(real)), retire_(std::move(retire)) {}

    Interface &get()
    {
        if (!current_)
            current_ = real_();
        return *current_;
    }
    // Installs a service (nullptr: the real one); returns the previous, which
    // is empty when the real one had not been made yet.
    std::shared_ptr<Interface> set(std::shared_ptr<Interface> service)
    {
        if (current_ && retire_)
            retire_(*current_);
        return std::exchange(current_, std::move(service));
    }
    void reset() override { set(nullptr); }
    // Replaces the real implementation (a program that has more to offer
    // than the built-in one installs its own at start); the current one
    // gives way, and the new real one is made on next use.
    void setReal(Factory real)
    {
        real_ = std::move(real);
        reset();
    }

private:
    Factory real_;
    Retire retire_;
    std::shared_ptr<Interface> current_;
};

} // namespace vb
