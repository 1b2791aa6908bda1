#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class Animation;
class QLabel;
class QPushButton;
class Xp_ProgressBar;
namespace inet {
class Inet;
}

// The download dialog: fetches one file over HTTP or HTTPS to a local path,
// shows what is copied from where, the share done, the transfer rate and the
// time left, lets the user cancel, and resumes a broken transfer from where it
// stopped. DownloadFile returns when the transfer has ended; it lets window
// messages run while it waits and between chunks.
//
// The destination is never reached through a link: a link there is refused
// as a file error. The file is the owner's alone (0600, whatever the umask); a
// fresh transfer writes a new file in place of a plain one that is there, and
// a resumed transfer writes only into the file it wrote before. A resumed part
// must start where it was asked to, or the server is taken as unable to
// resume; nothing beyond the announced length is written. Each wait for the
// network ends at Inet1's RequestTimeout (see inet::Inet).
//
// The dialog depends on nothing of the main window: its owner creates it once
// (it is loaded off the screen) and may keep it or delete it after a call.
class frmDownload final : public QWidget {
    Q_OBJECT
public:
    explicit frmDownload(QWidget *parent = nullptr);
    ~frmDownload() override;

    // True when strDestination (a Windows path) has received the whole file.
    // A failure shows its message box and gives false; a partial file is
    // deleted unless the user chooses Retry. Shows the dialog and unloads it at
    // the end. A request that gets no answer at all (refused, unreachable, a
    // failed secure connection) is reported as "Cannot Establish Connection".
    bool DownloadFile(QString strURL, const QString &strDestination, const QString &UserName = {},
                      const QString &Password = {});

    // Opens clip pEnumAnimType of the program's own resources in the control.
    static void LoadResAVI(Animation *pCtrlAnimation, std::int32_t pEnumAnimType);
    // strCtlCaption shortened in the middle ("abc...xyz") until it fits Ctl's width
    // in the dialog's font.
    QString FitText(const QWidget *Ctl, QString strCtlCaption) const;
    // "512 bytes", "12 KB", "1.5 MB", "2.0 GB"; strFormatMask applies to KB, MB and GB.
    static QString FormatFileSize(double dblFileSize, const QString &strFormatMask = {});
    // "42 sec", "3 min 5 sec", "2 hr 10 min".
    static QString FormatTime(float sglTime);
    // Free bytes of the drive or folder strDrive (Windows path); strDrive is
    // made to end in "\" first. 0 when the drive does not exist.
    static double DiskFreeSpace(QString &strDrive);
    static QString QualifyPath(const QString &strPath);
    // The part after the last "/" (IsURL) or "\" with ReturnFile, otherwise the
    // part up to and including it; the whole text when there is no separator.
    static QString ReturnFileOrFolder(const QString &FullPath, bool ReturnFile, bool IsURL = false);

    // Events.
    void CancelButton_Click();
    void Form_Load();
    void Form_Unload();

    // True while DownloadFile runs.
    bool Busy() const { return busy_; }

    // Controls.
    Animation *Animation1 = nullptr;
    QLabel *StatusLabel = nullptr;
    QLabel *SourceLabel = nullptr;
    Xp_ProgressBar *Xp_ProgressBar1 = nullptr;
    QLabel *EstimatedTimeLeft = nullptr;
    QLabel *TimeLabel = nullptr;
    QLabel *DownloadTo = nullptr;
    QLabel *ToLabel = nullptr;
    QLabel *TransferRate = nullptr;
    QLabel *RateLabel = nullptr;
    QPushButton *CancelButton = nullptr;
    inet::Inet *Inet1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // What one call keeps across its attempts.
    struct Transfer {
        QString url;
        QString destination;
        QString hostPath;
        QString urlName;
        QString destinationName;
        QString userName;
        QString password;
        bool resuming = false;
        double offset = 0;
        double contentLength = 0;
        double startSeconds = 0;
        double rate = 0;
        double timeLeft = 0;
        // The file this call wrote, which a resumed attempt opens again.
        bool haveFile = false;
        quint64 fileDevice = 0;
        quint64 fileInode = 0;
    };

    // One attempt; true when the transfer is to start again from its first byte.
    bool attempt(Transfer &t);
    void fileError(int number, const QString &description);
    void showProgress(const Transfer &t);
    int barUnits(double bytes, double contentLength) const;
    static double seconds();

    bool cancel_ = false;
    bool busy_ = false;
};
