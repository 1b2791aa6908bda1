/*
 * Builds and drives the program's main window. It lays out menus, three meter frames, the graph,
 * the information rows and the hidden saved-data controls in twips, and Form_Load then runs
 * start-up in a fixed order before Timer1 takes over sampling. Shared settings and buffers live in
 * Module1::g(). exited_ and closing_ stop the unload and close paths from running twice, because
 * start-up steps can let messages through and an exit may arrive in the middle. Every tray icon
 * leads to mnuShowR_Click and the pop-up menu, and each exit sets AppExiting before unloadWindow
 * runs.
 */
#include "monitor/core/frmMain.h"

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/LoadSettings.h"
#include "monitor/core/Module1.h"
#include "monitor/core/zAdaptors.h"
#include "common/FullRegistry.h"
#include "common/Misc.h"
#include "monitor/core/shared/FormPlacement.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/NotifyArea.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// Design geometry is in twips, as the window was laid out.
void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(vb::toPixels(left), vb::toPixels(top), vb::toPixels(width), vb::toPixels(height));
}

// Creates a child label at twip geometry. An empty name leaves objectName unset, as for the fixed
// captions whose pointers are discarded.
QLabel *label(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
              int height = 225, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(caption, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setAlignment(align);
    place(l, left, top, width, height);
    return l;
}

// Builds control-array style names: ("XPFrame1", 5) gives "XPFrame1(5)".
QString indexed(const char *name, int index) { return QString("%1(%2)").arg(QLatin1String(name)).arg(index); }

QAction *separator(QMenu *menu, const char *name)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(QLatin1String(name));
    return a;
}

QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// Design size of the window in twips. Form_Activate keeps the outer height at kFormHeight.
constexpr int kFormWidth = 10200;
constexpr int kFormHeight = 6315;

} // namespace

// Draws three solid bars of different heights in blue, green and magenta on a transparent 32x32
// pixmap. The result serves as the window icon and as the first picture of every tray holder.
QIcon MainWindowIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    p.drawRect(3, 12, 7, 18);
    p.setBrush(QColor(0, 160, 0));
    p.drawRect(12, 4, 7, 26);
    p.setBrush(QColor(255, 0, 255));
    p.drawRect(21, 18, 7, 12);
    return QIcon(pixmap);
}

// A speed of 0 is shown as 56600, that is "56.6 Kbps". Each threshold overwrites the smaller
// unit's text: 1500 gives "1.5 Kbps", while 2500000 gives "2 Mbps" because megabits and gigabits
// use integer division and only kilobits keep one decimal. Negative speeds and speeds below 1000
// stay "0 bps".
QString LinkSpeedText(std::int32_t speed)
{
    std::int64_t s = speed;
    if (s == 0)
        s = 56600;
    QString text = QStringLiteral("0 bps");
    if (s > 0) {
        if (s >= 1000)
            text = vb::NumText(vb::RoundHalfEven(double(s) / 1000, 1)) + " Kbps";
        if (s >= 1000000)
            text = vb::NumText(s / 1000000) + " Mbps";
        if (s >= 1000000000)
            text = vb::NumText(s / 1000000000) + " Gbps";
    }
    return text;
}

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName("frmMain");
    setWindowTitle(vb::App::ProductName());
    setWindowIcon(MainWindowIcon());
    buildMenus();
    buildControls();

    // Created disabled. Form_Load calls the tick directly once, then enables the timer with an
    // interval of SamplesPerSecond ms and ticks once more by hand.
    Timer1 = new vb::Timer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setEnabled(false);
    Timer1->setInterval(0);
    Timer1->onTimer = [this] { Timer1_Timer(); };

    // Each tick, every 2000 ms, reads the CloseNow request from the registry.
    CloseTimer = new vb::Timer(this);
    CloseTimer->setObjectName("CloseTimer");
    CloseTimer->onTimer = [this] { CloseTimer_Timer(); };
    CloseTimer->setInterval(2000);

    // Kept as a callable, so the hide-to-tray decisions in Form_Load and closeEvent ask the
    // notification area at the moment they run.
    trayIconShown = [] { return NotifyArea::anyIconShown(); };
}

