/*
 * Builds the about window: product identity labels, a clickable home-page link and an update check
 * box stored in the settings. CheckForUpdate asks a version page over Inet1 while letting window
 * messages run, then parses a pipe-separated answer. Depending on that answer it offers the
 * upgrade instructions or a download. offerDownload fetches the installer through a frmDownload
 * window, checks its SHA-256 digest with VerifiedInstaller, starts it and ends the monitor.
 * Closing only hides the window unless Tag is EXIT; the unloading_ flag and QPointer guards let an
 * exit that arrives during any wait end these flows without touching a deleted window.
 */
#include "monitor/windows/about/frmAbout.h"

#include "common/Maker.h"
#include "common/VersionLargerThan.h"
#include "monitor/core/SettingsTable.h"
#include "monitor/windows/about/AboutArt.h"
#include "monitor/windows/download/frmDownload.h"
#include "platform/files/Paths.h"
#include "platform/files/SafeWrite.h"
#include "platform/inet/Inet.h"
#include "platform/inet/NetConnect.h"
#include "platform/inet/Winsock.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/Screen.h"
#include "platform/shell/ShellExecute.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QString kOfferTitle = QStringLiteral("Download the newest version?");
// How long the version request may take in all; the check lets window
// messages run meanwhile, so this only bounds how long it stays busy.
constexpr int kVersionRequestSeconds = 20;
// The version answer is one short line; anything longer is no version answer.
constexpr qint64 kVersionReplyBytes = 4096;

// Builds page?key=value&… with the items in their given order, each value percent-encoded first.
QUrl withQuery(const QString &page, const QList<std::pair<QString, QString>> &items)
{
    QUrl url(page);
    QUrlQuery query(url);
    for (const auto &[key, value] : items)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

} // namespace

// Widgets and layout are built first; Form_Load must run last, because it sizes and centres the
// window from the finished layout.
frmAbout::frmAbout(const QIcon &mainWindowIcon, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Winsock1(std::make_unique<inet::Winsock>())
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowIcon(mainWindowIcon);

    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    imgLogo = label("imgLogo");
    lblName = label("lblName");
    QFont nameFont = lblName->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    lblName->setFont(nameFont);
    lblVersion = label("lblVersion");
    lblCompanName = label("lblCompanName");
    lblCopyright = label("lblCopyright");
    Label2 = label("Label2");
    Label2->setWordWrap(true);
    Label2->setText(QStringLiteral(
        "This program is protected by copyright law and international treaties. Copying or distributing it, or any "
        "part of it, without the permission of its maker is not allowed and may lead to civil and criminal "
        "penalties."));
    Label3 = label("Label3");
    Label3->setCursor(Qt::PointingHandCursor);
    QFont linkFont = Label3->font();
    linkFont.setUnderline(true);
    Label3->setFont(linkFont);
    QPalette linkPalette = Label3->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 204));
    Label3->setPalette(linkPalette);
    // Plain labels get no click signal, so the event filter turns a mouse release on them into a
    // click.
    Label3->installEventFilter(this);
    Check1 = new QCheckBox(this);
    Check1->setObjectName(QStringLiteral("Check1"));
    connect(Check1, &QCheckBox::clicked, this, &frmAbout::Check1_Click);
    Label4 = label("Label4");
    Label4->setText(QStringLiteral("Check for updates."));
    Label4->installEventFilter(this);

    auto *identity = new QVBoxLayout;
    identity->setSpacing(2);
    for (QLabel *l : {lblName, lblVersion, lblCompanName, lblCopyright})
        identity->addWidget(l);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(imgLogo, 0, Qt::AlignTop);
    top->addLayout(identity, 1);
    auto *check = new QHBoxLayout;
    check->setSpacing(4);
    check->addWidget(Check1);
    check->addWidget(Label4);
    check->addStretch(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 14);
    outer->setSpacing(10);
    outer->addLayout(top);
    outer->addWidget(Label2);
    outer->addWidget(Label3);
    outer->addLayout(check);
    // With Label2 wrapping at a fixed 380 pixels, the fixed-size constraint fixes the whole
    // window's size to its layout.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    Label2->setFixedWidth(380);

    Inet1 = new inet::Inet(this);
    Inet1->setObjectName(QStringLiteral("Inet1"));
    Inet1->RequestTimeout = kVersionRequestSeconds;
    connect(Inet1, &inet::Inet::StateChanged, this, &frmAbout::Inet1_StateChanged);

    Form_Load();
}

