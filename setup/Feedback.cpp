#include "setup/Feedback.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace setup::Feedback {

namespace {
QString encoded(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }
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

bool Send(const QUrl &address, int timeoutMs)
{
    if (!address.isValid() || address.scheme().isEmpty())
        return false;
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Waits by handling events other than the user's, so the window stays
    // painted but takes no input until the answer is in.
    const QDeadlineTimer deadline(timeoutMs);
    while (!reply->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
    const bool answered = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    if (!reply->isFinished())
        reply->abort();
    return answered;
}

} // namespace setup::Feedback