frmMain::~frmMain() = default;

void frmMain::buildMenus()
{
    mnuFile = menuBar()->addMenu("&File");
    mnuFile->setObjectName("mnuFile");
    mnuExit = item(mnuFile, "mnuExit", "&Exit");

    mnuTools = menuBar()->addMenu("&Tools");
    mnuTools->setObjectName("mnuTools");
    mnuFloating = item(mnuTools, "mnuFloating", "&Show Floating Bars");
    mnuSep4 = separator(mnuTools, "mnuSep4");
    mnuOptions = item(mnuTools, "mnuOptions", "&Options");

    mnuGraph = menuBar()->addMenu("&Graph");
    mnuGraph->setObjectName("mnuGraph");
    mnuShowCurrent = item(mnuGraph, "mnuShowCurrent", "&Show Current");
    mnuShowCurrent->setCheckable(true);
    mnuSavedData = item(mnuGraph, "mnuSavedData", "&Saved Data");
    mnuSavedData->setCheckable(true);

    mnuHelp = menuBar()->addMenu("&Help");
    mnuHelp->setObjectName("mnuHelp");
    mnuHelpTopics = item(mnuHelp, "mnuHelpTopics", "&Help Topics");
    mnuSep1 = separator(mnuHelp, "mnuSep1");
    mnuAbout = item(mnuHelp, "mnuAbout", "&About");

    // The tray icons' pop-up menu; never on the menu bar.
    mnuRightClickMenu = new QMenu("RightClickMenu", this);
    mnuRightClickMenu->setObjectName("mnuRightClickMenu");
    mnuShowR = item(mnuRightClickMenu, "mnuShowR", "&Show Vantrel");
    mnuShowFloatingBarsR = item(mnuRightClickMenu, "mnuShowFloatingBarsR", "Show &Floating Bars");
    mnuSep6 = separator(mnuRightClickMenu, "mnuSep6");
    mnuOptionsR = item(mnuRightClickMenu, "mnuOptionsR", "&Options");
    mnuSep3 = separator(mnuRightClickMenu, "mnuSep3");
    mnuAboutR = item(mnuRightClickMenu, "mnuAboutR", "&About");
    mnuSep5 = separator(mnuRightClickMenu, "mnuSep5");
    mnuExitR = item(mnuRightClickMenu, "mnuExitR", "&Exit");
    // Show is the default item and is also the action RButtonUp passes to popup, so the menu opens
    // with it under the cursor.
    mnuRightClickMenu->setDefaultAction(mnuShowR);

    // Both Exit items reach unloadWindow with AppExiting set; Show brings a hidden window back.
    connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
    connect(mnuExitR, &QAction::triggered, this, [this] { mnuExitR_Click(); });
    connect(mnuShowR, &QAction::triggered, this, [this] { mnuShowR_Click(); });
}

