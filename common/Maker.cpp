/*
 * Gives the maker's addresses. Each getter reads one named value of the current user's Maker key
 * through ReadRegistry, and uses its built-in fallback when the key or value cannot be read.
 */
#include "common/Maker.h"

#include "common/FullRegistry.h"

namespace Maker {
namespace {
// The value is read again on each call, so a changed registry entry takes effect without a restart
// of the program.
QString value(const char *name, const char *fallback)
{
    return ReadRegistry(HKEY_CURRENT_USER, Key(), QString::fromLatin1(name), QString::fromLatin1(fallback));
}
} // namespace

QString Key() { return CompanyKey() + "\\Maker"; }
QString HomePage() { return value("HomePage", "https://www.kelmora.example"); }
QString VersionCheckPage() { return value("VersionCheck", "https://www.kelmora.example/version.asp"); }
QString DownloadPage() { return value("Download", "https://www.kelmora.example/download.asp"); }
QString FeedbackPage() { return value("Feedback", "https://www.kelmora.example/Uninstall.asp"); }
QString FaqPage() { return value("FAQ", "https://www.kelmora.example/faq.htm"); }
QString PrivacyPage() { return value("Privacy", "https://www.kelmora.example/privacy_policy.htm"); }
QString SupportEmail() { return value("SupportEmail", "support@kelmora.example"); }

} // namespace Maker
