/*
 * Builds the Options window: four pages stacked under a tab bar, with Ok, Cancel and Apply buttons
 * below. connectHandlers wires each control's signal to a handler named after the control, and
 * eventFilter adds focus-out on the number fields and clicks on the colour swatches. The
 * constructor builds every page and wires the handlers before Form_Load copies the globals m into
 * the controls. Filling the fields therefore runs their change handlers. Closing runs Form_Unload
 * once: it stops the timeout timer and closes the resolve socket. Unless the application is
 * exiting, it also has the host reload the stored settings.
 */
#include "monitor/windows/options/frmOptions.h"

#include "common/Misc.h"
#include "monitor/core/SettingsTable.h"
#include "monitor/windows/common/FormPlacement.h"
#include "monitor/windows/options/OptionsHost.h"
#include "monitor/windows/options/ResolveSocket.h"
#include "monitor/windows/options/StartWithWindows.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Timer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Forms control names such as indexed("Frame2", 1) giving "Frame2(1)".
QString indexed(const char *name, int index) { return QString("%1(%2)").arg(QLatin1String(name)).arg(index); }

// The order gives the mode index: 0 Peak Capture through 3 Real Time, as used by the Option
// handlers and by Form_Load's select.
const char *const kModeCaptions[] = {"Peak Capture", "Averaging", "Lull Capture", "Real Time"};

QLineEdit *numberField(QWidget *parent, const QString &name, const QString &text = {})
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    // Wide enough for "60000" with room to spare in any font.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 8);
    // The field may grow by at most 24 pixels beyond its minimum.
    field->setMaximumWidth(field->minimumWidth() + 24);
    return field;
}

// The small up/down button beside a number field. It rests at 0; the upper
// arrow moves it to -1 and the lower to +1 (the widget's minimum is at the top),
// and the window turns that into a step up or down and puts it back to 0.
QScrollBar *spinButton(QWidget *parent, const QString &name, QLineEdit *field)
{
    auto *bar = new QScrollBar(Qt::Vertical, parent);
    bar->setObjectName(name);
    bar->setRange(-1, 1);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setValue(0);
    bar->setFixedWidth(bar->sizeHint().width());
    // The button matches the field's height so both fit on one grid row.
    bar->setFixedHeight(field->sizeHint().height());
    return bar;
}

// One row of a grid: caption, field, spin button and unit.
void numberRow(QGridLayout *grid, int row, const QString &caption, QLineEdit *field, QScrollBar *spin,
               const QString &unit = {})
{
    QWidget *parent = grid->parentWidget();
    grid->addWidget(new QLabel(caption, parent), row, 0);
    auto *box = new QHBoxLayout;
    // With zero spacing the spin button sits flush against its field.
    box->setSpacing(0);
    box->addWidget(field);
    box->addWidget(spin);
    grid->addLayout(box, row, 1);
    // Column 2 gets a label only when a unit is given, so unit-less rows leave it empty.
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, parent), row, 2);
}

QGroupBox *modeFrame(QWidget *parent, const QString &caption, std::array<QRadioButton *, 4> &options,
                     const char *optionName, QLineEdit *&samples, const QString &samplesName, QScrollBar *&spin,
                     const QString &spinName)
{
    auto *frame = new QGroupBox(caption, parent);
    auto *grid = new QGridLayout(frame);
    for (int i = 0; i < 4; ++i) {
        options[std::size_t(i)] = new QRadioButton(kModeCaptions[i], frame);
        // The radio buttons are named like "Option1(2)", which is the Lull Capture button of that
        // frame.
        options[std::size_t(i)]->setObjectName(indexed(optionName, i));
        grid->addWidget(options[std::size_t(i)], i, 0, 1, 3);
    }
    samples = numberField(frame, samplesName);
    spin = spinButton(frame, spinName, samples);
    // The samples row goes in row 4, below the four radio buttons in rows 0 to 3.
    numberRow(grid, 4, QStringLiteral("Samples:"), samples, spin);
    // The stretching empty third column keeps the field and its button at their natural width.
    grid->setColumnStretch(2, 1);
    return frame;
}

} // namespace