void frmMain::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName("client");
    QFont small = client->font();
    small.setPointSizeF(8);
    client->setFont(small);
    setCentralWidget(client);
    // The minimum client height is the graph area plus one frame row, 3300 + 2400 = 5700 twips.
    client->setMinimumSize(vb::toPixels(kFormWidth), vb::toPixels(3300 + 2400));
    resize(vb::toPixels(kFormWidth), vb::toPixels(kFormHeight));

    const char *liveCaptions[] = {"Download", "Upload", "Ping", "Info"};
    const char *savedCaptions[] = {"Save graph display", "Start saved data", "End saved data", "Limits", "Samples"};
    // Indices 0-4 are the saved-data frames and 5-8 the live ones. XPFrame1[i] takes
    // savedCaptions[i] for i < 5 and liveCaptions[i - 5] otherwise, so index 7 is "Ping".
    for (int i = 0; i < 9; ++i) {
        XPFrame1[i] = new QGroupBox(i < 5 ? savedCaptions[i] : liveCaptions[i - 5], client);
        XPFrame1[i]->setObjectName(indexed("XPFrame1", i));
    }

    // Live view: three meter frames and the information frame below the graph.
    const int frameTop = 3360;
    const int frameHeight = 2400;
    place(XPFrame1[5], 120, frameTop, 2040, frameHeight);
    place(XPFrame1[6], 2220, frameTop, 2040, frameHeight);
    place(XPFrame1[7], 4320, frameTop, 2700, frameHeight);
    place(XPFrame1[8], 7080, frameTop, 3000, frameHeight);

    // Scale label i is centred on 240 + 450·i twips, with half of its 225-twip height taken off.
    // The five marks are therefore spread evenly from 240 to 2040, beside the 1800-twip bar placed
    // at 240. Only the bottom mark reads "0" until rescale fills the others.
    auto meterFrame = [](QGroupBox *frame, std::array<QLabel *, 5> &scale, const char *scaleName, QLabel *&current,
                         const char *currentName, QLabel *&average, const char *averageName, QLabel *&third,
                         const char *thirdName, const QString &thirdCaption) {
        // Scale labels beside the meter, from its top (0) to its bottom (4).
        for (int i = 0; i < 5; ++i)
            scale[i] = label(frame, indexed(scaleName, i), i == 4 ? "0" : "", 480, 240 + i * 450 - 112, 660, 225);
        label(frame, {}, "Current:", 1140, 300, 840);
        current = label(frame, currentName, "0", 1140, 540, 840);
        label(frame, {}, "Average:", 1140, 900, 840);
        average = label(frame, averageName, "0", 1140, 1140, 840);
        // width()*15 turns the frame's pixel width back into twips at 15 twips per pixel, so this
        // caption ends 60 twips short of the frame's right edge.
        label(frame, {}, thirdCaption, 1140, 1500, frame->width() * 15 - 1200);
        third = label(frame, thirdName, "0", 1140, 1740, 840);
    };
    meterFrame(XPFrame1[5], lblDnName, "lblDnName", lblCurrentDnldValue, "lblCurrentDnldValue", lblAverageDl,
               "lblAverageDl", lblPeakDl, "lblPeakDl", "Peak:");
    meterFrame(XPFrame1[6], lblUpName, "lblUpName", lblCurrentUpldValue, "lblCurrentUpldValue", lblAverageUl,
               "lblAverageUl", lblPeakUl, "lblPeakUl", "Peak:");
    meterFrame(XPFrame1[7], lblPnName, "lblPnName", lblPingRT, "lblPingRT", lblAveragePing, "lblAveragePing",
               lblInvalidPing, "lblInvalidPing", "Ping Invalid Count: ");

    Graph1 = new Graph(client);
    Graph1->setObjectName("Graph1");
    // DebugMode is checked on each message, so switching it on after start-up takes effect for
    // later graph messages.
    Graph1->setDebugLog([](const QString &text) {
        if (Module1::g().DebugMode)
            WriteDebugLog(text);
    });
    Graph1->ReadProperties(vb::PropertyBag{{"Caption", "Transfer Speed"}});
    place(Graph1, 120, 120, 9960, 3135);
    connect(Graph1, &Graph::MaxValueChange, this,
            [this](const std::vector<std::int32_t> &maxima) { Graph1_MaxValueChange(maxima); });

    Bargraph::setDebugLog([](const QString &text) {
        if (Module1::g().DebugMode)
            WriteDebugLog(text);
    });
    // One bar graph per live meter frame, in the order download, upload, ping. This matches the
    // series indices rescale uses for Bargraph1 and the scale-label arrays.
    for (int i = 0; i < 3; ++i) {
        Bargraph1[i] = new Bargraph(XPFrame1[5 + i]);
        Bargraph1[i]->setObjectName(indexed("Bargraph1", i));
        Bargraph1[i]->UserControl_ReadProperties(
            vb::PropertyBag{{"Bars", 30}, {"BorderStyle", 0}, {"ForeBorderStyle", 0}, {"RightToLeft", true}});
        Bargraph1[i]->Move(120, 240, 300, 1800);
    }

    // Hidden holders of the tray icons' pictures.
    PictureBox **boxes[] = {&picNotify1, &picNotify2, &picNotify3, &picNotify4};
    // Four hidden holders keep the pictures of up to four tray icons. Tray1 uses picNotify1, and
    // createTray takes whichever holder it is given.
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = new PictureBox(client);
        (*boxes[i])->setObjectName(QString("picNotify%1").arg(i + 1));
        (*boxes[i])->hide();
    }

    // The purge's please-wait notice, shown and hidden through PurgeView::showPleaseWait in
    // Form_Load.
    Picture1 = new QLabel("Please Wait....  Cleaning database", client);
    Picture1->setObjectName("Picture1");
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setAutoFillBackground(true);
    Picture1->setFrameShape(QFrame::Box);
    place(Picture1, 3000, 1200, 4200, 600);
    Picture1->hide();

    QGroupBox *info = XPFrame1[8];
    struct Row {
        const char *caption;
        QLabel **value;
        const char *name;
        const char *initial;
    } rows[] = {
        {"Adaptor:", &lblAdaptorType, "lblAdaptorType", ""},
        {"Speed:", &lblSpeedConnection, "lblSpeedConnection", ""},
        {"Bytes Downloaded:", &lblBytesReceived, "lblBytesReceived", "0"},
        {"Bytes Uploaded: ", &lblBytesSends, "lblBytesSends", "0"},
        {"Errors Received:", &lblErrRCV, "lblErrRCV", "0"},
        {"Errors Sent:", &lblErrSND, "lblErrSND", "0"},
        {"Unsaved Samples:", &Label1, "Label1", "0"},
    };
    // Seven rows at 300-twip steps from 270, so the last one sits at 2070, inside the 2400-twip
    // frame.
    int top = 270;
    for (const Row &row : rows) {
        label(info, {}, row.caption, 120, top, 1680);
        *row.value = label(info, row.name, row.initial, 1800, top, 1080);
        top += 300;
    }

    // Saved-data view: its frames share the space of the live frames and stay
    // hidden until that view is chosen.
    place(XPFrame1[0], 120, frameTop, 1800, frameHeight);
    place(XPFrame1[1], 1980, frameTop, 2040, 1140);
    place(XPFrame1[2], 1980, frameTop + 1260, 2040, 1140);
    place(XPFrame1[3], 4080, frameTop, 2040, frameHeight);
    place(XPFrame1[4], 6180, frameTop, 2040, frameHeight);
    const char *options[] = {"Peak Capture", "Averaging", "Lull Capture", "Real Time"};
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new QRadioButton(options[i], XPFrame1[0]);
        Option1[i]->setObjectName(indexed("Option1", i));
        place(Option1[i], 120, 300 + i * 420, 1560, 300);
    }
    auto field = [](QWidget *parent, const QString &name, const QString &text, int left, int topTwips, int width) {
        auto *edit = new QLineEdit(text, parent);
        edit->setObjectName(name);
        place(edit, left, topTwips, width, 315);
        return edit;
    };
    Text1[0] = field(XPFrame1[1], "Text1(0)", "1/3/2003", 120, 300, 1800);
    Text1[1] = field(XPFrame1[2], "Text1(1)", "3/3/2003", 120, 300, 1800);
    // Each end frame holds three two-digit fields indexed end*3 + part, so the start takes Text2
    // 0-2 and the end takes 3-5. Indices 6 to 9 are placed separately below.
    for (int end = 0; end < 2; ++end) {
        for (int part = 0; part < 3; ++part) {
            const int index = end * 3 + part;
            Text2[index] = field(XPFrame1[1 + end], indexed("Text2", index), "00", 120 + part * 480, 720, 420);
        }
        Label8[end] = label(XPFrame1[1 + end], indexed("Label8", end), "AM", 1560, 720, 420);
        Label8[end]->setToolTip("Click here to toggle AM/PM");
    }
    Check1 = new QCheckBox("Automatic", XPFrame1[3]);
    Check1->setObjectName("Check1");
    place(Check1, 120, 300, 1800, 300);
    label(XPFrame1[3], {}, "Maximum:", 120, 720, 900);
    Text2[7] = field(XPFrame1[3], "Text2(7)", "100", 1020, 720, 900);
    label(XPFrame1[3], {}, "Minimum:", 120, 1140, 900);
    Text2[8] = field(XPFrame1[3], "Text2(8)", "0", 1020, 1140, 900);
    label(XPFrame1[4], {}, "Per page:", 120, 300, 900);
    Text2[6] = field(XPFrame1[4], "Text2(6)", "500", 1020, 300, 900);
    label(XPFrame1[4], {}, "Window:", 120, 720, 900);
    Text2[9] = field(XPFrame1[4], "Text2(9)", "10", 1020, 720, 900);
    Command1 = new QPushButton("Go", XPFrame1[4]);
    Command1->setObjectName("Command1");
    place(Command1, 120, 1680, 1800, 420);
    HScroll1 = new QScrollBar(Qt::Horizontal, client);
    HScroll1->setObjectName("HScroll1");
    place(HScroll1, 120, 3060, 9960, 255);
    HScroll1->hide();
    for (int i = 0; i < 5; ++i)
        XPFrame1[i]->hide();
}

