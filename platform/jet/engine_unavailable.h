#pragma once

#include "platform/jet/Engine.h"

namespace jet {

// Stand-in for tests: an engine that is not installed. Every call fails with
// ErrEngineUnavailable and touches no file.
class UnavailableEngine final : public Engine {
public:
    std::unique_ptr<Database> createDatabase(const QString &windowsPath) override;
    std::unique_ptr<Database> openDatabase(const QString &windowsPath) override;
};

} // namespace jet
