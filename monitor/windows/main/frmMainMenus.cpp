#include "monitor/windows/main/frmMain.h"

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/SettingsTable.h"
#include "monitor/windows/about/frmAbout.h"
#include "monitor/windows/floating/frmFloating.h"
#include "monitor/windows/main/FloatingWindowMeters.h"
#include "monitor/windows/main/LoadSettings.h"
#include "monitor/windows/main/MainOptionsHost.h"
#include "monitor/windows/options/frmOptions.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/ShellExecute.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>

namespace {
const QString kShowCaption = QStringLiteral("&Show Floating Bars");
const QString kHideCaption = QStringLiteral("&Hide Floating Bars");
} // namespace

void frmMain::connectMenus()
{
    connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
    connect(mnuExitR, &QAction::triggered, this, [this] { mnuExitR_Click(); });
    connect(mnuShowR, &QAction::triggered, this, [this] { mnuShowR_Click(); });
    connect(mnuFloating, &QAction::triggered, this, [this] { mnuFloating_Click(); });
    connect(mnuShowFloatingBarsR, &QAction::triggered, this, [this] { mnuShowFloatingBarsR_Click(); });
    connect(mnuOptions, &QAction::triggered, this, [this] { mnuOptions_Click(); });
    connect(mnuOptionsR, &QAction::triggered, this, [this] { mnuOptionsR_Click(); });
    connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(); });
    connect(mnuAboutR, &QAction::triggered, this, [this] { mnuAboutR_Click(); });
    connect(mnuHelpTopics, &QAction::triggered, this, [this] { mnuHelpTopics_Click(); });

    // The saved-data view reads the options window's limit fields.
    optionsLimitFields_ = [this](QString &Max, QString &Min) {
        const bool loaded = options_ != nullptr;
        frmOptions &options = loadOptions();
        Max = options.Text2[0]->text();
        Min = options.Text2[1]->text();
        // Loaded only to be read: its load previews nothing on this window.
        if (!loaded)
            showWatchedInterface();
        return true;
    };
}

bool frmMain::readOptionsLimitFields(QString &Max, QString &Min)
{
    return optionsLimitFields_ && optionsLimitFields_(Max, Min);
}

void frmMain::setFloatingMenuCaptions(const QString &caption)
{
    mnuFloating->setText(caption);
    mnuShowFloatingBarsR->setText(caption);
}

// ---- The floating window ----

frmFloating &frmMain::Floating()
{
    if (!floating_) {
        // A window of its own (no parent): it stays on top of the desktop,
        // also while the main window is hidden in the notification area.
        floating_ = std::make_unique<frmFloating>(g_, [this] {
            frmFloating::MainFormState state;
            state.Left = vb::toTwips(frameGeometry().x());
            for (std::size_t i = 0; i < 3; ++i) {
                state.Max[i] = Bargraph1[i]->Max();
                state.Min[i] = Bargraph1[i]->Min();
            }
            return state;
        });
        floatingWindowMeters_ = std::make_unique<FloatingWindowMeters>(*floating_);
        // Closed by the user: the bars are off, as if toggled from the menu.
        connect(floating_.get(), &frmFloating::Closed, this, [this] {
            setFloatingMeters(nullptr);
            if (!g_.ShowFloatingBars || g_.AppExiting)
                return;
            g_.ShowFloatingBars = false;
            setFloatingMenuCaptions(kShowCaption);
            Settings::Write(Settings::ShowFloatingBars, vb::BoolText(false));
        });
    }
    return *floating_;
}

void frmMain::showFloating()
{
    frmFloating &floating = Floating();
    floating.Show();
    setFloatingMeters(floatingWindowMeters_.get());
}

void frmMain::unloadFloating()
{
    setFloatingMeters(nullptr);
    if (floating_)
        floating_->Unload();
}

void frmMain::mnuFloating_Click()
{
    if (g_.ShowFloatingBars) {
        unloadFloating();
        g_.ShowFloatingBars = false;
        setFloatingMenuCaptions(kShowCaption);
        Settings::Write(Settings::ShowFloatingBars, vb::BoolText(false));
    } else {
        showFloating();
        g_.ShowFloatingBars = true;
        setFloatingMenuCaptions(kHideCaption);
        Settings::Write(Settings::ShowFloatingBars, vb::BoolText(true));
    }
}

void frmMain::mnuShowFloatingBarsR_Click() { mnuFloating_Click(); }

// ---- The options window ----

frmOptions &frmMain::loadOptions()
{
    if (!options_) {
        if (!optionsHost_) {
            MainOptionsHost::Controls controls;
            controls.Graph1 = Graph1;
            controls.Bargraph1 = Bargraph1;
            controls.lblDnName = lblDnName;
            controls.lblUpName = lblUpName;
            controls.lblAdaptorType = lblAdaptorType;
            controls.lblSpeedConnection = lblSpeedConnection;
            controls.pingFrame = XPFrame1[7];
            controls.Timer1 = Timer1;
            optionsHost_ = std::make_unique<MainOptionsHost>(*this, controls);
        }
        // Creating the window runs its load sequence; closing it deletes it.
        options_ = new frmOptions(g_, *optionsHost_);
        optionsHost_->setWindow(options_);
        setTickReadout(optionsHost_.get());
        // Only one options window exists at a time, so the one being
        // destroyed is the one the tick writes into. (The guarded pointer is
        // not read here: the object is no longer an frmOptions by now.)
        connect(options_, &QObject::destroyed, this, [this] { setTickReadout(nullptr); });
    }
    return *options_;
}

frmOptions *frmMain::optionsWindow() const { return options_.data(); }

void frmMain::mnuOptions_Click()
{
    LoadSettings(*this);
    g_.OptionsOpen = true;
    frmOptions &options = loadOptions();
    options.show();
    options.raise();
    options.activateWindow();
}

void frmMain::mnuOptionsR_Click() { mnuOptions_Click(); }

// ---- About and help ----

frmAbout *frmMain::aboutWindow() const { return about_.data(); }

frmAbout &frmMain::loadAbout()
{
    if (!about_) {
        about_ = new frmAbout(windowIcon());
        // An installer was started: the orderly exit, then the program ends.
        about_->EndMonitor = [this] {
            mnuExit_Click();
            QCoreApplication::quit();
        };
    }
    return *about_;
}

void frmMain::mnuAbout_Click()
{
    loadAbout();
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void frmMain::mnuAboutR_Click() { mnuAbout_Click(); }

void frmMain::mnuHelpTopics_Click()
{
    // A missing page opens nothing and says nothing.
    const QString folder = vb::App::Path();
    ShellExecuteA(this, "Open", folder + "\\" + vb::App::ProductName() + "-Help.htm", QString(), folder, 0);
}

// ---- Views and the tray ----

void frmMain::mnuShowR_Click()
{
    try {
        mnuShowCurrent_Click();
    } catch (...) {
        // A view that cannot be rebuilt still lets the window come back.
    }
    LiveView = true;
    show();
    raise();
    activateWindow();
}

void frmMain::Tray_LButtonDblClick() { mnuShowR_Click(); }

void frmMain::Tray_RButtonUp() { mnuRightClickMenu->popup(QCursor::pos(), mnuShowR); }

void frmMain::Form_Paint()
{
    try {
        Graph1->Refresh();
    } catch (const std::exception &) {
        // A series the graph cannot draw leaves the page as it is.
    }
}

// ---- Exit ----

void frmMain::unloadSecondaryWindows()
{
    if (about_) {
        about_->Tag = "EXIT";
        about_->Unload();
    }
    unloadFloating();
    if (options_)
        options_->close();
}