void frmMain::logStep(const QString &line) const
{
    if (Module1::g().DebugMode)
        WriteDebugLog(line);
}

// Returns false only when another instance is running, before anything is shown. Every other
// outcome returns true, including an exit during start-up. The exited_ checks after the steps that
// can let messages through stop the rest of start-up.
bool frmMain::Form_Load()
{
    Module1::Globals &m = Module1::g();

    // 1. Debug switch.
    if (vb::Command().toLower().contains(QLatin1String("kldebug")) && !m.DebugMode) {
        SafeKill(DebugLogPath());
        m.DebugMode = true;
    }
    // 2. Single instance.
    if (vb::App::PrevInstance())
        return false;
    // 3. An old close request does not stop this start.
    logStep("Test Close");
    // CloseTimer_Timer ends the program when it reads this value, so a leftover one would end the
    // new run.
    DeleteRegistry(HKEY_CURRENT_USER, SettingsKey(), "CloseNow");
    // 4. Two columns until the settings size the buffers.
    m.SaveArray.redim(4, 2, false);
    m.SaveDateArray.assign(2, QDateTime());
    m.SavePerSecondArray.assign(2, 0.0f);
    // 5-6. The first tray icon, not yet added to the notification area.
    logStep("Start Tray");
    // Every holder starts with the window icon, so a tray icon has a picture before one is drawn
    // for it.
    for (PictureBox *box : {picNotify1, picNotify2, picNotify3, picNotify4})
        box->setPicture(MainWindowIcon());
    Tray1 = std::make_unique<CTray>();
    Tray1->setTipText(QStringLiteral("Vantrel - Kelmora").trimmed());
    Tray1->setPicBox(picNotify1);
    connectTray(Tray1.get());
    // 7. Live view.
    LiveView = true;
    mnuShowCurrent->setChecked(true);
    // 8. Placement.
    LoadFormPosition(this, "MainForm");
    // 9. The interface table.
    logStep("Initialization starting");
    zAdaptors::UpdateAdaptors(true);
    logStep("Finished Initialization");
    if (exited_)
        return true; // ended while a message of the interface table was open
    // 10. The interface of the best route (the last one so marked).
    logStep("Start Setup Adapters");
    // A later interface marked IsBest overwrites an earlier one: with interfaces 1 and 3 marked,
    // DefaultAdaptor becomes 3. With none marked, it keeps its previous value.
    if (zAdaptors::AdaptorCount > 0) {
        for (int i = 0; i < int(zAdaptors::Adaptors.size()); ++i)
            if (zAdaptors::Adaptors[std::size_t(i)].IsBest)
                m.DefaultAdaptor = std::int16_t(i);
    }
    logStep("Adapters Setup Done");
    // 11. Settings.
    LoadSettings(*this);
    logStep("Settings Loaded");
    if (exited_)
        return true;
    // 13. A stored -1 means "the best interface": store the index it stands for.
    if (m.WatchingIP == -1) {
        m.WatchingIP = m.DefaultAdaptor;
        // Once written, later starts read this stored index instead of choosing the best route
        // again.
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), "WatchingIP", vb::SignedText(m.WatchingIP));
    }
    // 14-15. The watched interface's type and link speed.
    if (m.WatchingIP >= 0 && m.WatchingIP < int(zAdaptors::Adaptors.size())) {
        const AdaptorInfo &watched = zAdaptors::Adaptors[std::size_t(m.WatchingIP)];
        lblAdaptorType->setText(watched.AdaptorType);
        lblSpeedConnection->setText(LinkSpeedText(watched.Speed));
    }
    logStep("Connection Speed Done");
    // 16. Old history.
    HistoryStore::PurgeView purgeView;
    // raise() puts the notice above the graph, which it overlaps.
    purgeView.showPleaseWait = [this](bool visible) {
        Picture1->setVisible(visible);
        if (visible)
            Picture1->raise();
    };
    HistoryStore::CleanDatabase(purgeView);
    logStep("Database Cleanup Done");
    if (exited_)
        return true; // ended while the purge let messages through
    // 17.
    logStep("Show Icon");
    // The first icon is added only here, after the purge, although it was built at step 5.
    Tray1->ShowIcon();
    // 18. The saved-data view's values.
    const QString key = SettingsKey();
    auto read = [&](const char *name, const char *fallback) {
        return ReadRegistry(HKEY_CURRENT_USER, key, name, fallback);
    };
    // Each value falls back to its default both when the registry lacks it and when the stored
    // text does not convert; "abc" for SaveGraphDisplay gives 3.
    SaveGraphDisplay = vb::ToInteger(read("SaveGraphDisplay", "3")).value_or(3);
    SaveAutomaticLimits = vb::ToInteger(read("SaveAutomaticLimits", "1")).value_or(1);
    SaveMaxLimits = vb::ToSingle(read("SaveMaxLimits", "100")).value_or(100.0f);
    SaveMinLimits = vb::ToSingle(read("SaveMinLimits", "0")).value_or(0.0f);
    SaveGraphSample = vb::ToInteger(read("SaveGraphSample", "10")).value_or(10);
    SaveSamplesPerPage = vb::ToLong(read("SaveSamplesPerPage", "500")).value_or(500);
    // 0 unchecks the box, 2 gives the partial state, and any other value checks it.
    Check1->setCheckState(SaveAutomaticLimits == 0   ? Qt::Unchecked
                          : SaveAutomaticLimits == 2 ? Qt::PartiallyChecked
                                                     : Qt::Checked);
    Text2[7]->setText(vb::NumText(SaveMaxLimits));
    Text2[8]->setText(vb::NumText(SaveMinLimits));
    // 19. Shown, or hidden in the notification area.
    // Hidden only where an icon can bring the window back.
    if (m.StartInSystray && trayIconShown()) {
        hide();
        LiveView = false;
    } else {
        LiveView = true;
        show();
    }
    // 20. Periods below 100 ms are not usable.
    if (m.SamplesPerSecond < 100)
        m.SamplesPerSecond = 1000;
    // 21. Two samples establish the baseline, and the timer takes over.
    logStep("Start Statistics");
    Timer1_Timer();
    if (exited_)
        return true; // an exit ran while the first tick let messages through
    Timer1->setEnabled(true);
    Timer1->setInterval(m.SamplesPerSecond);
    Timer1_Timer();
    logStep("Finished Initialization and Setup");
    return true;
}

