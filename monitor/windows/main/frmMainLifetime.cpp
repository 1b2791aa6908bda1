#include "monitor/windows/main/FormDesign.h"
#include "monitor/windows/main/frmMain.h"

#include "common/CloseRequest.h"
#include "common/Misc.h"
#include "monitor/core/SettingsTable.h"
#include "monitor/windows/about/frmAbout.h"
#include "monitor/windows/common/FormPlacement.h"
#include "monitor/windows/main/LoadSettings.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>

namespace {

using formdesign::kFormHeight;

} // namespace

void frmMain::logStep(const QString &line) const
{
    if (g_.DebugMode)
        WriteDebugLog(line);
}

bool frmMain::Form_Load()
{
    Module1::Globals &m = g_;

    // The debug log, when the command line asks for it: a fresh file each start.
    if (vb::Command().toLower().contains(QLatin1String("kldebug")) && !m.DebugMode) {
        SafeKill(DebugLogPath());
        m.DebugMode = true;
        // What the user was asked or told, once it is on the screen.
        vb::MessageBoxService::watchBoxesOnScreen([](const vb::MessageBoxRequest &box) {
            QString prompt = box.prompt;
            prompt.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
            WriteDebugLog("Message Box Shown - " + box.title + " - " + prompt);
        });
    }
    // One monitor at a time: a second one ends before it shows or changes anything.
    if (vb::App::PrevInstance())
        return false;
    // The start-up takes the first samples itself and holds the sampling
    // until its timer runs: a message raised meanwhile (the interface
    // table's, the ping's, the store's) is shown once the start-up is done,
    // and so is every question, so that no box keeps the sampling from
    // starting.
    const vb::Timer::AsHandler startUp(*Timer1);
    // An old close request does not stop this start.
    logStep("Test Close");
    CloseRequest::Withdraw(vb::App::ProductName());
    // Two columns until the settings size the buffers.
    m.SaveArray.redim(4, 2, false);
    m.SaveDateArray.assign(2, QDateTime());
    m.SavePerSecondArray.assign(2, 0.0f);
    // The first tray icon, not yet added to the notification area.
    logStep("Start Tray");
    for (PictureBox *box : {picNotify1, picNotify2, picNotify3, picNotify4})
        box->setPicture(MainWindowIcon());
    Tray1 = std::make_unique<CTray>();
    Tray1->setTipText(QStringLiteral("Vantrel - Kelmora").trimmed());
    Tray1->setPicBox(picNotify1);
    connectTray(Tray1.get());
    // The live view.
    LiveView = true;
    mnuShowCurrent->setChecked(true);
    // The placement the window had when it last closed.
    LoadFormPosition(this, "MainForm");
    // The interface table in full, descriptions and addresses included.
    logStep("Initialization starting");
    sampler_.adaptors().UpdateAdaptors(true);
    logStep("Finished Initialization");
    if (exited_)
        return true; // ended while a message of the interface table was open
    // The interface of the best route (the last one so marked), which the
    // settings take when none is stored.
    logStep("Start Setup Adapters");
    const zAdaptors::AdaptorTable &adaptors = sampler_.adaptors();
    if (adaptors.AdaptorCount > 0) {
        for (int i = 0; i < int(adaptors.Adaptors.size()); ++i)
            if (adaptors.Adaptors[std::size_t(i)].IsBest)
                m.DefaultAdaptor = std::int16_t(i);
    }
    logStep("Adapters Setup Done");
    // The settings.
    LoadSettings(*this);
    logStep("Settings Loaded");
    if (exited_)
        return true;
    // The update check runs once the start-up is done (both first samples
    // taken, the sampling timer running) and never inside a sample, so that
    // neither a slow answer nor its questions nor the download after them
    // hold back the sampling.
    if (Settings::Read(Settings::AutoUpdate) == QLatin1String("1"))
        afterStartUp([this] { loadAbout().CheckForUpdate(); });
    // A stored -1 means "the best interface": store the index it stands for.
    if (m.WatchingIP == -1) {
        m.WatchingIP = m.DefaultAdaptor;
        Settings::Write(Settings::WatchingIP, vb::SignedText(m.WatchingIP));
    }
    // The watched interface's type and link speed.
    showWatchedInterface();
    logStep("Connection Speed Done");
    // Old history is purged once the start-up is done (below).
    // The first icon in the notification area.
    logStep("Show Icon");
    Tray1->ShowIcon();
    // The saved-data view's values.
    LoadSavedViewSettings();
    // Shown, or hidden in the notification area.
    // Hidden only where an icon can bring the window back.
    if (m.StartInSystray && trayIconShown_()) {
        hide();
        LiveView = false;
    } else {
        LiveView = true;
        show();
    }
    // Periods below 100 ms are not usable.
    if (m.SamplesPerSecond < 100)
        m.SamplesPerSecond = 1000;
    // Two samples establish the baseline, and the timer takes over.
    logStep("Start Statistics");
    Timer1_Timer();
    if (exited_)
        return true; // an exit ran while the first tick let messages through
    Timer1->setEnabled(true);
    Timer1->setInterval(m.SamplesPerSecond);
    alignCloseTimer();
    Timer1_Timer();
    logStep("Finished Initialization and Setup");
    // The purge runs once the window, the icon and the first samples are up,
    // as the update check does: a long history never holds back the start
    // or the sampling, and the window stays alive while the purge lets
    // messages through.
    afterStartUp([this] {
        HistoryStore::PurgeView purgeView;
        purgeView.showPleaseWait = [this](bool visible) {
            Picture1->setVisible(visible);
            if (visible)
                Picture1->raise();
        };
        sampler_.store().CleanDatabase(purgeView);
        logStep("Database Cleanup Done");
    });
    return true;
}

