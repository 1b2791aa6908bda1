/*
 * Keeps the process's engine in one service slot whose default factory makes a SqliteEngine;
 * instance and setInstance both go through that slot.
 */
#include "platform/jet/Engine.h"

#include "platform/jet/engine_sqlite.h"
#include "platform/runtime/Service.h"

namespace jet {

namespace {
vb::Service<Engine> &engines()
{
    static vb::Service<Engine> engine([] { return std::make_shared<SqliteEngine>(); });
    return engine;
}
} // namespace

Engine &Engine::instance() { return engines().get(); }

std::shared_ptr<Engine> Engine::setInstance(std::shared_ptr<Engine> engine) { return engines().set(std::move(engine)); }

} // namespace jet
