#pragma once

#include "platform/jet/Engine.h"

namespace jet {

// The engine on SQLite: one database file per database, written through a
// rollback journal so that a process killed in the middle of a write leaves
// the file readable with every completed transaction in it.
class SqliteEngine final : public Engine {
public:
    std::unique_ptr<Database> createDatabase(const QString &windowsPath) override;
    std::unique_ptr<Database> openDatabase(const QString &windowsPath) override;
};

} // namespace jet
