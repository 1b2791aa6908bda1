#include "platform/jet/Engine.h"

#include "platform/jet/engine_sqlite.h"

namespace jet {

namespace {
std::shared_ptr<Engine> &current()
{
    static std::shared_ptr<Engine> engine = std::make_shared<SqliteEngine>();
    return engine;
}
} // namespace

Engine &Engine::instance() { return *current(); }

std::shared_ptr<Engine> Engine::setInstance(std::shared_ptr<Engine> engine)
{
    std::shared_ptr<Engine> previous = current();
    current() = engine ? std::move(engine) : std::make_shared<SqliteEngine>();
    return previous;
}

} // namespace jet