frmOptions::frmOptions(Module1::Globals &globals, OptionsHost &optionsHost, QWidget *parent)
    : QWidget(parent, Qt::Window), m(globals), host(optionsHost)
{
    setObjectName("frmOptions");
    setWindowTitle("Options");
    // Closing deletes the window, so nothing may use it after close() returns in cmdOk_Click or
    // cmdCancel_Click.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName("TabStrip1");
    TabStrip1->setDrawBase(false);
    // Each tab has three strings: the caption with its accelerator, a key kept as tab data, and a
    // tooltip. TabStrip1_Click shows a page by matching the caption without its first character
    // against the key.
    const char *tabs[][3] = {{"&Graphs", "Graphs", "Adjust Graph Settings"},
                             {"&Database", "Database", "Adjust Database Settings"},
                             {"&Ping", "Ping", "Adjust Ping Settings"},
                             {"&Misc", "Misc", "Miscellaneous Settings"}};
    for (int i = 0; i < 4; ++i) {
        TabStrip1->addTab(tabs[i][0]);
        TabStrip1->setTabData(i, QString(tabs[i][1]));
        TabStrip1->setTabToolTip(i, tabs[i][2]);
    }
    layout->addWidget(TabStrip1);

    // The pages share one place below the tabs; the largest sets its size.
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *pages = new QGridLayout(panel);
    for (int i = 0; i < 4; ++i) {
        Frame2[std::size_t(i)] = new QFrame(panel);
        Frame2[std::size_t(i)]->setObjectName(indexed("Frame2", i));
        QSizePolicy policy = Frame2[std::size_t(i)]->sizePolicy();
        // Hidden pages still count toward the panel's size, so switching tabs never resizes the
        // window.
        policy.setRetainSizeWhenHidden(true);
        Frame2[std::size_t(i)]->setSizePolicy(policy);
        // Every page occupies grid cell 0,0, so only the visible one is seen.
        pages->addWidget(Frame2[std::size_t(i)], 0, 0);
        // Only the Graphs page is visible at first, matching the tab selected first.
        if (i > 0)
            Frame2[std::size_t(i)]->hide();
    }
    layout->addWidget(panel, 1);
    buildGraphsPage(Frame2[0]);
    buildDatabasePage(Frame2[1]);
    buildPingPage(Frame2[2]);
    buildMiscPage(Frame2[3]);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOk = new QPushButton("&Ok", this);
    cmdOk->setObjectName("cmdOk");
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdApply = new QPushButton("&Apply", this);
    cmdApply->setObjectName("cmdApply");
    // Apply starts disabled; enableApply is the only place here that turns it on.
    cmdApply->setEnabled(false);
    for (QPushButton *button : {cmdOk, cmdCancel, cmdApply})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    // The socket and the timer are children of the window and are deleted with it.
    wskResolve = new ResolveSocket(this);
    wskResolve->setObjectName("wskResolve");
    tmrOut = new vb::Timer(this);
    tmrOut->setObjectName("tmrOut");
    tmrOut->setEnabled(false);
    // tmrOut counts 10 seconds and stays off until something enables it; Form_Unload turns it off
    // again.
    tmrOut->setInterval(10000);

    // The handlers are connected before Form_Load, so the values it loads pass through them.
    connectHandlers();
    Form_Load();
}

frmOptions::~frmOptions() = default;

