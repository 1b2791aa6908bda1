/*
 * Downloads one file over HTTP to a Windows path while a small dialog shows progress, and resumes
 * a broken transfer with a Range request when the user asks. DownloadFile drives the loop: each
 * attempt sends a GET with a Range from the current offset, waits while events run, and checks the
 * status and Content-Range. It then opens the destination without following links and copies the
 * body in 1024-byte chunks, up to the announced Content-Length. A Transfer record carries the
 * offset, length, timing and the file's device and inode across attempts, so a resume writes into
 * the same file it created. Cancel, Escape and closing the window all set cancel_, which the waits
 * and the copy loop check.
 */
#include "monitor/windows/download/frmDownload.h"

#include "controls/xp_progressbar/Xp_ProgressBar.h"
#include "monitor/windows/download/Animation.h"
#include "monitor/windows/download/ClipResources.h"
#include "platform/files/Paths.h"
#include "platform/files/SystemPaths.h"
#include "platform/inet/Inet.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/Screen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>

namespace {

const QString CR = QStringLiteral("\r");
constexpr int kChunk = 1024;
// A resumed transfer asks again for this much of what it already has, so that
// a last block the broken connection may have spoilt is written once more.
constexpr double kResumeOverlap = 4096;

// The number formats the dialog uses: optional digits "#", required digits
// "0", one "." and an optional trailing "%" ("###0.0", "##0%", "#0").
QString formatNumber(double value, QString mask)
{
    const bool percent = mask.endsWith('%');
    if (percent) {
        mask.chop(1);
        value *= 100;
    }
    const qsizetype dot = mask.indexOf('.');
    const QString whole = dot < 0 ? mask : mask.left(dot);
    const int decimals = dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
    const int minDigits = static_cast<int>(whole.count('0'));
    // Rounding is half to even on the magnitude, so 2.5 with no decimals gives 2.
    const double rounded = vb::RoundHalfEven(std::fabs(value), decimals);
    QString text = QString::number(rounded, 'f', decimals);
    QString integer = dot < 0 ? text : text.left(text.indexOf('.'));
    const QString fraction = decimals > 0 ? text.mid(text.indexOf('.')) : QString();
    if (integer == QLatin1String("0") && minDigits == 0)
        integer.clear();
    while (integer.size() < minDigits)
        integer.prepend('0');
    QString result = integer + fraction;
    // The minus sign is added only when something non-zero remains, so -0.4 with the mask "0"
    // gives "0".
    if (value < 0 && rounded != 0)
        result.prepend('-');
    return percent ? result + '%' : result;
}

// The general number format: up to 15 significant digits, no exponent for
// the sizes the dialog shows.
QString generalNumber(double value) { return QString::number(value, 'g', 15); }

bool isPlainFile(const QString &hostPath)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a regular file does not count as plain.
    return !hostPath.isEmpty() && ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A partial file is deleted; a link or anything else at its name is left alone.
void removePlainFile(const QString &hostPath)
{
    if (isPlainFile(hostPath))
        ::unlink(QFile::encodeName(hostPath).constData());
}

// Opens the destination for writing, never through a link, readable and
// writable by its owner alone whatever the umask. A fresh transfer puts a new
// file of its own in place of a plain file that is there (no one else holds
// it open, no other name leads to it); reopen opens again the file that
// device and inode name, and only that one. -1 when refused.
int openDestination(const QString &hostPath, bool reopen, quint64 &device, quint64 &inode)
{
    const QByteArray path = QFile::encodeName(hostPath);
    // O_NOFOLLOW makes the open fail when the final name is a symbolic link. O_CLOEXEC keeps the
    // descriptor out of processes started later.
    int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (!reopen) {
        if (isPlainFile(hostPath))
            ::unlink(path.constData());
        // O_EXCL makes creation fail if anything appears at the name between the unlink and the
        // open. The file opened is therefore one that this call created.
        flags |= O_CREAT | O_EXCL;
    }
    const int fd = ::open(path.constData(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The checks run on the open descriptor, not on the name: it must be a regular file with a
    // single link and, on a reopen, the recorded device and inode. fchmod then sets owner
    // read/write exactly, which the creation mode alone would leave to the umask.
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                      (!reopen || (st.st_dev == device && st.st_ino == inode)) && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    if (!ours) {
        ::close(fd);
        return -1;
    }
    // These are handed back so that a later attempt can insist on reopening this very file.
    device = st.st_dev;
    inode = st.st_ino;
    return fd;
}

// Whether a 206's Content-Range ("bytes first-last/total") starts at offset
// and, when the whole length is known (above 0), describes a file of that length.
bool partStartsAt(const QString &contentRange, double offset, double contentLength)
{
    // For example, "bytes 4096-9999/10000" matches an offset of 4096 with a length of 10000. It
    // matches any length when the total is "*" or contentLength is 0.
    static const QRegularExpression form(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(contentRange.trimmed());
    if (!match.hasMatch())
        return false;
    bool ok = false;
    if (match.captured(1).toLongLong(&ok) != qint64(offset) || !ok)
        return false;
    const QString total = match.captured(3);
    return contentLength <= 0 || total == QLatin1String("*") || total.toLongLong() == qint64(contentLength);
}

} // namespace

frmDownload::frmDownload(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDownload"));
    setWindowTitle(QStringLiteral("Download"));

    // The controls are laid out by hand from the font height: the clip strip on top, two status
    // lines, the bar, three caption and value rows, then Cancel. The three captions share the
    // widest caption's width, and the fixed size follows the final y.
    const QFontMetrics metrics(font());
    const int margin = 10;
    const int width = 430;
    const int line = metrics.height() + 4;
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };

    Animation1 = new Animation(this);
    Animation1->setObjectName(QStringLiteral("Animation1"));
    Animation1->setGeometry(margin, 6, width - 2 * margin, 54);

    int y = 64;
    StatusLabel = label("StatusLabel", {});
    StatusLabel->setGeometry(margin, y, width - 2 * margin, line);
    y += line;
    SourceLabel = label("SourceLabel", {});
    SourceLabel->setGeometry(margin, y, width - 2 * margin, line);
    y += line + 4;
    Xp_ProgressBar1 = new Xp_ProgressBar(this);
    Xp_ProgressBar1->setObjectName(QStringLiteral("Xp_ProgressBar1"));
    Xp_ProgressBar1->setGeometry(margin, y, width - 2 * margin, 18);
    y += 18 + 8;

    EstimatedTimeLeft = label("EstimatedTimeLeft", QStringLiteral("Estimated time left:"));
    DownloadTo = label("DownloadTo", QStringLiteral("Download to:"));
    TransferRate = label("TransferRate", QStringLiteral("Transfer rate:"));
    TimeLabel = label("TimeLabel", {});
    ToLabel = label("ToLabel", {});
    RateLabel = label("RateLabel", {});
    int captionWidth = 0;
    for (QLabel *caption : {EstimatedTimeLeft, DownloadTo, TransferRate})
        captionWidth = qMax(captionWidth, metrics.horizontalAdvance(caption->text()) + 8);
    const std::pair<QLabel *, QLabel *> rows[] = {
        {EstimatedTimeLeft, TimeLabel}, {DownloadTo, ToLabel}, {TransferRate, RateLabel}};
    for (const auto &[caption, value] : rows) {
        caption->setGeometry(margin, y, captionWidth, line);
        value->setGeometry(margin + captionWidth, y, width - 2 * margin - captionWidth, line);
        y += line;
    }

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    const int buttonWidth = qMax(88, metrics.horizontalAdvance(CancelButton->text()) + 24);
    CancelButton->setGeometry(width - margin - buttonWidth, y + 8, buttonWidth, line + 10);
    connect(CancelButton, &QPushButton::clicked, this, &frmDownload::CancelButton_Click);
    setFixedSize(width, y + 8 + line + 10 + margin);

    Inet1 = new inet::Inet(this);
    Inet1->setObjectName(QStringLiteral("Inet1"));

    // Form_Load parks the dialog off screen, and DownloadFile centres it when a transfer starts.
    Form_Load();
}

frmDownload::~frmDownload() = default;

void frmDownload::Form_Load() { move(-this->width(), -this->height()); }

void frmDownload::Form_Unload()
{
    // The dialog is moved off screen and hidden, not deleted, so the same dialog can serve the
    // next download. DoEvents lets the hide take effect.
    move(-width(), -height());
    hide();
    vb::DoEvents();
}

void frmDownload::CancelButton_Click()
{
    StatusLabel->setText(QStringLiteral("Cancelling..."));
    Animation1->Stop();
    cancel_ = true;
    // A server that has stopped sending would otherwise hold the cancel until
    // the request times out.
    if (busy_)
        Inet1->Cancel();
}

void frmDownload::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        CancelButton_Click();
    else
        QWidget::keyPressEvent(event);
}

void frmDownload::closeEvent(QCloseEvent *event)
{
    // Closing the dialog while a file is coming in cancels the transfer; the
    // transfer itself unloads the dialog when it has cleaned up.
    if (busy_) {
        event->ignore();
        CancelButton_Click();
        return;
    }
    Form_Unload();
    // The close is ignored here too, so the dialog object stays alive and is only hidden.
    event->ignore();
}

double frmDownload::seconds()
{
    // One clock is started on first use and shared by every transfer. Only differences between its
    // readings are used.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed() / 1000.0;
}

void frmDownload::LoadResAVI(Animation *pCtrlAnimation, std::int32_t pEnumAnimType)
{
    if (pCtrlAnimation)
        pCtrlAnimation->SendMessage(Animation::ACM_OPEN, pEnumAnimType);
}

QString frmDownload::FitText(const QWidget *Ctl, QString strCtlCaption) const
{
    const QFontMetrics metrics(font());
    // The middle of the text is replaced with "...", keeping n characters on each side, and n
    // shrinks by one until the text fits or n drops below 4. A 40-character path, for example,
    // starts at n = 18, giving 18 + 3 + 18 characters.
    int n = static_cast<int>(strCtlCaption.size()) / 2 - 2;
    while (metrics.horizontalAdvance(strCtlCaption) > Ctl->width() && n >= 4) {
        strCtlCaption = strCtlCaption.left(n) + QStringLiteral("...") + strCtlCaption.right(n);
        --n;
    }
    return strCtlCaption;
}

QString frmDownload::FormatFileSize(double dblFileSize, const QString &strFormatMask)
{
    if (dblFileSize < 0)
        return {};
    // Sizes up to 1023 bytes are printed exactly, and larger ones switch to KB, MB and GB at each
    // power of 1024. For example, 1536 bytes with the default "###0" mask is 1.5, which rounds
    // half to even to "2 KB".
    if (dblFileSize <= 1023)
        return generalNumber(dblFileSize) + QStringLiteral(" bytes");
    if (dblFileSize >= 1024 && dblFileSize <= 1048575)
        return formatNumber(dblFileSize / 1024, strFormatMask.isEmpty() ? QStringLiteral("###0") : strFormatMask) +
               QStringLiteral(" KB");
    if (dblFileSize >= 1048576 && dblFileSize <= 1073741823)
        return formatNumber(dblFileSize / 1048576, strFormatMask.isEmpty() ? QStringLiteral("###0.0") : strFormatMask) +
               QStringLiteral(" MB");
    if (dblFileSize > 1073741823)
        return formatNumber(dblFileSize / 1073741824,
                            strFormatMask.isEmpty() ? QStringLiteral("###0.0") : strFormatMask) +
               QStringLiteral(" GB");
    return {};
}

QString frmDownload::FormatTime(float sglTime)
{
    if (!std::isfinite(sglTime))
        return {};
    const double t = sglTime;
    // For example, 125 seconds gives trunc(125 / 60) = 2 and 125 mod 60 = 5, so "2 min 5 sec".
    // 3725 seconds gives 1 hour and round(62.08) mod 60 = 2, so "1 hr 2 min".
    if (t >= 0 && t <= 59)
        return formatNumber(t, QStringLiteral("0")) + QStringLiteral(" sec");
    if (t >= 60 && t <= 3599)
        return formatNumber(std::trunc(t / 60), QStringLiteral("#0")) + QStringLiteral(" min ") +
               formatNumber(std::fmod(vb::RoundHalfEven(t), 60), QStringLiteral("0")) + QStringLiteral(" sec");
    return formatNumber(std::trunc(t / 3600), QStringLiteral("#0")) + QStringLiteral(" hr ") +
           formatNumber(std::fmod(vb::RoundHalfEven(t / 60), 60), QStringLiteral("0")) + QStringLiteral(" min");
}

QString frmDownload::QualifyPath(const QString &strPath) { return strPath.endsWith('\\') ? strPath : strPath + '\\'; }

double frmDownload::DiskFreeSpace(QString &strDrive)
{
    strDrive = QualifyPath(strDrive);
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    const QByteArray root = strDrive.toLocal8Bit();
    // A failed query returns 0, so the caller's free-space check then refuses the download.
    if (!GetDiskFreeSpaceA(root.constData(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    return double(freeClusters) * sectorsPerCluster * bytesPerSector;
}

QString frmDownload::ReturnFileOrFolder(const QString &FullPath, bool ReturnFile, bool IsURL)
{
    // For example, "C:\Temp\setup.exe" gives "setup.exe" or "C:\Temp\". With no separator the
    // whole text is returned either way.
    const qsizetype at = FullPath.lastIndexOf(IsURL ? '/' : '\\');
    if (at < 0)
        return FullPath;
    return ReturnFile ? FullPath.mid(at + 1) : FullPath.left(at + 1);
}

int frmDownload::barUnits(double bytes, double contentLength) const
{
    // The bar counts in 32-bit steps; files beyond that are shown in kilobytes.
    return static_cast<int>(contentLength > INT_MAX ? bytes / 1024 : bytes);
}

void frmDownload::showProgress(const Transfer &t)
{
    // contentLength is above 0 here, because attempt returns before copying when it is not, so the
    // percentage division in the title has a real divisor.
    TimeLabel->setText(FormatTime(static_cast<float>(t.timeLeft)) + QStringLiteral(" (") + FormatFileSize(t.offset) +
                       QStringLiteral(" of ") + FormatFileSize(t.contentLength) + QStringLiteral(" copied)"));
    RateLabel->setText(FormatFileSize(t.rate, QStringLiteral("###.0")) + QStringLiteral("/Sec"));
    Xp_ProgressBar1->setValue(barUnits(t.offset, t.contentLength));
    setWindowTitle(formatNumber(t.offset / t.contentLength, QStringLiteral("##0%")) + QStringLiteral(" of ") +
                   t.destinationName + QStringLiteral(" Completed"));
}

void frmDownload::fileError(int number, const QString &description)
{
    vb::MsgBox(QStringLiteral("Cannot write file to disk.") + CR + CR + QStringLiteral("Error ") +
                   QString::number(number) + QStringLiteral(": ") + description,
               vb::vbOKOnly + vb::vbCritical, QStringLiteral("Error Downloading File"));
    // Setting cancel_ keeps DownloadFile from offering a retry after this message.
    cancel_ = true;
}

bool frmDownload::DownloadFile(QString strURL, const QString &strDestination, const QString &UserName,
                               const QString &Password)
{
    cancel_ = false;
    busy_ = true;
    Transfer t;
    t.url = strURL;
    t.destination = strDestination;
    t.hostPath = winpath::toHost(strDestination);
    t.destinationName = ReturnFileOrFolder(strDestination, true);
    t.urlName = ReturnFileOrFolder(strURL, true, true);
    t.userName = UserName;
    t.password = Password;
    for (QLabel *l : {SourceLabel, TimeLabel, ToLabel, RateLabel})
        l->clear();

    Animation1->AutoPlay = true;
    LoadResAVI(Animation1, kDownloadClip);

    show();
    const int left = (vb::ScreenWidth() - vb::toTwips(width())) / 2;
    const int top = (vb::ScreenHeight() - vb::toTwips(height())) / 2;
    move(vb::toPixels(left), vb::toPixels(top));

    bool result = false;
    // attempt returns true only to ask for an immediate new attempt from byte 0. Otherwise the
    // transfer has completed, been cancelled or broken off, and the offset it reached decides
    // which.
    for (;;) {
        if (attempt(t))
            continue;
        if (t.contentLength > 0 && t.offset == t.contentLength) {
            StatusLabel->setText(QStringLiteral("Download completed!"));
            result = true;
            break;
        }
        // A destination that is no longer a plain file cannot be resumed into, so no retry is
        // offered.
        if (!isPlainFile(t.hostPath))
            cancel_ = true;
        if (!cancel_) {
            const int answer = vb::MsgBox(QStringLiteral("The connection with the server was reset.") + CR + CR +
                                              QStringLiteral("Click \"Retry\" to resume downloading the file.") + CR +
                                              QStringLiteral("(Approximate time remaining: ") +
                                              FormatTime(static_cast<float>(t.timeLeft)) + QStringLiteral(")") + CR +
                                              CR + QStringLiteral("Click \"Cancel\" to cancel downloading the file."),
                                          vb::vbRetryCancel + vb::vbExclamation, QStringLiteral("Download Incomplete"));
            if (answer == vb::vbRetry) {
                t.resuming = true;
                continue;
            }
        }
        // Every end other than completion deletes the partial file, though a link or other object
        // at the name is left in place.
        removePlainFile(t.hostPath);
        result = false;
        break;
    }

    Animation1->Stop();
    // Stops any request that is still open before the dialog is hidden.
    Inet1->Cancel();
    busy_ = false;
    Form_Unload();
    return result;
}

bool frmDownload::attempt(Transfer &t)
{
    if (t.resuming) {
        StatusLabel->setText(QStringLiteral("Resuming download..."));
        // For example, an offset of 10000 resumes from 5904, and an offset of 3000 restarts from
        // 0.
        t.offset = qMax(0.0, t.offset - kResumeOverlap);
    } else {
        StatusLabel->setText(QStringLiteral("Getting file information..."));
    }
    vb::DoEvents();
    if (cancel_)
        return false;

    Inet1->URL = t.url;
    Inet1->UserName = t.userName;
    Inet1->Password = t.password;
    Inet1->Execute(t.url, QStringLiteral("GET"), {},
                   QStringLiteral("Range: bytes=") + QString::number(qint64(t.offset)) + QStringLiteral("-\r\n"));
    {
        // A wait that runs events itself: the program's end inside it ends the process.
        const vb::Waiting waiting;
        while (Inet1->StillExecuting()) {
            // Sleeps until the next event (the answer, a click), so the wait costs no processor time.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (cancel_)
                return false;
        }
    }
    if (cancel_)
        return false;

    StatusLabel->setText(QStringLiteral("Saving:"));
    SourceLabel->setText(FitText(SourceLabel, t.urlName + QStringLiteral(" from ") + QUrl(t.url).host()));
    ToLabel->setText(FitText(ToLabel, t.destination));

    const QString headers = Inet1->GetHeader();
    // The status code is read from the first header line: in "HTTP/1.1 200 OK", characters 9 to 11
    // are "200". CR LF marks the case where there are no headers but the response code is not
    // zero.
    QString status = headers.mid(9, 3);
    if (headers.isEmpty() && Inet1->ResponseCode() != 0)
        status = QStringLiteral("\r\n"); // no answer at all
    // A part that does not start where it was asked for would be written in
    // the wrong place: on a resume the server is taken as unable to resume;
    // as an answer to the first request it is an answer not asked for.
    const bool wrongPart =
        status == QLatin1String("206") &&
        !partStartsAt(Inet1->GetHeader(QStringLiteral("Content-Range")), t.offset, t.resuming ? t.contentLength : 0);
    // A 200 on a resume means the server is sending the whole file. The partial file is deleted
    // and, if the user goes on, the body is written from byte 0, because resuming is now false and
    // the length and offset are set afresh below.
    if (status == QLatin1String("200") || (wrongPart && t.resuming)) {
        if (t.resuming) {
            removePlainFile(t.hostPath);
            t.haveFile = false;
            const int answer = vb::MsgBox(QStringLiteral("The server is unable to resume this download.") + CR + CR +
                                              QStringLiteral("Do you want to continue anyway?"),
                                          vb::vbYesNo + vb::vbExclamation, QStringLiteral("Unable to Resume Download"));
            if (answer != vb::vbYes) {
                cancel_ = true;
                return false;
            }
            t.resuming = false;
            if (wrongPart) {
                // The part that came is of no use: the file is asked for again from its first byte.
                Inet1->Cancel();
                t.offset = 0;
                return true;
            }
        }
    } else if (status != QLatin1String("206") || wrongPart) {
        if (status == QLatin1String("204")) {
            vb::MsgBox(QStringLiteral("Nothing to download!"), vb::vbOKOnly + vb::vbInformation,
                       QStringLiteral("No Content"));
        } else if (status == QLatin1String("401")) {
            vb::MsgBox(QStringLiteral("Authorization failed!"), vb::vbOKOnly + vb::vbCritical,
                       QStringLiteral("Unauthorized"));
        } else if (status == QLatin1String("404")) {
            vb::MsgBox(QStringLiteral("The file, \"") + Inet1->URL + QStringLiteral("\" was not found!"),
                       vb::vbOKOnly + vb::vbCritical, QStringLiteral("File Not Found"));
        } else if (status == QLatin1String("\r\n")) {
            vb::MsgBox(QStringLiteral("Cannot establish connection.") + CR + CR +
                           QStringLiteral("Check your Internet connection and try again."),
                       vb::vbOKOnly + vb::vbExclamation, QStringLiteral("Cannot Establish Connection"));
        } else {
            // Shows the status line up to and including its CR.
            const qsizetype cr = headers.indexOf('\r');
            const QString response = cr < 0 ? headers : headers.left(cr + 1);
            vb::MsgBox(QStringLiteral("The server returned the following response:") + CR + CR +
                           (response.isEmpty() ? QStringLiteral("<nothing>") : response),
                       vb::vbOKOnly + vb::vbCritical, QStringLiteral("Error Downloading File"));
        }
        cancel_ = true;
        return false;
    }

    if (!t.resuming) {
        // The start time is set one second early, so the elapsed time used for the rate is never
        // below one second.
        t.startSeconds = seconds() - 1;
        // A missing or zero Content-Length ends the attempt, and DownloadFile then does not count
        // the transfer as complete.
        t.contentLength = std::floor(vb::Val(Inet1->GetHeader(QStringLiteral("Content-Length"))));
        if (t.contentLength <= 0)
            return false;
    }

    // Only paths with a drive letter ("C:\...") get the free-space check, which is made against
    // the drive root.
    if (t.destination.mid(1, 2) == QLatin1String(":\\")) {
        QString drive = t.destination.left(t.destination.indexOf('\\') + 1);
        if (DiskFreeSpace(drive) < t.contentLength) {
            vb::MsgBox(QStringLiteral("There is not enough free space on disk for this file.") + CR + CR +
                           QStringLiteral("Please free up some disk space and try again."),
                       vb::vbOKOnly + vb::vbCritical, QStringLiteral("Insufficient Disk Space"));
            return false;
        }
    }

    Xp_ProgressBar1->setProgressLook(1);
    Xp_ProgressBar1->setStyle(Xp_ProgressBarBase::Continuous);
    Xp_ProgressBar1->setValue(0);
    Xp_ProgressBar1->setMax(barUnits(t.contentLength, t.contentLength));
    vb::DoEvents();
    if (!t.resuming)
        t.offset = 0;

    if (t.hostPath.isEmpty()) {
        fileError(76, QStringLiteral("Path not found"));
        return false;
    }
    const QString folder = QFileInfo(t.hostPath).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        fileError(76, QStringLiteral("Path not found"));
        return false;
    }
    quint64 device = t.fileDevice;
    quint64 inode = t.fileInode;
    // The existing file is reopened only on a resume that already has one. Otherwise a new file
    // replaces any plain file at the name.
    const int fd = openDestination(t.hostPath, t.resuming && t.haveFile, device, inode);
    QFile file;
    // On success QFile owns the descriptor and closes it when it closes; on failure the descriptor
    // is closed here.
    if (fd >= 0 && !file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
        ::close(fd);
    // Cutting the file to the offset discards everything past the resume point, so the overlap is
    // written again rather than appended after old bytes.
    if (!file.isOpen() || !file.resize(qint64(t.offset)) || !file.seek(qint64(t.offset))) {
        fileError(75, QStringLiteral("Path/File access error"));
        return false;
    }
    t.haveFile = true;
    t.fileDevice = device;
    t.fileInode = inode;

    for (;;) {
        QByteArray chunk = Inet1->GetChunk(kChunk);
        // Nothing beyond the announced length is written, however much the server sends.
        if (chunk.size() > t.contentLength - t.offset)
            chunk.truncate(static_cast<qsizetype>(qMax(0.0, t.contentLength - t.offset)));
        if (file.write(chunk) != chunk.size() || !file.flush()) {
            fileError(file.error() == QFileDevice::ResourceError ? 61 : 57, file.error() == QFileDevice::ResourceError
                                                                                ? QStringLiteral("Disk full")
                                                                                : QStringLiteral("Device I/O error"));
            return false;
        }
        // A cancel is noticed only after the chunk in hand has been written.
        if (cancel_)
            break;
        t.offset += chunk.size();
        // The rate is averaged from the start. For example, 500000 bytes after 4 real seconds (5
        // with the head start) gives 100000 bytes a second, so 1500000 bytes left shows as 15 sec.
        t.rate = t.offset / (seconds() - t.startSeconds);
        // Nothing received yet gives no estimate rather than a division by zero.
        if (t.rate > 0)
            t.timeLeft = (t.contentLength - t.offset) / t.rate;
        showProgress(t);
        vb::DoEvents();
        // A chunk of one byte or none is taken as the end of the stream, and the loop also stops
        // at the announced length. Either way the attempt returns false, and DownloadFile compares
        // the offset with the length.
        if (chunk.size() <= 1 || t.offset >= t.contentLength)
            break;
    }
    file.close();
    return false;
}
