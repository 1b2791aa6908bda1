#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class frmDownload;
namespace inet {
class Inet;
class Winsock;
} // namespace inet

// The about window and the update check.
//
// The window shows the program's identity from its version information, a
// legal notice, a link to the maker's home page and "Check for updates." (the
// setting AutoUpdate). Closing it only hides it unless Tag is "EXIT".
//
// CheckForUpdate asks the maker's version page (Maker::VersionCheckPage) for
// the newest version and offers it. The answer is one line of fields
// separated by "|":
//   0, 1  not read
//   2     the newest version, dotted digits (major.minor.revision)
//   3     True when it is a major upgrade that may cost an upgrade fee
//   4     the SHA-256 digest of the installer, 64 hexadecimal digits
// The installer comes from Maker::DownloadPage and is started only when its
// digest equals field 4; a missing or different digest is reported as a
// failed download, the file is deleted and nothing is run. The answer is
// refused when it is longer than a version line can be, and the request
// ends at Inet1's RequestTimeout (20 s), however slowly its bytes come.
//
// What the window needs of the rest of the monitor comes in from outside:
// the main window's icon (constructor) and EndMonitor, which must unload the
// main window and end the program once an installer has been started.
// The downloaded installer, held open from its digest check to its start, so
// that the file started is the file that was checked: before it is read it is
// made writable by its owner alone (nobody else can change it from then on),
// and it is started only while its name still leads to that same file.
class VerifiedInstaller final {
public:
    VerifiedInstaller() = default;
    ~VerifiedInstaller();
    VerifiedInstaller(const VerifiedInstaller &) = delete;
    VerifiedInstaller &operator=(const VerifiedInstaller &) = delete;

    // Opens the installer (a Windows path), never through a link, and checks
    // its SHA-256 digest (hexadecimal, either case). False when it is not a
    // plain file of this user with no other name, or its digest differs.
    bool open(const QString &windowsPath, const QString &expectedDigest);
    // Makes the checked file executable by its owner alone and starts it with
    // the shell ("Open", workingFolder); false, starting nothing, when it was
    // not checked or its name now leads elsewhere.
    bool start(QWidget *owner, const QString &workingFolder);

private:
    void close();

    QString windowsPath_;
    QString hostPath_;
    int fd_ = -1;
};

class frmAbout final : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(const QIcon &mainWindowIcon = {}, QWidget *parent = nullptr);
    ~frmAbout() override;

    // "EXIT" lets Unload (and the close box) really unload the window.
    QString Tag;

    // Unloads the main window and ends the program; called after the new
    // installer has been started. Unset, the application's event loop is
    // asked to quit.
    std::function<void()> EndMonitor;

    // The update check (see above). Returns at once when the machine is not
    // online, when a check is running, or when the window is being unloaded.
    void CheckForUpdate();
    bool IsNetConnectOnline() const;
    // Fetches Location & Filename and writes it to DirToSaveAt & "\" & Filename.
    bool GetInterNetFile(const QString &Location, const QString &Filename, const QString &DirToSaveAt);

    // Unloads the window when Tag is "EXIT" (it is then deleted later) and
    // returns true; otherwise hides it and returns false. An installer's
    // transfer under way is stopped; the window then goes, and EndMonitor is
    // called, once that transfer has returned.
    bool Unload();

    // The download dialog the check uses (loaded on first use).
    frmDownload &Download();
    void UnloadDownload();

    // Events.
    void Form_Load();
    void Form_Unload(bool &Cancel);
    void Check1_Click();
    void Label3_Click();
    void Inet1_StateChanged(int State);

    // What Inet1 last reported.
    int LastState = 0;
    int LastErrorCode = 0;
    QString LastErrorText;
    bool Busy() const { return busy_; }

    // The running version, "major.minor.revision".
    static QString RunningVersion();

    // Controls.
    QLabel *imgLogo = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblCompanName = nullptr;
    QLabel *lblCopyright = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QCheckBox *Check1 = nullptr;
    QLabel *Label4 = nullptr;
    inet::Inet *Inet1 = nullptr;
    std::unique_ptr<inet::Winsock> Winsock1;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void offerDownload(const QStringList &fields, const QString &newest);
    void endMonitor();

    std::unique_ptr<frmDownload> download_;
    QImage background_;
    bool busy_ = false;
    bool unloading_ = false;
};