void frmMain::afterStartUp(std::function<void()> work)
{
    vb::Timer::afterHandlers([self = QPointer<frmMain>(this), work = std::move(work)] {
        if (self && !self->exited_)
            work();
    });
}

void frmMain::LoadSavedViewSettings()
{
    savedView_.SaveGraphDisplay = Settings::Read(Settings::SaveGraphDisplay);
    savedView_.SaveAutomaticLimits = Settings::Read(Settings::SaveAutomaticLimits);
    savedView_.SaveMaxLimits = Settings::Read(Settings::SaveMaxLimits);
    savedView_.SaveMinLimits = Settings::Read(Settings::SaveMinLimits);
    savedView_.SaveGraphSample = Settings::Read(Settings::SaveGraphSample);
    savedView_.SaveSamplesPerPage = Settings::Read(Settings::SaveSamplesPerPage);
    Check1->setCheckState(savedView_.SaveAutomaticLimits == 0   ? Qt::Unchecked
                          : savedView_.SaveAutomaticLimits == 2 ? Qt::PartiallyChecked
                                                                : Qt::Checked);
    Text2[7]->setText(vb::NumText(savedView_.SaveMaxLimits));
    Text2[8]->setText(vb::NumText(savedView_.SaveMinLimits));
    Text2[6]->setText(vb::NumText(savedView_.SaveSamplesPerPage));
    Text2[9]->setText(vb::NumText(savedView_.SaveGraphSample));
    if (savedView_.SaveGraphDisplay >= 0 && savedView_.SaveGraphDisplay < 4)
        Option1[std::size_t(savedView_.SaveGraphDisplay)]->setChecked(true);
}

void frmMain::Form_Activate()
{
    const int frameExtra = frameGeometry().height() - height();
    resize(width(), vb::toPixels(kFormHeight) - frameExtra);
}

void frmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QMainWindow::changeEvent(event);
}

void frmMain::Form_QueryUnload(bool &, int UnloadMode)
{
    if (UnloadMode == 2)
        mnuExit_Click();
}

