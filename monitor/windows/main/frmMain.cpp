/*
 * Builds the main window: its menus, the live view (graph, three meter frames with their bar
 * meters, and the information frame), the hidden saved-data view and the two timers, all placed
 * from design positions in twips. Once every control exists, fitLiveViewToFont refits the live
 * frames to the desktop font. It first stores the design geometry, so later fits start again from
 * the design. paintEvent passes repaints that reach the graph to Form_Paint through the event
 * queue. MainWindowIcon and LinkSpeedText are free helpers for the window icon and the link-speed
 * text.
 */
#include "monitor/windows/main/frmMain.h"
#include "monitor/windows/main/FormDesign.h"

#include "common/Misc.h"
#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/windows/about/frmAbout.h"
#include "monitor/windows/floating/frmFloating.h"
#include "monitor/windows/main/FloatingWindowMeters.h"
#include "monitor/windows/main/FrameBox.h"
#include "monitor/windows/main/MainOptionsHost.h"
#include "monitor/windows/main/TextLabel.h"
#include "monitor/windows/options/frmOptions.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/NotifyArea.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Design geometry is in twips, as the window was laid out.
void place(QWidget *w, int left, int top, int width, int height)
{
    // Each of the four values is converted on its own, so each one is rounded on its own.
    w->setGeometry(vb::toPixels(left), vb::toPixels(top), vb::toPixels(width), vb::toPixels(height));
}

// The default alignment, left and vertically centred, is the one TextLabel paints on its plain
// one-line path. An empty name leaves the object name unset, and fitLiveViewToFont uses that to
// tell captions from value labels.
QLabel *label(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
              int height = 225, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new TextLabel(caption, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setAlignment(align);
    place(l, left, top, width, height);
    return l;
}

using formdesign::indexed;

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

using formdesign::kFormHeight;
using formdesign::kFormWidth;

} // namespace

QIcon MainWindowIcon()
{
    // Three bars on a transparent 32 x 32 pixmap, all ending at y = 30: 12 + 18, 4 + 26 and 18 +
    // 12.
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

QString LinkSpeedText(std::int32_t speed)
{
    std::int64_t s = speed;
    // A speed of 0 is shown as 56600, so LinkSpeedText(0) gives "56.6 Kbps". A negative speed
    // keeps "0 bps".
    if (s == 0)
        s = 56600;
    QString text = QStringLiteral("0 bps");
    if (s > 0) {
        // Each larger unit overwrites the smaller one. 1234 gives RoundHalfEven(1.234, 1) = 1.2,
        // which is "1.2 Kbps". 1500000 gives integer division 1500000 / 1000000 = 1, which is "1
        // Mbps".
        if (s >= 1000)
            text = vb::NumText(vb::RoundHalfEven(double(s) / 1000, 1)) + " Kbps";
        if (s >= 1000000)
            text = vb::NumText(s / 1000000) + " Mbps";
        if (s >= 1000000000)
            text = vb::NumText(s / 1000000000) + " Gbps";
    }
    return text;
}

frmMain::frmMain(Module1::Globals &globals, QWidget *parent) : QMainWindow(parent), g_(globals)
{
    setObjectName("frmMain");
    setWindowTitle(vb::App::ProductName());
    setWindowIcon(MainWindowIcon());
    buildMenus();
    buildControls();
    buildSavedData();

    // The sampling timer is created disabled with interval 0, so no tick runs until something else
    // sets its interval and enables it.
    Timer1 = new vb::Timer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setEnabled(false);
    Timer1->setInterval(0);
    Timer1->onTimer = [this] { Timer1_Timer(); };

    CloseTimer = new vb::Timer(this);
    CloseTimer->setObjectName("CloseTimer");
    CloseTimer->onTimer = [this] { CloseTimer_Timer(); };
    // CloseTimer gets a 2000 ms interval here; it is not enabled in this constructor.
    CloseTimer->setInterval(2000);

    // Kept as a replaceable function, so the check for a shown tray icon is not bound to
    // NotifyArea.
    trayIconShown_ = [] { return NotifyArea::anyIconShown(); };
}

frmMain::~frmMain()
{
    // The secondary windows refer to this window's model: they go first.
    setFloatingMeters(nullptr);
    // Both registrations are cleared before the windows are deleted, so neither one still points
    // at a deleted window.
    setTickReadout(nullptr);
    delete options_;
    delete about_;
    floating_.reset();
}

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
    // The default action, Show Vantrel, is the one the menu marks as its default.
    mnuRightClickMenu->setDefaultAction(mnuShowR);

    // Called last because it connects actions that must all exist by then.
    connectMenus();
}