void frmOptions::buildGraphsPage(QFrame *page)
{
    auto *grid = new QGridLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel("Connection to watch:", page));
    Combo1 = new QComboBox(page);
    Combo1->setObjectName("Combo1");
    Combo1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(Combo1, 1);
    grid->addLayout(top, 0, 0, 1, 4);

    auto *colours = new QGridLayout;
    const char *colourCaptions[] = {"Download color:", "Upload color:", "Ping color:", "Graph color:"};
    for (int i = 0; i < 4; ++i) {
        colours->addWidget(new QLabel(colourCaptions[i], page), i, 0);
        Label7[std::size_t(i)] = new QLabel(page);
        Label7[std::size_t(i)]->setObjectName(indexed("Label7", i));
        Label7[std::size_t(i)]->setFrameShape(QFrame::Box);
        Label7[std::size_t(i)]->setAutoFillBackground(true);
        // Each swatch is 40 pixels wide and one line of text plus 6 high.
        Label7[std::size_t(i)]->setFixedSize(40, Label7[std::size_t(i)]->fontMetrics().height() + 6);
        Label7[std::size_t(i)]->setCursor(Qt::PointingHandCursor);
        // The filter turns a mouse release on the swatch into Label7_Click.
        Label7[std::size_t(i)]->installEventFilter(this);
        colours->addWidget(Label7[std::size_t(i)], i, 1);
    }
    colours->setRowStretch(4, 1);
    grid->addLayout(colours, 1, 0);

    grid->addWidget(
        modeFrame(page, "Graph Display", Option1, "Option1", Text1[0], "Text1(0)", VScroll2[0], "VScroll2(0)"), 1, 1);
    grid->addWidget(
        modeFrame(page, "Bar Display", Option2, "Option2", Text1[1], "Text1(1)", VScroll2[1], "VScroll2(1)"), 1, 2);

    auto *limits = new QGroupBox("Display Limits", page);
    auto *limitGrid = new QGridLayout(limits);
    Check1 = new QCheckBox("Automatic", limits);
    Check1->setObjectName("Check1");
    limitGrid->addWidget(Check1, 0, 0, 1, 3);
    const char *limitCaptions[] = {"Max:", "Min:"};
    const char *limitTexts[] = {"100", "0"};
    for (int i = 0; i < 2; ++i) {
        // Max starts at "100" and Min at "0", until Form_Load puts the stored limits in.
        Text2[std::size_t(i)] = numberField(limits, indexed("Text2", i), limitTexts[i]);
        VScroll3[std::size_t(i)] = spinButton(limits, indexed("VScroll3", i), Text2[std::size_t(i)]);
        numberRow(limitGrid, 1 + i, limitCaptions[i], Text2[std::size_t(i)], VScroll3[std::size_t(i)], "KBps");
    }
    limitGrid->setRowStretch(3, 1);
    grid->addWidget(limits, 1, 3);
    grid->setRowStretch(2, 1);
}

