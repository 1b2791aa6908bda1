/*
 * Both engine calls throw ErrEngineUnavailable with one fixed message, so neither ever returns a
 * database nor opens any file.
 */
#include "platform/jet/engine_unavailable.h"

#include "platform/jet/JetError.h"

namespace jet {

namespace {
[[noreturn]] void fail() { throw Error(ErrEngineUnavailable, QStringLiteral("ActiveX component can't create object")); }
} // namespace

std::unique_ptr<Database> UnavailableEngine::createDatabase(const QString &) { fail(); }
std::unique_ptr<Database> UnavailableEngine::openDatabase(const QString &) { fail(); }

} // namespace jet
