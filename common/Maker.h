#pragma once

#include <QString>

// The maker's addresses that both programs use: the home page, the version
// check, the installer download, the uninstall feedback, the FAQ and privacy
// pages and the support mail. Each is a value of the key
// "Software\<company>\Maker" of the current user, so that an installation (or
// a test) can point them elsewhere; a missing value reads as the default.
// The defaults lie under the reserved example domain until the maker has real
// addresses, so nothing is ever reached by accident.
namespace Maker {

QString Key();
QString HomePage();
QString VersionCheckPage();
QString DownloadPage();
QString FeedbackPage();
QString FaqPage();
QString PrivacyPage();
QString SupportEmail();

} // namespace Maker