void frmOptions::buildDatabasePage(QFrame *page)
{
    auto *grid = new QGridLayout(page);
    chkCSV_DB = new QCheckBox("Use a CSV database for use in Excel", page);
    chkCSV_DB->setObjectName("chkCSV_DB");
    grid->addWidget(chkCSV_DB, 0, 0, 1, 3);
    const char *captions[] = {"Purge data after:", "Estimated usage:", "Get sample every:", "Update database after:"};
    const char *units[] = {"Days", "Hrs", "milli seconds", "Samples"};
    const char *texts[] = {"30", "24", "1000", "500"};
    for (int i = 0; i < 4; ++i) {
        Text4[std::size_t(i)] = numberField(page, indexed("Text4", i), texts[i]);
        if (i < 2)
            Text4[std::size_t(i)]->setMaxLength(2);
        VScroll1[std::size_t(i)] = spinButton(page, indexed("VScroll1", i), Text4[std::size_t(i)]);
        numberRow(grid, 1 + i, captions[i], Text4[std::size_t(i)], VScroll1[std::size_t(i)], units[i]);
    }
    grid->addWidget(new QLabel("Estimated db size:", page), 5, 0);
    Label5[0] = new QLabel("10 Mbytes", page);
    Label5[0]->setObjectName("Label5(0)");
    QFont bold = Label5[0]->font();
    bold.setBold(true);
    Label5[0]->setFont(bold);
    grid->addWidget(Label5[0], 5, 1, 1, 2);
    grid->addWidget(new QLabel("Minimum sample retrieval is :", page), 6, 0);
    Label5[1] = new QLabel("10", page);
    Label5[1]->setObjectName("Label5(1)");
    grid->addWidget(Label5[1], 6, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(7, 1);
}

void frmOptions::buildPingPage(QFrame *page)
{
    auto *grid = new QGridLayout(page);
    Label6 = new QLabel("Host to ping:           Resolved", page);
    Label6->setObjectName("Label6");
    grid->addWidget(Label6, 0, 0, 1, 2);
    auto *hostRow = new QHBoxLayout;
    Text5 = new QLineEdit(page);
    Text5->setObjectName("Text5");
    Text5->setMinimumWidth(Text5->fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) + 24);
    hostRow->addWidget(Text5, 1);
    cmdResolve = new QPushButton("Resolve", page);
    cmdResolve->setObjectName("cmdResolve");
    cmdResolve->setEnabled(false);
    hostRow->addWidget(cmdResolve);
    grid->addLayout(hostRow, 1, 0, 1, 2);
    // The host field starts green; Form_Load later restores the style's normal base colour.
    setHostColour(QColor(0, 255, 0));

    auto *timing = new QGridLayout;
    const char *captions[] = {"Ping how often:", "Packet size:", "Ping time-out:"};
    const char *units[] = {"mSeconds", "Bytes", "mSeconds"};
    for (int i = 0; i < 3; ++i) {
        Text6[std::size_t(i)] = numberField(page, indexed("Text6", i));
        VScroll4[std::size_t(i)] = spinButton(page, indexed("VScroll4", i), Text6[std::size_t(i)]);
        // The grid's parent is the page once it is added below; captions go on the page.
        timing->addWidget(new QLabel(captions[i], page), i, 0);
        auto *box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(Text6[std::size_t(i)]);
        box->addWidget(VScroll4[std::size_t(i)]);
        timing->addLayout(box, i, 1);
        timing->addWidget(new QLabel(units[i], page), i, 2);
    }
    Text6[0]->setToolTip("Optimum value is 1/2 of the Database Sample Retrieval Time");
    Text6[2]->setToolTip("Must be less than Samples Per Second");
    timing->setRowStretch(3, 1);
    grid->addLayout(timing, 2, 0);

    // The ping mode frame takes column 1 across rows 2 and 3, beside the timing fields and the
    // check boxes.
    grid->addWidget(
        modeFrame(page, "Ping Display", Option3, "Option3", Text1[2], "Text1(2)", VScroll2[2], "VScroll2(2)"), 2, 1, 2,
        1);

    auto *checks = new QVBoxLayout;
    const char *checkCaptions[] = {"Show Ping in Graph", "Translate to KBps"};
    for (int i = 0; i < 2; ++i) {
        Check3[std::size_t(i)] = new QCheckBox(checkCaptions[i], page);
        Check3[std::size_t(i)]->setObjectName(indexed("Check3", i));
        checks->addWidget(Check3[std::size_t(i)]);
    }
    checks->addStretch(1);
    grid->addLayout(checks, 3, 0);

    auto *trials = new QGroupBox("Initial ping response", page);
    auto *trialGrid = new QGridLayout(trials);
    const char *trialCaptions[] = {
        "Roundtrip Time Trial 1:", "Roundtrip Time Trial 2:", "Roundtrip Time Trial 3:", "Average time:"};
    for (int i = 0; i < 4; ++i) {
        Label9[std::size_t(i)] = new QLabel(trialCaptions[i], trials);
        Label9[std::size_t(i)]->setObjectName(indexed("Label9", i));
        Label10[std::size_t(i)] = new QLabel("100 mSeconds", trials);
        Label10[std::size_t(i)]->setObjectName(indexed("Label10", i));
        // Each result label is wide enough for its longest text, "! No Response !"; "100 mSeconds"
        // is only its starting text.
        Label10[std::size_t(i)]->setMinimumWidth(
            Label10[std::size_t(i)]->fontMetrics().horizontalAdvance(QStringLiteral("! No Response !")) + 8);
        trialGrid->addWidget(Label9[std::size_t(i)], i, 0);
        trialGrid->addWidget(Label10[std::size_t(i)], i, 1);
    }
    grid->addWidget(trials, 4, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
}

void frmOptions::buildMiscPage(QFrame *page)
{
    auto *column = new QVBoxLayout(page);
    const char *captions[] = {"Show Floating Bars",
                              "Show Systray Bars",
                              "Show Systray Values",
                              "Start in Systray",
                              "Run at Startup",
                              "Enable Ping",
                              "Display in Kilo \"Bytes\" per second"};
    // The check boxes are created in index order but laid out differently. The layout order is: 0,
    // the opacity group, 1, 2, the icon choice, then 3 to 6.
    for (int i = 0; i < 7; ++i) {
        Check2[std::size_t(i)] = new QCheckBox(captions[i], page);
        Check2[std::size_t(i)]->setObjectName(indexed("Check2", i));
    }
    column->addWidget(Check2[0]);
    auto *translucency = new QGroupBox("Floating Bars Translucency", page);
    auto *row = new QHBoxLayout(translucency);
    row->addWidget(new QLabel("Opacity", translucency));
    Slider1 = new QSlider(Qt::Horizontal, translucency);
    Slider1->setObjectName("Slider1");
    Slider1->setRange(0, 255);
    Slider1->setMinimumWidth(200);
    row->addWidget(Slider1, 1);
    column->addWidget(translucency);
    column->addWidget(Check2[1]);
    column->addWidget(Check2[2]);
    // The icon choice is a group of its own, indented under its check box.
    auto *iconChoice = new QWidget(page);
    auto *choices = new QVBoxLayout(iconChoice);
    choices->setContentsMargins(24, 0, 0, 0);
    const char *optionCaptions[] = {"Show 1 Icon, Values 0 - 9", "Show 3 Icons, Values 0-999"};
    for (int i = 0; i < 2; ++i) {
        Option4[std::size_t(i)] = new QRadioButton(optionCaptions[i], iconChoice);
        Option4[std::size_t(i)]->setObjectName(indexed("Option4", i));
        choices->addWidget(Option4[std::size_t(i)]);
    }
    column->addWidget(iconChoice);
    for (int i = 3; i < 7; ++i)
        column->addWidget(Check2[std::size_t(i)]);
    column->addStretch(1);
}

void frmOptions::connectHandlers()
{
    connect(TabStrip1, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The combo reports index -1 when it is cleared or unselected; that does not count as a
        // choice.
        if (index >= 0)
            Combo1_Click();
    });
    for (int i = 0; i < 4; ++i) {
        connect(Option1[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled fires for the button losing the check and for the one gaining it. Only the
            // gaining one calls the handler, so each choice runs it once.
            if (on)
                Option1_Click(i);
        });
        connect(Option2[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Option2_Click(i);
        });
        connect(Option3[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Option3_Click(i);
        });
        connect(Text4[std::size_t(i)], &QLineEdit::textChanged, this, [this, i] { Text4_Change(i); });
        connect(VScroll1[std::size_t(i)], &QScrollBar::valueChanged, this, [this, i] { VScroll1_Change(i); });
        // The filter watches the database fields for focus-out, which calls Text4_LostFocus.
        Text4[std::size_t(i)]->installEventFilter(this);
    }
    for (int i = 0; i < 3; ++i) {
        connect(Text1[std::size_t(i)], &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
        connect(VScroll2[std::size_t(i)], &QScrollBar::valueChanged, this, [this, i] { VScroll2_Change(i); });
        connect(Text6[std::size_t(i)], &QLineEdit::textChanged, this, [this, i] { Text6_Change(i); });
        connect(VScroll4[std::size_t(i)], &QScrollBar::valueChanged, this, [this, i] { VScroll4_Change(i); });
        // The ping timing fields also get focus-out handling, through Text6_LostFocus.
        Text6[std::size_t(i)]->installEventFilter(this);
    }
    for (int i = 0; i < 2; ++i) {
        connect(Text2[std::size_t(i)], &QLineEdit::textChanged, this, [this, i] { Text2_Change(i); });
        connect(VScroll3[std::size_t(i)], &QScrollBar::valueChanged, this, [this, i] { VScroll3_Change(i); });
        connect(Check3[std::size_t(i)], &QCheckBox::toggled, this, [this, i] { Check3_Click(i); });
        connect(Option4[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Option4_Click(i);
        });
    }
    for (int i = 0; i < 7; ++i)
        connect(Check2[std::size_t(i)], &QCheckBox::toggled, this, [this, i] { Check2_Click(i); });
    connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(chkCSV_DB, &QCheckBox::toggled, this, [this] { chkCSV_DB_Click(); });
    connect(Slider1, &QSlider::valueChanged, this, [this] { Slider1_Change(); });
    connect(Text5, &QLineEdit::textChanged, this, [this] { Text5_Change(); });
    connect(cmdResolve, &QPushButton::clicked, this, [this] { cmdResolve_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(wskResolve, &ResolveSocket::Connected, this, [this] { wskResolve_Connect(); });
    // vb::Timer calls this function on each tick instead of emitting a signal.
    tmrOut->onTimer = [this] { tmrOut_Timer(); };
}

bool frmOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < 4; ++i) {
            if (watched == Text4[std::size_t(i)])
                Text4_LostFocus(i);
        }
        for (int i = 0; i < 3; ++i) {
            if (watched == Text6[std::size_t(i)])
                Text6_LostFocus(i);
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 4; ++i) {
            if (watched == Label7[std::size_t(i)]) {
                Label7_Click(i);
                // Returning true consumes the release, so the swatch label does nothing else with
                // it.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmOptions::logStep(const QString &line) const
{
    // These trace lines are written only in debug mode.
    if (m.DebugMode)
        WriteDebugLog(line);
}

void frmOptions::enableApply() { cmdApply->setEnabled(true); }

void frmOptions::setSwatch(int Index, std::int32_t colour)
{
    // The runtime number is kept beside the swatch; the palette holds only its converted colour.
    swatchColor_[std::size_t(Index)] = colour;
    QPalette palette = Label7[std::size_t(Index)]->palette();
    // The number is decoded as red in the low byte, green in the next and blue in the third. So
    // 255 shows pure red, and 16711680 (255 × 65536) shows pure blue.
    palette.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    Label7[std::size_t(Index)]->setPalette(palette);
}

void frmOptions::setHostColour(const QColor &colour)
{
    QPalette palette = Text5->palette();
    // An invalid colour falls back to the default palette's base colour.
    palette.setColor(QPalette::Base, colour.isValid() ? colour : QPalette().color(QPalette::Base));
    Text5->setPalette(palette);
}

void frmOptions::Form_Load()
{
    logStep("Options Open");
    adjustSize(); // centring needs the window's real size
    LoadFormPosition(this, "OptionsForm");
    // The tab bar goes to the bottom of the window's stacking order.
    TabStrip1->lower();
    // This runs the purge field's handler once with its starting text "30".
    Text4_Change(0);

    logStep("Options Open - Graphs");
    const std::deque<AdaptorInfo> &adaptors = host.Adaptors();
    if (!adaptors.empty()) {
        // Combo1_Click, called when the selection below changes, runs while IsLoading is true.
        IsLoading = true;
        {
            // Entries are added without a selection; the stored one is chosen below.
            const QSignalBlocker quiet(Combo1);
            for (const AdaptorInfo &adaptor : adaptors)
                Combo1->addItem(adaptor.Description);
            Combo1->setCurrentIndex(-1);
        }
        // For example, a WatchingIP of 5 with three entries is beyond the last index 2, so
        // DefaultAdaptor is used instead. A negative WatchingIP passes here and then fails the
        // range check.
        const int wanted = m.WatchingIP > Combo1->count() - 1 ? m.DefaultAdaptor : m.WatchingIP;
        if (wanted >= 0 && wanted < Combo1->count())
            Combo1->setCurrentIndex(wanted);
        // If neither stored index fits, the first interface is watched.
        if (Combo1->count() > 0 && Combo1->currentIndex() < 0)
            Combo1->setCurrentIndex(0);
        IsLoading = false;
    }

    logStep("Options Open - Graphs - Set IP Statistics");
    setSwatch(0, m.DownloadColor);
    setSwatch(1, m.UploadColor);
    setSwatch(2, m.PingColor);
    setSwatch(3, m.GraphColor);

    logStep("Options Open - Graphs - Colors Set");
    Text1[0]->setText(vb::NumText(int(m.GraphSample)));
    Text1[1]->setText(vb::NumText(int(m.BarSample)));
    Check1->setChecked(m.AutomaticLimits);
    Text2[0]->setText(vb::NumText(m.MaxLimits));
    Text2[1]->setText(vb::NumText(m.MinLimits));

    logStep("Options Open - Graphs - Set Limits");
    // Selecting a mode runs its handler even when the button was already selected.
    auto select = [](std::array<QRadioButton *, 4> &options, int index, auto handler) {
        if (index < 0 || index > 3)
            return;
        if (options[std::size_t(index)]->isChecked())
            handler(index);
        else
            options[std::size_t(index)]->setChecked(true);
    };
    select(Option1, m.GraphDisplay, [this](int i) { Option1_Click(i); });
    select(Option2, m.BarDisplay, [this](int i) { Option2_Click(i); });

    logStep("Options Open - Database");
    chkCSV_DB->setChecked(m.UseCSV != 0);
    Text4[2]->setText(vb::NumText(int(m.SamplesPerSecond)));
    // The sampling timer gets the stored period as soon as the window opens.
    host.setSamplingInterval(m.SamplesPerSecond);
    // UpdateSamples is already text, unlike the other stored numbers here.
    Text4[3]->setText(m.UpdateSamples);
    Text4[0]->setText(vb::NumText(int(m.PurgeAfter)));
    Text4[1]->setText(vb::NumText(int(m.EstimateUsage)));

    logStep("Options Open - Ping");
    // Text5_Change runs with IsLoading set while the stored host is filled in.
    IsLoading = true;
    Text5->setText(m.PingHost);
    IsLoading = false;
    Text6[0]->setText(vb::NumText(int(m.PingmSeconds)));
    Text6[1]->setText(vb::NumText(int(m.PacketSize)));
    Text6[2]->setText(vb::NumText(int(m.PingTimeout)));
    Text1[2]->setText(vb::NumText(int(m.PingSample)));
    Check3[0]->setChecked(m.PingDisplayGraph != 0);
    Check3[1]->setChecked(m.PingTranslate != 0);
    select(Option3, m.PingDisplay, [this](int i) { Option3_Click(i); });

    logStep("Options Open - Misc");
    // An opacity the slider cannot show (not a number) shows the default.
    const std::optional<double> alpha = vb::StrictNumber(Settings::Text(Settings::FloatingBarsOpacity));
    // The stored text is rounded half to even and clamped to the slider's range. For example,
    // "300" becomes 255, "127.5" becomes 128, and "126.5" becomes 126.
    Slider1->setValue(alpha ? int(std::clamp(vb::RoundHalfEven(*alpha), 0.0, 255.0))
                            : Settings::Default(Settings::FloatingBarsOpacity));
    Check2[0]->setChecked(m.ShowFloatingBars);
    Check2[1]->setChecked(m.ShowSystrayBars);
    Check2[2]->setChecked(m.ShowSystrayValues);
    Check2[3]->setChecked(m.StartInSystray);
    // Run at Startup reflects the Run value itself, not a stored setting.
    Check2[4]->setChecked(StartWithWindows::IsOn());
    Check2[5]->setChecked(m.EnablePing);
    Check2[6]->setChecked(m.DisplayBytes);
    // The icon choice can be changed only while systray values are shown.
    Option4[0]->setEnabled(m.ShowSystrayValues);
    Option4[1]->setEnabled(m.ShowSystrayValues);
    // Any nonzero type value picks the three-icon option.
    Option4[m.ShowSystrayTypeValues != 0 ? 1 : 0]->setChecked(true);
    setHostColour(QColor());

    logStep("Options Open - Resolve");
    // The stored host is resolved once each time the window opens.
    cmdResolve_Click();
}

void frmOptions::TabStrip1_Click()
{
    // All pages are hidden first, so an empty selection leaves none shown.
    for (QFrame *page : Frame2)
        page->hide();
    const int selected = TabStrip1->currentIndex();
    if (selected < 0)
        return;
    // For example, "&Graphs" becomes "Graphs", which matches tab 0's data. The size check keeps
    // the loop within the four pages.
    const QString key = TabStrip1->tabText(selected).mid(1);
    for (int i = 0; i < TabStrip1->count(); ++i) {
        if (TabStrip1->tabData(i).toString() == key && i < int(Frame2.size()))
            Frame2[std::size_t(i)]->show();
    }
}

// The duration goes into the "Minimum sample retrieval" label.
void frmOptions::ShowProcessingTime(std::int32_t milliseconds) { Label5[1]->setText(vb::NumText(int(milliseconds))); }

// The period is written into the sample field, whose change handler runs as a result.
void frmOptions::ShowSamplingPeriod(std::int32_t milliseconds) { Text4[2]->setText(vb::NumText(int(milliseconds))); }

void frmOptions::closeEvent(QCloseEvent *event)
{
    // The flag makes Form_Unload run only once, however many close events arrive.
    if (!unloaded_) {
        unloaded_ = true;
        Form_Unload();
    }
    // The close is always accepted; nothing here can veto it.
    event->accept();
}

void frmOptions::Form_Unload()
{
    tmrOut->setEnabled(false);
    wskResolve->Close();
    // While the application exits, the stored settings are not reloaded into the windows.
    if (!m.AppExiting)
        host.LoadSettings();
    SaveFormPosition(this, "OptionsForm");
    m.OptionsOpen = false;
}

void frmOptions::cmdOk_Click()
{
    // Ok applies first, so the reload in Form_Unload reads what Apply just stored.
    cmdApply_Click();
    m.OptionsOpen = false;
    close();
}

void frmOptions::cmdCancel_Click()
{
    // Cancel skips Apply; the reload in Form_Unload then shows the stored settings again in the
    // windows.
    m.OptionsOpen = false;
    close();
}