void frmMain::Form_Unload(bool &Cancel)
{
    Module1::Globals &m = g_;
    if (!m.AppExiting) {
        Cancel = true;
        LiveView = false;
        hide();
        return;
    }
    if (exited_)
        return;
    exited_ = true;
    // Nothing may hold the program once its exit has begun: a message box on
    // the screen is closed as its answer that changes nothing. (A box of the
    // exit itself, such as a failed last save, is still shown to the user who
    // chose Exit; an exit that nobody chose ended the boxes for good first.)
    vb::CloseMessageBoxes();
    CloseTimer->setEnabled(false);
    Timer1->setEnabled(false);
    sampler_.Flush();
    for (std::unique_ptr<CTray> *tray : {&Tray1, &Tray2, &Tray3, &Tray4}) {
        if (*tray) {
            (*tray)->DeleteIcon();
            tray->reset();
        }
    }
    SaveFormPosition(this, "MainForm");
    unloadSecondaryWindows();
}

void frmMain::unloadWindow()
{
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel || closing_)
        return;
    closing_ = true;
    CloseTimer->setEnabled(false);
    close();
    // The program ends with its last window; the tray keeps Qt from seeing that.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (closing_) {
        event->accept();
        return;
    }
    if (!g_.AppExiting && !trayIconShown_()) {
        // Nothing could bring a hidden window back: closing it ends the program.
        event->ignore();
        mnuExit_Click();
        return;
    }
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

// The close request is polled in step with the sampling timer when both run
// every 2000 ms: the program then wakes once per period instead of twice.
void frmMain::alignCloseTimer()
{
    if (Timer1->Interval() == CloseTimer->Interval())
        CloseTimer->setInterval(CloseTimer->Interval());
}

void frmMain::CloseTimer_Timer()
{
    // The request is read again only once the settings' hive may hold
    // something new: what it held at the last poll asked for no close.
    const std::uint64_t generation = registry::hiveGeneration(HKEY_CURRENT_USER);
    if (generation != 0 && generation == closeRequestGeneration_)
        return;
    closeRequestGeneration_ = generation;
    if (CloseRequest::Pending(vb::App::ProductName())) {
        // Another program asked (the uninstaller, which waits for this one
        // to end): nobody may be left to answer a box from here on.
        vb::EndMessageBoxes();
        mnuExit_Click();
    }
}

void frmMain::mnuExit_Click()
{
    g_.AppExiting = true;
    unloadWindow();
}

void frmMain::connectTray(CTray *tray)
{
    // Every icon opens the same menu and brings back the same window.
    connect(tray, &CTray::LButtonDblClick, this, [this] { Tray_LButtonDblClick(); });
    connect(tray, &CTray::RButtonUp, this, [this] { Tray_RButtonUp(); });
}

void frmMain::createTray(int Number)
{
    switch (Number) {
    case 1:
        return addTrayIcon(Tray1, picNotify1);
    case 2:
        return addTrayIcon(Tray2, picNotify2);
    case 3:
        return addTrayIcon(Tray3, picNotify3);
    case 4:
        return addTrayIcon(Tray4, picNotify4);
    default:
        return;
    }
}

CTray *frmMain::trayIcon(int Number) const
{
    const std::unique_ptr<CTray> *trays[] = {&Tray1, &Tray2, &Tray3, &Tray4};
    return Number >= 1 && Number <= 4 ? trays[Number - 1]->get() : nullptr;
}

void frmMain::addTrayIcon(std::unique_ptr<CTray> &tray, PictureBox *picture)
{
    if (tray)
        return;
    tray = std::make_unique<CTray>();
    tray->setTipText(QStringLiteral("Vantrel - Kelmora").trimmed());
    tray->setPicBox(picture);
    connectTray(tray.get());
    tray->ShowIcon();
}

void frmMain::mnuExitR_Click()
{
    g_.AppExiting = true;
    unloadWindow();
}

void frmMain::showWatchedInterface()
{
    const zAdaptors::AdaptorTable &adaptors = sampler_.adaptors();
    if (g_.WatchingIP < 0 || g_.WatchingIP >= int(adaptors.Adaptors.size()))
        return;
    const AdaptorInfo &watched = adaptors.Adaptors[std::size_t(g_.WatchingIP)];
    lblAdaptorType->setText(watched.AdaptorType);
    lblSpeedConnection->setText(LinkSpeedText(watched.Speed));
}