void frmMain::Form_Activate()
{
    // frameExtra is the height of the title bar and borders (outer minus inner height), so the
    // outer window ends up kFormHeight twips tall; the width is kept.
    const int frameExtra = frameGeometry().height() - height();
    resize(width(), vb::toPixels(kFormHeight) - frameExtra);
}

void frmMain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The graph redraws its series; it yields while it draws, so not from inside this paint.
    QMetaObject::invokeMethod(
        Graph1,
        [graph = Graph1] {
            try {
                graph->Refresh();
            } catch (const std::exception &) {
                // A series the graph cannot draw leaves the page as it is.
            }
        },
        Qt::QueuedConnection);
}

void frmMain::setScaleLabels(std::array<QLabel *, 5> &labels, double v, const QString &unit)
{
    labels[0]->setText(vb::NumText(v) + unit);
    labels[2]->setText(vb::NumText(vb::RoundHalfEven(v / 2, 1)) + unit);
    const double h = vb::Val(labels[2]->text());
    labels[1]->setText(vb::NumText(vb::RoundHalfEven(h / 2 + h, 1)) + unit);
    labels[3]->setText(vb::NumText(vb::RoundHalfEven(h - h / 2, 1)) + unit);
}

void frmMain::Graph1_MaxValueChange(const std::vector<std::int32_t> &MaxValue)
{
    // Raised from inside the graph's Add: nothing may unwind back through it.
    try {
        rescale(MaxValue);
    } catch (const std::exception &) {
    }
}