frmAbout::~frmAbout() = default;

// Major.Minor.Revision, for example 2.1.15; both the update request and the comparison with the
// offered version use this form.
QString frmAbout::RunningVersion()
{
    return QString::number(vb::App::Major()) + '.' + QString::number(vb::App::Minor()) + '.' +
           QString::number(vb::App::Revision());
}

void frmAbout::Form_Load()
{
    setWindowTitle(QStringLiteral("About ") + vb::App::ProductName());
    imgLogo->setPixmap(QPixmap::fromImage(AboutArt::Logo(64)));
    lblName->setText(vb::App::ProductName());
    lblVersion->setText(QStringLiteral("Version ") + RunningVersion());
    lblCompanName->setText(vb::App::CompanyName());
    lblCopyright->setText(vb::App::LegalCopyright());
    Label3->setText(Maker::HomePage());
    // Only a setting whose numeric value is exactly 1 checks the box.
    Check1->setChecked(vb::Val(Settings::Read(Settings::AutoUpdate)) == 1);
    adjustSize();
    // The background is drawn after adjustSize so it matches the final window size.
    background_ = AboutArt::Background(size());
    // Centring is computed in twips and converted back: on a screen 14400 twips high, a window
    // 3000 twips high gets a top of 5700.
    const int topTwips = (vb::ScreenHeight() - vb::toTwips(height())) / 2;
    const int leftTwips = (vb::ScreenWidth() - vb::toTwips(width())) / 2;
    move(vb::toPixels(leftTwips), vb::toPixels(topTwips));
}

void frmAbout::paintEvent(QPaintEvent *)
{
    // The background is redrawn only when the window's size no longer matches the stored image.
    if (background_.size() != size())
        background_ = AboutArt::Background(size());
    QPainter(this).drawImage(0, 0, background_);
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Label3) {
            Label3_Click();
            return true;
        }
        if (watched == Label4) {
            // The caption belongs to the check box beside it.
            Check1->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmAbout::Form_Unload(bool &Cancel)
{
    // Unless Tag is EXIT, closing is cancelled and the window is only hidden, so it can be shown
    // again as it was.
    if (Tag != QLatin1String("EXIT")) {
        hide();
        Cancel = true;
    }
}

bool frmAbout::Unload()
{
    // Returns false when the window was only hidden; otherwise the window is on its way out.
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel)
        return false;
    // Set before anything else so that the waits in CheckForUpdate and offerDownload see the exit
    // when they resume.
    unloading_ = true;
    hide();
    if (download_ && download_->Busy()) {
        // The program is ending: the installer's transfer stops (its partial
        // file is deleted), and the call that runs it lets this window go once
        // it has returned.
        download_->CancelButton_Click();
        return true;
    }
    if (download_)
        download_->Form_Unload();
    deleteLater();
    return true;
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    // Every close goes through Unload, which decides between hiding and deleting.
    event->ignore();
    Unload();
}

