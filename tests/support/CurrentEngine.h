#pragma once

#include "platform/jet/Engine.h"

namespace testsupport {

// An engine that hands every call to the engine in use (jet::Engine::instance()),
// for tests that swap the engine (to one that is missing, say) while a store
// made with this one lives on.
class CurrentEngine final : public jet::Engine {
public:
    std::unique_ptr<jet::Database> createDatabase(const QString &windowsPath) override
    {
        return jet::Engine::instance().createDatabase(windowsPath);
    }
    std::unique_ptr<jet::Database> openDatabase(const QString &windowsPath) override
    {
        return jet::Engine::instance().openDatabase(windowsPath);
    }
};

} // namespace testsupport