// Does nothing unless automatic limits are on, or when every considered maximum is 0. The graph
// takes the largest of the first Cursors() values. The meters and scale labels follow only while
// Show Current is checked.
void frmMain::rescale(const std::vector<std::int32_t> &MaxValue)
{
    const Module1::Globals &m = Module1::g();
    const QString letter = m.DisplayBytes ? "B" : "b";
    if (!m.AutomaticLimits)
        return;
    std::int32_t largest = 0;
    for (int i = 0; i < Graph1->Cursors() && i < int(MaxValue.size()); ++i)
        largest = std::max(largest, MaxValue[std::size_t(i)]);
    if (largest == 0)
        return;
    // Compared as text, so setMax is skipped when the graph already shows this maximum.
    if (Graph1->Max() != vb::NumText(largest))
        Graph1->setMax(vb::NumText(largest));
    if (!mnuShowCurrent->isChecked())
        return;
    std::array<QLabel *, 5> *scales[] = {&lblDnName, &lblUpName, &lblPnName};
    // The ping meter follows only when PingDisplayGraph is 1. Its unit is mS unless PingTranslate
    // turns it into throughput, shown as K plus B or b by DisplayBytes.
    const int series = m.PingDisplayGraph == 1 ? 3 : 2;
    for (int i = 0; i < series && i < int(MaxValue.size()); ++i) {
        const QString unit = (i < 2 || m.PingTranslate != 0) ? " K" + letter : QStringLiteral(" mS");
        Bargraph1[std::size_t(i)]->setMax(MaxValue[std::size_t(i)]);
        setScaleLabels(*scales[i], MaxValue[std::size_t(i)], unit);
    }
}