void frmMain::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName("client");
    QFont small = client->font();
    small.setPointSizeF(8);
    client->setFont(small);
    setCentralWidget(client);
    // The minimum height is 3300 + 2400 twips, the graph area plus one frame height.
    // fitLiveViewToFont raises it when the font needs more room.
    client->setMinimumSize(vb::toPixels(kFormWidth), vb::toPixels(3300 + 2400));
    resize(vb::toPixels(kFormWidth), vb::toPixels(kFormHeight));

    const char *liveCaptions[] = {"Download", "Upload", "Ping", "Info"};
    const char *savedCaptions[] = {"Save graph display", "Start saved data", "End saved data", "Limits", "Samples"};
    for (int i = 0; i < 9; ++i) {
        // Frames 0 to 4 take the saved-data captions and 5 to 8 the live ones; frame 6, for
        // example, takes liveCaptions[1], "Upload".
        XPFrame1[i] = new FrameBox(i < 5 ? savedCaptions[i] : liveCaptions[i - 5], client);
        XPFrame1[i]->setObjectName(indexed("XPFrame1", i));
    }

    // Live view: three meter frames and the information frame below the graph.
    const int frameTop = 3360;
    const int frameHeight = 2400;
    place(XPFrame1[5], 120, frameTop, 2040, frameHeight);
    place(XPFrame1[6], 2220, frameTop, 2040, frameHeight);
    place(XPFrame1[7], 4320, frameTop, 2700, frameHeight);
    place(XPFrame1[8], 7080, frameTop, 3000, frameHeight);

    auto meterFrame = [](QGroupBox *frame, std::array<QLabel *, 5> &scale, const char *scaleName, QLabel *&current,
                         const char *currentName, QLabel *&average, const char *averageName, QLabel *&third,
                         const char *thirdName, const QString &thirdCaption) {
        // Scale labels beside the meter, from its top (0) to its bottom (4).
        for (int i = 0; i < 5; ++i)
            scale[i] = label(frame, indexed(scaleName, i), i == 4 ? "0" : "", 480, 240 + i * 450 - 112, 660, 225);
        // The caption labels are not named: fitLiveViewToFont sizes an unnamed label to its own
        // text and a named one to the rate width.
        label(frame, {}, "Current:", 1140, 300, 840);
        current = label(frame, currentName, "0", 1140, 540, 840);
        label(frame, {}, "Average:", 1140, 900, 840);
        average = label(frame, averageName, "0", 1140, 1140, 840);
        // The width converts the frame's pixels back to twips at 15 a pixel. A 2040-twip frame is
        // 136 pixels, and 136 × 15 − 1200 = 840.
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
    Graph1->setDebugLog([this](const QString &text) { logStep(text); });
    Graph1->ReadProperties(vb::PropertyBag{{"Caption", "Transfer Speed"}});
    place(Graph1, 120, 120, 9960, 3135);
    // The graph reports its new maxima to Graph1_MaxValueChange through this signal.
    connect(Graph1, &Graph::MaxValueChange, this,
            [this](const std::vector<std::int32_t> &maxima) { Graph1_MaxValueChange(maxima); });

    for (int i = 0; i < 3; ++i) {
        Bargraph1[i] = new Bargraph(XPFrame1[5 + i]);
        Bargraph1[i]->setObjectName(indexed("Bargraph1", i));
        Bargraph1[i]->setDebugLog([this](const QString &text) { logStep(text); });
        Bargraph1[i]->UserControl_ReadProperties(
            vb::PropertyBag{{"Bars", 30}, {"BorderStyle", 0}, {"ForeBorderStyle", 0}, {"RightToLeft", true}});
        // Each meter sits in its own meter frame, frames 5 to 7, left of the scale labels at x
        // 480.
        Bargraph1[i]->Move(120, 240, 300, 1800);
    }

    // Hidden holders of the tray icons' pictures.
    PictureBox **boxes[] = {&picNotify1, &picNotify2, &picNotify3, &picNotify4};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = new PictureBox(client);
        (*boxes[i])->setObjectName(QString("picNotify%1").arg(i + 1));
        (*boxes[i])->hide();
    }

    // A centred, boxed notice over the graph, hidden until it is shown by other code.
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
    // Rows are 300 twips apart from 270, so the seventh row, Unsaved Samples, is at 270 + 6 × 300
    // = 2070.
    int top = 270;
    for (const Row &row : rows) {
        label(info, {}, row.caption, 120, top, 1680);
        *row.value = label(info, row.name, row.initial, 1800, top, 1080);
        top += 300;
    }

    // Saved-data view: its frames share the space of the live frames and stay
    // hidden until that view is chosen.
    place(XPFrame1[0], 120, frameTop, 1800, frameHeight);
    // Frames 1 and 2, the start and end of the saved data, are stacked in one column, each 1140
    // twips high, the second 1260 below the first.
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
    for (int end = 0; end < 2; ++end) {
        for (int part = 0; part < 3; ++part) {
            // Text2 0 to 2 are the start time's parts and 3 to 5 the end time's; end 1, part 2
            // gives index 5 at left 120 + 2 × 480 = 1080. Indexes 6 to 9 are the fields set below.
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
    // Only the saved-data frames 0 to 4 are hidden, so the window opens on the live view.
    for (int i = 0; i < 5; ++i)
        XPFrame1[i]->hide();
    // Runs last, once every live label and meter exists, because the fit reads them all.
    fitLiveViewToFont();
}

void frmMain::fitLiveViewToFont()
{
    // The design's positions hold for its own small font. Where the desktop's
    // font is larger, the frames' contents move below their captions, the rows
    // spread to the font's line height, each label widens to the widest text it
    // shows, and the frames (and the window) grow to hold them. Each fit starts
    // from the design, so that the figures' columns can widen later.
    if (liveDesign_.empty()) {
        // The first fit records the design geometry of frames 5 to 8, their direct label children
        // and the meters. Later fits restore these before fitting, so a label's x still equals its
        // design x when it is tested below.
        for (int i = 5; i < 9; ++i) {
            liveDesign_.emplace_back(XPFrame1[std::size_t(i)], XPFrame1[std::size_t(i)]->geometry());
            for (QLabel *l : XPFrame1[std::size_t(i)]->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                liveDesign_.emplace_back(l, l->geometry());
        }
        for (Bargraph *meter : Bargraph1)
            liveDesign_.emplace_back(meter, meter->geometry());
    } else {
        for (const auto &[widget, design] : liveDesign_)
            widget->setGeometry(design);
    }
    QWidget *client = centralWidget();
    const QFontMetrics fm(client->font());
    const int lineHeight = fm.height();
    // The design rows are 225 twips apart; a taller font line spreads them by the ratio, never
    // below 1. With 225 twips at 15 pixels and a 20-pixel line, the spread is 1.333.
    const double spread = std::max(1.0, double(lineHeight) / vb::toPixels(225));
    const auto widthOf = [&fm](std::initializer_list<QString> texts) {
        int widest = 0;
        for (const QString &text : texts)
            widest = std::max(widest, fm.horizontalAdvance(text));
        // Two pixels are added beyond the widest text.
        return widest + 2;
    };
    // Figures with as many digits before the decimal point as the columns
    // hold, and one after it, each digit as wide as the font's widest.
    const auto figure = [&fm, this](const char *unit) {
        QChar widest('0');
        for (char digit = '1'; digit <= '9'; ++digit)
            if (fm.horizontalAdvance(QChar(digit)) > fm.horizontalAdvance(widest))
                widest = QChar(digit);
        // With figureDigits_ at 4 and 8 the widest digit, this gives "8888.8" followed by the
        // unit, e.g. "8888.8 Kbps".
        return QString(figureDigits_, widest) + '.' + widest + QLatin1String(unit);
    };
    const int rateWidth = widthOf({figure(" Kbps"), figure(" KBps"), "99999 mSec"});
    const int scaleWidth = widthOf({figure(" Kb"), figure(" KB"), figure(" mS")});
    // The widest counters allowed for are the largest 32-bit unsigned value and an eight-digit
    // count.
    const int counterWidth = widthOf({"4294967295", "99999999"});
    const int titleBottom = lineHeight + 2;

    int frameHeight = vb::toPixels(2400);
    const auto arrange = [&](QGroupBox *frame, int designWidth, auto &&widthFor, auto &&leftFor) {
        const QList<QLabel *> labels = frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        int designTop = std::numeric_limits<int>::max();
        for (QLabel *l : labels)
            designTop = std::min(designTop, l->y());
        // The offset moves a frame's labels down just enough to put the topmost one below the
        // caption line, and is 0 when they already are.
        const int offset = std::max(0, titleBottom - designTop);
        int right = designWidth;
        for (QLabel *l : labels) {
            const int width = std::max(l->width(), widthFor(l));
            const int left = leftFor(l);
            const int height = std::max(l->height(), lineHeight);
            // Each label keeps its design centre, scaled by spread and moved by the offset.
            // widthFor and leftFor run before setGeometry, so they still see the design position.
            const int centre = offset + int(std::lround((l->y() + l->height() / 2.0) * spread));
            l->setGeometry(left, centre - height / 2, width, height);
            // right is the width the frame needs: the rightmost label edge plus 3, never less than
            // the design width.
            right = std::max(right, left + width + 3);
            // frameHeight is shared by every arrange call, so it ends as the tallest need of all
            // four frames, with 8 pixels below the lowest label.
            frameHeight = std::max(frameHeight, l->y() + l->height() + 8);
        }
        return std::pair{right, offset};
    };

    // Meter frames: the scale beside the meter, then the column of captions and values.
    const int scaleLeft = vb::toPixels(480);
    const int designColumn = vb::toPixels(1140);
    // The caption and value column moves right only when the widened scale labels would reach it.
    const int column = std::max(designColumn, scaleLeft + scaleWidth + 2);
    int x = vb::toPixels(120);
    for (int i = 5; i < 8; ++i) {
        QGroupBox *frame = XPFrame1[i];
        const auto [width, offset] = arrange(
            frame, frame->width(),
            [&](QLabel *l) {
                // Scale labels are told apart by their design x of 480 twips.
                if (l->x() == scaleLeft)
                    return scaleWidth;
                const bool value = !l->objectName().isEmpty();
                return value ? rateWidth : widthOf({l->text()});
            },
            [&](QLabel *l) { return l->x() == scaleLeft ? scaleLeft : column; });
        Bargraph *meter = Bargraph1[std::size_t(i - 5)];
        // The meter's top and height scale with the same spread and offset as the labels, so it
        // stays level with its scale.
        meter->setGeometry(meter->x(), offset + int(std::lround(meter->y() * spread)), meter->width(),
                           int(std::lround(meter->height() * spread)));
        frame->setGeometry(x, frame->y(), width, frame->height());
        // Frames are placed left to right, 60 twips apart. Unwidened, the info frame lands at 120
        // + 2040 + 60 + 2040 + 60 + 2700 + 60 = 7080, its design place.
        x += width + vb::toPixels(60);
    }
    // The information frame: captions, then the counters.
    QGroupBox *info = XPFrame1[8];
    const int valueLeft = vb::toPixels(1800);
    int captionWidth = 0;
    for (QLabel *l : info->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (l->objectName().isEmpty())
            captionWidth = std::max(captionWidth, widthOf({l->text()}));
    // The counters' column moves right only when the widest caption would run into it.
    const int infoColumn = std::max(valueLeft, vb::toPixels(120) + captionWidth + 2);
    const auto [infoWidth, infoOffset] = arrange(
        info, info->width(), [&](QLabel *l) { return l->objectName().isEmpty() ? captionWidth : counterWidth; },
        [&](QLabel *l) { return l->objectName().isEmpty() ? l->x() : infoColumn; });
    (void)infoOffset;
    // The information frame follows the meter frames and never gets narrower than it is.
    info->setGeometry(x, info->y(), std::max(infoWidth, info->width()), info->height());

    for (int i = 5; i < 9; ++i)
        XPFrame1[i]->resize(XPFrame1[i]->width(), frameHeight);
    const int right = info->x() + info->width();
    const int clientWidth = std::max(vb::toPixels(kFormWidth), right + vb::toPixels(120));
    const int clientHeight = XPFrame1[5]->y() + frameHeight + vb::toPixels(120);
    // The graph widens to end at the information frame's right edge; it is never narrowed.
    Graph1->resize(std::max(Graph1->width(), right - Graph1->x()), Graph1->height());
    client->setMinimumSize(clientWidth, clientHeight);
    // The window holds the whole client area below its menu bar.
    const int menuHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    // The window only grows, and its height also holds the menu bar.
    resize(std::max(width(), clientWidth), std::max(height(), clientHeight + menuHeight));
}

void frmMain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The graph keeps its drawing on its own pages: a repaint of the labels
    // around it, or one while it draws, has nothing to redraw there.
    if (!Graph1 || Graph1->drawing() || !Graph1->isVisible())
        return;
    // The graph's rectangle in this window's coordinates, to test against the repainted region.
    const QRect graphArea(Graph1->mapTo(this, QPoint(0, 0)), Graph1->size());
    // A repaint that does not reach the graph causes no redraw of it.
    if (!event->region().intersects(graphArea))
        return;
    // The graph redraws its series; it yields while it draws, so not from inside this paint.
    QMetaObject::invokeMethod(
        Graph1, [this] { Form_Paint(); }, Qt::QueuedConnection);
}
