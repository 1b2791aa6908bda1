#pragma once

#include <QString>

namespace vb {

// The folder that holds all emulated state (registry hives, drive C:).
// VANTREL_ROOT overrides the default under $XDG_DATA_HOME (or ~/.local/share).
// Read on every call so that a test can point each case at a fresh folder.
QString platformRoot();

} // namespace vb