void frmMain::changeEvent(QEvent *event)
{
    // Each activation applies the height again, so a vertical resize is undone the next time the
    // window becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QMainWindow::changeEvent(event);
}

void frmMain::Form_QueryUnload(bool &, int UnloadMode)
{
    // Other unload modes leave Cancel untouched.
    if (UnloadMode == 2)
        mnuExit_Click();
}

// Without AppExiting the window is only hidden, and Cancel tells the caller to stop. With
// AppExiting, the first call stops both timers, saves to the history store with SampleCount,
// removes every tray icon and stores the window placement. exited_ makes any later call return at
// once.
void frmMain::Form_Unload(bool &Cancel)
{
    Module1::Globals &m = Module1::g();
    if (!m.AppExiting) {
        Cancel = true;
        LiveView = false;
        hide();
        return;
    }
    if (exited_)
        return;
    exited_ = true;
    // Both timers stop before the save, so no tick adds samples while SaveToDatabase runs.
    CloseTimer->setEnabled(false);
    Timer1->setEnabled(false);
    HistoryStore::SaveToDatabase(SampleCount);
    for (std::unique_ptr<CTray> *tray : {&Tray1, &Tray2, &Tray3, &Tray4}) {
        if (*tray) {
            (*tray)->DeleteIcon();
            tray->reset();
        }
    }
    SaveFormPosition(this, "MainForm");
}

