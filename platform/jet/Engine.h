#pragma once

#include "platform/jet/Database.h"

#include <QString>

#include <memory>

namespace jet {

// The database engine. Paths are Windows paths (platform/files maps them).
class Engine {
public:
    virtual ~Engine() = default;

    // Creates the database file with the empty table Backup (ID auto-increment
    // with the primary index PrimaryKey, DateTime, SamplesPerSecond, Down, Up,
    // Ping) and the index on DateTime (Database::addPeriodIndex), readable by
    // its owner only. Fails when the file already exists; the
    // file appears only once its table exists, so a failed or interrupted
    // creation leaves no file of that name.
    virtual std::unique_ptr<Database> createDatabase(const QString &windowsPath) = 0;
    // Opens an existing database; fails when the file is missing, is not a
    // database or has no table Backup.
    virtual std::unique_ptr<Database> openDatabase(const QString &windowsPath) = 0;

    // The engine in use: SQLite unless a test installed another.
    static Engine &instance();
    // Installs an engine (nullptr restores SQLite); returns the previous one.
    static std::shared_ptr<Engine> setInstance(std::shared_ptr<Engine> engine);
};

} // namespace jet
