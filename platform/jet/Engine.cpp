#include "platform/jet/Engine.h"

#include "platform/jet/engine_sqlite.h"
#include "platform/runtime/Service.h"

namespace jet {

namespace {
vb::Service<Engine> &service()
{
    static vb::Service<Engine> engine([] { return std::make_shared<SqliteEngine>(); });
    return engine;
}
} // namespace

Engine &Engine::instance() { return service().get(); }

std::shared_ptr<Engine> Engine::setInstance(std::shared_ptr<Engine> engine) { return service().set(std::move(engine)); }

} // namespace jet
