#pragma once

#include <QString>

// The close request between the two programs: the value "CloseNow" set to
// "True" in a product's settings key (ProductSettingsKey) asks the product's
// running monitor to end. The uninstaller writes it, and withdraws a request
// of its own that the uninstallation did not need; the monitor polls it and
// deletes it at its next start, so that an old request does not stop that start.
namespace CloseRequest {

// Asks the product's running monitor to end.
bool Write(const QString &product);
// Whether the request stands: the value read as a Boolean (True or False in
// any letter case, or a number, 0 being false). A missing value, or a text
// that is neither, asks nothing.
bool Pending(const QString &product);
// Deletes the request; a missing one is no error.
bool Withdraw(const QString &product);

} // namespace CloseRequest
