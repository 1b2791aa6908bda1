#include "setup/Feedback.h"

#include "platform/inet/Inet.h"

namespace setup::Feedback {

namespace {
QString encoded(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The answer is never used beyond its status, and an acknowledgement is
// short: a longer answer is refused as soon as that shows, and not read.
constexpr qint64 kAnswerBytes = 4096;
} // namespace

QString Query(const QString &AppName, const QString &AppVer, bool EmailWhenFixed, const QString &EmailAddress,
              const QString &Reason)
{
    return "AppName=" + encoded(AppName) + "&AppVer=" + encoded(AppVer) +
           "&EmailWhenFixed=" + encoded(EmailWhenFixed ? QStringLiteral("True") : QStringLiteral("False")) +
           "&EmailAddress=" + encoded(EmailAddress) + "&Reason=" + encoded(Reason);
}

QUrl Address(const QString &page, const QString &query)
{
    QUrl url(page, QUrl::StrictMode);
    // The query is encoded already; it is set as it stands.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

bool Send(const QUrl &address, int timeoutSeconds)
{
    if (!address.isValid() || address.scheme().isEmpty())
        return false;
    // The transfer control's open-URL, as the update check uses it: its wait
    // sleeps in the event loop until the answer, a failure or the time-out.
    inet::Inet Inet1;
    Inet1.RequestTimeout = timeoutSeconds;
    Inet1.OpenURLBytes(address.toString(QUrl::FullyEncoded), kAnswerBytes);
    return Inet1.ResponseCode() == 0;
}

} // namespace setup::Feedback
