#pragma once

#include <QString>
#include <QUrl>

// The uninstaller's feedback request: one GET of the maker's feedback page.
namespace setup::Feedback {

// "AppName=...&AppVer=...&EmailWhenFixed=...&EmailAddress=...&Reason=...",
// every value percent-encoded, so no text the user typed can add a key or
// change the address.
QString Query(const QString &AppName, const QString &AppVer, bool EmailWhenFixed, const QString &EmailAddress,
              const QString &Reason);

// The feedback page's address with the query.
QUrl Address(const QString &page, const QString &query);

// Sends the request and waits for the answer, at most timeoutSeconds; what
// the server answers, and any failure, do not matter to the caller. True when
// the server answered with success. An answer longer than a few kilobytes is
// refused unread, however much the server sends.
bool Send(const QUrl &address, int timeoutSeconds = 30);

} // namespace setup::Feedback
