/*
 * Reads, writes and deletes the close request as the single value kName under the current user's
 * settings key of the given product, going through the registry helpers of FullRegistry for each
 * call.
 */
#include "common/CloseRequest.h"

#include "common/FullRegistry.h"
#include "platform/runtime/Convert.h"

namespace CloseRequest {

namespace {
const QString kName = QStringLiteral("CloseNow");
} // namespace

bool Write(const QString &product)
{
    return WriteRegistry(HKEY_CURRENT_USER, ProductSettingsKey(product), kName, QStringLiteral("True"));
}

bool Pending(const QString &product)
{
    return vb::ToBoolean(ReadRegistry(HKEY_CURRENT_USER, ProductSettingsKey(product), kName, QStringLiteral("False")))
        .value_or(false);
}

bool Withdraw(const QString &product) { return DeleteRegistry(HKEY_CURRENT_USER, ProductSettingsKey(product), kName); }

} // namespace CloseRequest
