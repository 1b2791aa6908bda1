#pragma once

#include <QLatin1String>

// The current user's Run key: what it lists starts with the user's session.
// The monitor keeps its own entry there (start with Windows), and the setup
// the entry that carries out the replacements waiting for the next start.
inline constexpr QLatin1String RunKey{"Software\\Microsoft\\Windows\\CurrentVersion\\Run"};