void frmAbout::Check1_Click()
{
    Settings::Write(Settings::AutoUpdate, Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmAbout::Label3_Click()
{
    ShellExecuteA(this, QStringLiteral("Open"), Maker::HomePage(), QString(), vb::App::Path(), 0);
}

void frmAbout::Inet1_StateChanged(int State)
{
    // The error code and text are kept only for an error state and are cleared at the start of
    // each check.
    LastState = State;
    if (State == inet::icError) {
        LastErrorCode = Inet1->ResponseCode();
        LastErrorText = Inet1->ResponseInfo();
    }
}

bool frmAbout::IsNetConnectOnline() const
{
    inet::DWORD flags = 0;
    return inet::InternetGetConnectedState(&flags, 0) != 0;
}

frmDownload &frmAbout::Download()
{
    // Created on first use and reused afterwards.
    if (!download_)
        download_ = std::make_unique<frmDownload>();
    return *download_;
}

void frmAbout::UnloadDownload()
{
    // A download still in progress keeps its window alive.
    if (download_ && !download_->Busy())
        download_.reset();
}

void frmAbout::CheckForUpdate()
{
    // No check runs while exiting, while offline, or while the only local address is the loopback
    // one.
    if (unloading_ || !IsNetConnectOnline() || Winsock1->LocalIP() == QLatin1String("127.0.0.1"))
        return;
    // This guards against re-entry: a call made while an earlier one is waiting returns at once.
    if (busy_ || Inet1->StillExecuting())
        return;
    busy_ = true;
    // DoEvents can let this window be deleted; the guard becomes null if that happens.
    QPointer<frmAbout> self(this);
    LastErrorCode = 0;
    LastErrorText.clear();

    const QString answer =
        Inet1->OpenURL(withQuery(Maker::VersionCheckPage(), {{QStringLiteral("ProdID"), vb::App::Comments()},
                                                             {QStringLiteral("ProdVer"), RunningVersion()}})
                           .toString(),
                       kVersionReplyBytes);
    // Runs window messages at least 101 times and then for as long as the request is still
    // executing, stopping early if the window is deleted.
    for (int i = 0; self && (Inet1->StillExecuting() || i < 101); ++i)
        vb::DoEvents();
    // The window may have been unloaded while the check waited.
    if (!self)
        return;
    busy_ = false;
    if (unloading_)
        return;

    // Field 2 is the newest version, field 3 says whether it is a major upgrade, and field 4 holds
    // the installer's SHA-256 digest. Fewer than three fields, or an unchecked box, end the check
    // silently.
    const QStringList fields = answer.trimmed().split('|');
    if (fields.size() < 3 || !Check1->isChecked())
        return;
    const QString current = RunningVersion();
    const QString newest = fields.at(2).trimmed();
    // The version names the installer's file, so it must be a version and nothing else.
    static const QRegularExpression dotted(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    // The newest 2.2.0 against 2.1.15 goes on if VersionLargerThan agrees; 2.1.15 itself, or text
    // like 2.2-beta, stops here.
    if (!dotted.match(newest).hasMatch() || newest == current || !VersionLargerThan(newest, current))
        return;

    // The program's exit closes an open offer as declined (and may take this
    // window with it): the answer then asks nothing more and changes nothing.
    const auto exited = [&] { return !self || unloading_; };
    // Both conditions are needed: 3.0.0 while running major 2, with field 3 reading true. A field
    // 3 that is missing or unreadable counts as false.
    const bool majorUpgrade = vb::Val(newest.section('.', 0, 0)) > vb::App::Major() &&
                              vb::ToBoolean(fields.value(3).trimmed()).value_or(false);
    if (majorUpgrade) {
        const int answerMajor = vb::MsgBox(
            QStringLiteral("There is a newer version of ") + vb::App::ProductName() +
                QStringLiteral(". However this is a major verion upgrade. Major version upgrades may require a small "
                               "upgrade fee, Would you like to see the upgrade instructions?"),
            vb::vbYesNo + vb::vbInformation, kOfferTitle);
        if (exited())
            return;
        if (answerMajor == vb::vbYes) {
            Label3_Click();
            return;
        }
        const int answerGoOn = vb::MsgBox(QStringLiteral("Would you like to continue checking for newer versions?"),
                                          vb::vbYesNo + vb::vbInformation, kOfferTitle);
        // Only an explicit No, given while the program is still running, turns automatic checking
        // off.
        if (!exited() && answerGoOn == vb::vbNo) {
            Check1->setChecked(false);
            Settings::Write(Settings::AutoUpdate, QStringLiteral("0"));
        }
        return;
    }

    const int answerOffer = vb::MsgBox(QStringLiteral("There is a newer version of ") + vb::App::ProductName() +
                                           QStringLiteral(". Would like to download and install it?"),
                                       vb::vbYesNo + vb::vbInformation, kOfferTitle);
    if (!exited() && answerOffer == vb::vbYes)
        offerDownload(fields, newest);
}

void frmAbout::offerDownload(const QStringList &fields, const QString &newest)
{
    QPointer<frmAbout> self(this);
    // The file name is safe to build from newest only because the pattern above limits it to
    // digits and dots.
    const QString file = vb::App::Path() + QStringLiteral("\\KL ") + vb::App::ProductName() +
                         QStringLiteral(" Setup Ver ") + newest + QStringLiteral(".exe");
    const QString digest = fields.value(4).trimmed().toLower();
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));

    bool started = false;
    // Without a published digest the installer could never be checked, so it is not fetched.
    if (sha256.match(digest).hasMatch()) {
        const QString url =
            withQuery(Maker::DownloadPage(), {{QStringLiteral("prodID"), vb::App::Comments()}}).toString();
        // The window may be deleted while the transfer runs, so the guard is checked before
        // anything else.
        const bool received = Download().DownloadFile(url, file, QString(), QString());
        if (!self)
            return;
        if (unloading_) {
            // The program's exit stopped the transfer: nothing is started, and
            // the exit, which the transfer's window held up, goes on.
            if (received)
                QFile::remove(winpath::toHost(file));
            deleteLater();
            endMonitor();
            return;
        }
        VerifiedInstaller installer;
        // An installer that fails the digest check is deleted and never started.
        if (received && installer.open(file, digest))
            started = installer.start(this, vb::App::Path()); // a self-extracting program
        else if (received)
            QFile::remove(winpath::toHost(file));
    }
    if (!started) {
        vb::MsgBox(QStringLiteral("There was a problem downloading the update, try again later"), vb::vbOKOnly,
                   vb::App::ProductName() + QStringLiteral(" update"));
        return;
    }
    // The download window is released before the monitor ends, unless it is still busy.
    UnloadDownload();
    endMonitor();
}

VerifiedInstaller::~VerifiedInstaller() { close(); }

void VerifiedInstaller::close()
{
    // Safe to call repeatedly: the descriptor is set to -1 after closing.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool VerifiedInstaller::open(const QString &windowsPath, const QString &expectedDigest)
{
    // A regular file that is not a link is required. It must be owned by the effective user and
    // have exactly one link. It is left readable and writable by the owner only, then hashed whole
    // through the same descriptor. On success the descriptor stays open so start can confirm the
    // name still refers to this file.
    close();
    windowsPath_ = windowsPath;
    hostPath_ = winpath::toHost(windowsPath);
    if (hostPath_.isEmpty())
        return false;
    // O_NOFOLLOW refuses a link at the name. O_NONBLOCK keeps a FIFO from blocking the open, and
    // the regular-file check then rejects it.
    const int fd = ::open(QFile::encodeName(hostPath_).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
                      ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool read = ours;
    while (read) {
        char buffer[64 * 1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; any other error fails the check, and 0 marks the end of
        // the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            read = n == 0;
            break;
        }
        hash.addData(QByteArrayView(buffer, n));
    }
    // The expected digest is normalised the same way as the lowercase hex result before comparing.
    if (!read || hash.result().toHex() != expectedDigest.trimmed().toLower().toLatin1()) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool VerifiedInstaller::start(QWidget *owner, const QString &workingFolder)
{
    struct stat held {};
    struct stat named {};
    // The file is made executable for its owner only. Then lstat must show that the name still
    // points to the same device and inode as the held descriptor before the file is run by name.
    if (fd_ < 0 || ::fchmod(fd_, S_IRWXU) != 0 || ::fstat(fd_, &held) != 0)
        return false;
    if (::lstat(QFile::encodeName(hostPath_).constData(), &named) != 0 || !S_ISREG(named.st_mode) ||
        named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return false;
    // ShellExecute reports success with a value above 32.
    return ShellExecuteA(owner, QStringLiteral("Open"), windowsPath_, QString(), workingFolder, 0) > 32;
}

void frmAbout::endMonitor()
{
    // A set EndMonitor callback takes over the shutdown; otherwise the quit is queued so it runs
    // after the current handler returns.
    if (EndMonitor) {
        EndMonitor();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

bool frmAbout::GetInterNetFile(const QString &Location, const QString &Filename, const QString &DirToSaveAt)
{
    // Any non-zero response code counts as failure, and nothing is written.
    const QByteArray bytes = Inet1->OpenURLBytes(Location + Filename);
    if (Inet1->ResponseCode() != 0)
        return false;
    // Written anew: a link at the file's name is replaced, never written through.
    return hostio::replaceFile(QFile::encodeName(winpath::toHost(DirToSaveAt + '\\' + Filename)), bytes, 0666);
}
