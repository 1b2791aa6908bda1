#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace inet::module {
class Transfer;
struct TransferRequest;
} // namespace inet::module

namespace inet {

// The states the control reports through StateChanged.
enum StateConstants : int {
    icNone = 0,
    icResolvingHost = 1,
    icHostResolved = 2,
    icConnecting = 3,
    icConnected = 4,
    icRequesting = 5,
    icRequestSent = 6,
    icReceivingResponse = 7,
    icResponseReceived = 8,
    icDisconnecting = 9,
    icDisconnected = 10,
    icError = 11,
    icResponseCompleted = 12,
};

// Error codes of ResponseCode after an icError state, as the system's Internet
// library numbers them.
enum ErrorCodes : int {
    ErrorTimeout = 12002,
    ErrorNameNotResolved = 12007,
    ErrorOperationCancelled = 12017,
    ErrorCannotConnect = 12029,
    ErrorConnectionAborted = 12030,
    ErrorConnectionReset = 12031,
    ErrorInvalidServerResponse = 12152,
    ErrorSecureChannel = 12157,
};

// The Internet transfer control: HTTP and HTTPS requests for one URL at a time.
//
// Execute starts a request and returns at once; StillExecuting stays true until
// the response's headers have arrived (or the request failed), so that the body
// can then be read in chunks while it is still arriving. OpenURL makes the whole
// request and returns the body, letting window messages run while it waits.
// A request that gets no response at all (refused, unreachable, a failed secure
// handshake, a timeout) reports icError with ResponseCode and ResponseInfo set;
// its GetHeader is then empty.
//
// Every wait for the network ends within RequestTimeout: the wait for the
// response's headers (from Execute, whatever redirects, reconnects or slowly
// arriving headers happen meanwhile), each GetChunk, and the whole of OpenURL.
// A wait that runs out ends the request with ErrorTimeout, however steadily
// bytes were still trickling in; a wait under way when the program's event
// loop is told to end (QCoreApplication::exit) ends the request at once with
// ErrorOperationCancelled. A request ends once: Qt is never left to report a
// second end of it. HTTP/1.1 only, no compression (byte ranges and
// Content-Length then describe the bytes GetChunk returns), redirects followed
// unless they lead from HTTPS to plain HTTP.
class Inet final : public QObject {
    Q_OBJECT
public:
    explicit Inet(QObject *parent = nullptr);
    ~Inet() override;

    QString URL;
    QString UserName;
    QString Password;
    // The seconds any one wait for the network may last (see above); 0 waits for ever.
    int RequestTimeout = 60;

    // What OpenURL accepts unless told otherwise: an answer is held in memory whole.
    static constexpr qint64 DefaultOpenURLLimit = 16 * 1024 * 1024;

    // Starts Operation ("GET", "HEAD" or "POST" with InputData) on url (URL when
    // empty; a given url becomes URL). RequestHeaders are "Name: value" lines
    // separated by CR LF. A request still running is cancelled first.
    void Execute(const QString &url = {}, const QString &Operation = QStringLiteral("GET"),
                 const QByteArray &InputData = {}, const QString &RequestHeaders = {});
    bool StillExecuting() const;

    // Without a name: the status line and every header, each line ending in
    // CR LF, then an empty line ("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n").
    // With a name: that header's value ("" when absent).
    QString GetHeader(const QString &HeaderName = {}) const;

    // Up to Size bytes of the body. Waits (letting window messages run) until
    // Size bytes have arrived or the body has ended, so only the last chunk of a
    // body is shorter than Size; empty once the body has been read to its end.
    QByteArray GetChunk(int Size);

    // Ends the request under way; what it had received is dropped.
    void Cancel();

    // Makes the whole request (GET) and returns the body; empty when the request
    // failed or the server answered with anything but success (2xx), which is
    // reported as icError with the HTTP status as ResponseCode. A body longer
    // than MaxBytes is refused as soon as that shows (the announced length or
    // what has arrived), reported as icError with ErrorInvalidServerResponse;
    // no more of it is read.
    QByteArray OpenURLBytes(const QString &url = {}, qint64 MaxBytes = DefaultOpenURLLimit);
    // The same as text (UTF-8).
    QString OpenURL(const QString &url = {}, qint64 MaxBytes = DefaultOpenURLLimit);

    // The error of the last icError (0 and "" before any).
    int ResponseCode() const;
    QString ResponseInfo() const;

Q_SIGNALS:
    void StateChanged(int State);

private:
    module::TransferRequest request(const QString &url, const QString &operation, const QByteArray &data,
                                    const QString &headers);
    // The transfer of the network module, made at the first request; nullptr
    // (with the failure reported as icError) when the module cannot be loaded.
    module::Transfer *transfer();

    std::unique_ptr<module::Transfer> transfer_;
    int responseCode_ = 0;
    QString responseInfo_;
};

} // namespace inet