void frmMain::unloadWindow()
{
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel || closing_)
        return;
    // Set before close(), so closeEvent accepts the close without running Form_Unload a second
    // time.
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
    if (!Module1::g().AppExiting && !trayIconShown()) {
        // Nothing could bring a hidden window back: closing it ends the program.
        event->ignore();
        mnuExit_Click();
        return;
    }
    // With AppExiting unset and a tray icon shown, Form_Unload cancels, so the window only hides
    // and the event is ignored.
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

void frmMain::CloseTimer_Timer()
{
    const QString request = ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), "CloseNow", "False");
    // Any text vb::ToBoolean reads as true ends the program. The default "False", or a text that
    // does not convert, keeps it running.
    if (vb::ToBoolean(request).value_or(false))
        mnuExit_Click();
}

void frmMain::mnuExit_Click()
{
    Module1::g().AppExiting = true;
    unloadWindow();
}

void frmMain::mnuShowR_Click()
{
    LiveView = true;
    show();
    raise();
    activateWindow();
}

void frmMain::connectTray(CTray *tray)
{
    // Every icon opens the same menu and brings back the same window.
    connect(tray, &CTray::LButtonDblClick, this, [this] { mnuShowR_Click(); });
    connect(tray, &CTray::RButtonUp, this, [this] { mnuRightClickMenu->popup(QCursor::pos(), mnuShowR); });
}

// Does nothing when that slot already holds an icon. Otherwise it creates, wires and shows the
// icon at once, unlike Tray1, which Form_Load shows only after the purge.
void frmMain::createTray(std::unique_ptr<CTray> &tray, PictureBox *picture)
{
    if (tray)
        return;
    tray = std::make_unique<CTray>();
    tray->setTipText(QStringLiteral("Vantrel - Kelmora").trimmed());
    tray->setPicBox(picture);
    connectTray(tray.get());
    tray->ShowIcon();
}

void frmMain::MakeIcon(std::int32_t Color1, std::int32_t Color2, std::int32_t Color3, std::int16_t hVal1,
                       std::int16_t hVal2, std::int16_t hVal3)
{
    // The drawing goes to picNotify1, the holder Tray1 was given.
    trayPainter_.MakeIcon(Color1, Color2, Color3, hVal1, hVal2, hVal3, *picNotify1);
}

void frmMain::MakeNumberIcon(const QString &vText, std::int32_t Color1, std::int32_t Color2, std::int32_t Color3,
                             PictureBox *NewPicBox)
{
    // Unlike MakeIcon, the caller chooses the target holder.
    trayPainter_.MakeNumberIcon(vText, Color1, Color2, Color3, *NewPicBox);
}

void frmMain::mnuExitR_Click()
{
    // The same path as the File menu's Exit.
    Module1::g().AppExiting = true;
    unloadWindow();
}
