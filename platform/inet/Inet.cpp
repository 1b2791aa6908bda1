#include "platform/inet/Inet.h"

#include "platform/inet/NetModule.h"
#include "platform/runtime/App.h"

#include <QPointer>

namespace inet {

// Holds no transfer until the first request needs one.
Inet::Inet(QObject *parent) : QObject(parent) {}

Inet::~Inet() = default;

// The transfer is made once and reused. While the module cannot be loaded, each call reports
// icError again with the loader's reason and returns nullptr.
module::Transfer *Inet::transfer()
{
    if (transfer_)
        return transfer_.get();
    QString why;
    const module::Api *api = module::api(&why);
    if (!api) {
        // Reported like a connection that could not be made.
        responseCode_ = ErrorCannotConnect;
        responseInfo_ = why;
        Q_EMIT StateChanged(icError);
        return nullptr;
    }
    transfer_.reset(api->newTransfer());
    // The callback can outlive this control, so it emits only while the control still exists.
    const QPointer<Inet> self(this);
    transfer_->onState = [self](int state) {
        if (self)
            Q_EMIT self->StateChanged(state);
    };
    return transfer_.get();
}

module::TransferRequest Inet::request(const QString &url, const QString &operation, const QByteArray &data,
                                      const QString &headers)
{
    // A given url replaces URL for this and later requests; an empty one reuses URL.
    if (!url.isEmpty())
        URL = url;
    module::TransferRequest r;
    r.url = URL;
    r.userName = UserName;
    r.password = Password;
    r.operation = operation;
    r.data = data;
    r.headers = headers;
    // "<product>/<major>.<minor>.<revision>", e.g. "Name/1.2.3".
    r.userAgent = vb::App::ProductName() + '/' + QString::number(vb::App::Major()) + '.' +
                  QString::number(vb::App::Minor()) + '.' + QString::number(vb::App::Revision());
    r.timeoutSeconds = RequestTimeout;
    return r;
}

void Inet::Execute(const QString &url, const QString &Operation, const QByteArray &InputData,
                   const QString &RequestHeaders)
{
    const module::TransferRequest r = request(url, Operation, InputData, RequestHeaders);
    if (module::Transfer *t = transfer())
        t->start(r);
}

bool Inet::StillExecuting() const { return transfer_ && transfer_->stillExecuting(); }

QString Inet::GetHeader(const QString &HeaderName) const
{
    if (!transfer_)
        return {};
    // An empty name asks for the whole header text.
    return HeaderName.isEmpty() ? transfer_->headerText() : transfer_->header(HeaderName);
}

QByteArray Inet::GetChunk(int Size) { return transfer_ ? transfer_->getChunk(Size) : QByteArray(); }

void Inet::Cancel()
{
    if (transfer_)
        transfer_->cancel();
}

QByteArray Inet::OpenURLBytes(const QString &url, qint64 MaxBytes)
{
    module::TransferRequest r = request(url, QStringLiteral("GET"), {}, {});
    // A negative MaxBytes becomes 0.
    r.answerLimit = qMax<qint64>(0, MaxBytes);
    module::Transfer *t = transfer();
    return t ? t->openUrlBytes(r) : QByteArray();
}

QString Inet::OpenURL(const QString &url, qint64 MaxBytes) { return QString::fromUtf8(OpenURLBytes(url, MaxBytes)); }

// Once a transfer exists its own code replaces the stored failure of loading the module.
int Inet::ResponseCode() const { return transfer_ ? transfer_->responseCode() : responseCode_; }

QString Inet::ResponseInfo() const { return transfer_ ? transfer_->responseInfo() : responseInfo_; }

} // namespace inet
