#pragma once

#include <QString>

// The maker's addresses that the setup shows and opens.
namespace setup::Maker {

inline QString WebSite() { return QStringLiteral("https://www.kelmora.example"); }
inline QString SupportEmail() { return QStringLiteral("support@kelmora.example"); }

} // namespace setup::Maker
