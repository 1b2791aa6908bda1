#include "monitor/windows/floating/frmFloating.h"

#include "common/FullRegistry.h"
#include "common/Misc.h"
#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/transparent/Transparent.h"
#include "monitor/core/Module1.h"
#include "monitor/core/SettingsTable.h"
#include "monitor/windows/common/FormPlacement.h"
#include "monitor/windows/floating/FloatingSymbols.h"
#include "platform/gdi/Regions.h"
#include "platform/gdi/SystemMetrics.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/Mouse.h"
#include "platform/runtime/widgets/MousePointer.h"
#include "platform/runtime/widgets/Screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

const QString Section = QStringLiteral("FloatingForm");

// Design of the window, in twips: the symbols' places (their size comes
// from their pictures) and the meters' rectangles, in the client area.
struct Place {
    float left;
    float top;
};
constexpr std::array<Place, 3> SymbolPlaces = {{{20, 60}, {220, 60}, {400, 60}}};
constexpr std::array<Place, 3> MeterPlaces = {{{80, 360}, {280, 360}, {500, 360}}};
constexpr float MeterWidth = 120;
constexpr float MeterDesignHeight = 3600;
constexpr std::int16_t MeterBars = 60;
// Frame, caption and the margins above and below a meter.
constexpr double MeterRoom = 870;
constexpr double DesignWidth = 715;
// The lowest part of a meter that sizes the window.
constexpr float SizingEdge = 45;
// How long a system move must rest before its end position is stored.
constexpr int SettleMs = 300;

int pixels(double twips) { return vb::toPixels(twips); }

QPoint clientOrigin()
{
    return {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME)};
}

} // namespace

frmFloating::frmFloating(const Module1::Globals &globals, std::function<MainFormState()> mainForm)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), globals_(globals),
      mainForm_(std::move(mainForm))
{
    setObjectName("frmFloating");
    setWindowTitle("Floating Bars");
    // The bars stand beside whatever the user works in, so this window is
    // seldom the active one: its tooltips show on hover all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    client_ = new QWidget(this);
    client_->setObjectName("Client");
    client_->installEventFilter(this);

    const std::array<QImage, 3> pictures = {FloatingSymbols::Download(), FloatingSymbols::Upload(),
                                            FloatingSymbols::Ping()};
    for (int i = 0; i < 3; ++i) {
        auto *symbol = new Transparent(client_);
        symbol->setObjectName(QString("Transparent1(%1)").arg(i));
        symbol->setProperty("designPicture", QVariant::fromValue(pictures[std::size_t(i)]));
        connect(symbol, &Transparent::MouseDown, this,
                [this, i](std::int16_t &Button, std::int16_t &Shift, float &X, float &Y) {
                    Transparent1_MouseDown(i, Button, Shift, X, Y);
                });
        connect(symbol, &Transparent::MouseMove, this,
                [this, i](std::int16_t &Button, std::int16_t &Shift, float &X, float &Y) {
                    Transparent1_MouseMove(i, Button, Shift, X, Y);
                });
        symbols_[std::size_t(i)] = symbol;

        auto *meter = new Bargraph(client_);
        meter->setObjectName(QString("Bargraph1(%1)").arg(i));
        connect(meter, &Bargraph::Change, this, [this, i] { Bargraph1_Change(std::int16_t(i)); });
        connect(meter, &Bargraph::MouseDown, this,
                [this, i](std::int16_t &Button, std::int16_t &Shift, float &X, float &Y) {
                    Bargraph1_MouseDown(i, Button, Shift, X, Y);
                });
        connect(meter, &Bargraph::MouseMove, this,
                [this, i](std::int16_t &Button, std::int16_t &Shift, float &X, float &Y) {
                    Bargraph1_MouseMove(i, Button, Shift, X, Y);
                });
        meters_[std::size_t(i)] = meter;
    }

    // Never narrower than its controls with the frame on both sides (the
    // system keeps a captioned window wider than the 715 twips asked for), and
    // never so low that the meters lose their bars and with them the edge
    // that sizes the window.
    int right = 0;
    for (int i = 0; i < 3; ++i) {
        right = std::max(right, pixels(SymbolPlaces[std::size_t(i)].left) + pictures[std::size_t(i)].width());
        right = std::max(right, pixels(MeterPlaces[std::size_t(i)].left + MeterWidth));
    }
    const QPoint origin = clientOrigin();
    setMinimumSize(right + 2 * origin.x(), pixels(MeterRoom + MeterBars * 15));
    resize(pixels(DesignWidth), pixels(MeterDesignHeight + MeterRoom));
    placeClient();

    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (!positionPending_)
            return;
        positionPending_ = false;
        SaveFormPosition(this, Section);
    });
}

frmFloating::~frmFloating() = default;

double frmFloating::heightTwips() const { return vb::toTwips(height()); }

double frmFloating::widthTwips() const { return vb::toTwips(width()); }

Bargraph *frmFloating::Bargraph1(int Index)
{
    if (Index < 0 || Index > 2)
        return nullptr;
    Load();
    return meters_[std::size_t(Index)];
}

Transparent *frmFloating::Transparent1(int Index)
{
    if (Index < 0 || Index > 2)
        return nullptr;
    Load();
    return symbols_[std::size_t(Index)];
}

// ---- loading ----

void frmFloating::Load()
{
    if (loaded_ || loading_)
        return;
    loading_ = true;
    designControls();
    Form_Load();
    loading_ = false;
    loaded_ = true;
}

void frmFloating::designControls()
{
    for (int i = 0; i < 3; ++i) {
        Transparent *symbol = symbols_[std::size_t(i)];
        symbol->UserControl_ReadProperties(
            vb::PropertyBag{{"MaskColor", 0xFFFFFF}, {"MaskPicture", symbol->property("designPicture")}});
        symbol->Move(SymbolPlaces[std::size_t(i)].left, SymbolPlaces[std::size_t(i)].top);
        symbol->setToolTip(QString());

        Bargraph *meter = meters_[std::size_t(i)];
        meter->UserControl_ReadProperties(vb::PropertyBag{{"Bars", MeterBars},
                                                          {"BackStyle", 0},
                                                          {"BorderStyle", 0},
                                                          {"RightToLeft", true},
                                                          {"ForeStyle", 0},
                                                          {"ForeBorderStyle", 0},
                                                          {"Value", 0}});
        meter->Move(MeterPlaces[std::size_t(i)].left, MeterPlaces[std::size_t(i)].top, MeterWidth, MeterDesignHeight);
        meter->setToolTip(QString());
    }
    meterHeight_ = MeterDesignHeight;
}

void frmFloating::Form_Load()
{
    resize(pixels(DesignWidth), height());

    // A stored opacity that is not a number counts as the default.
    MakeTranslucent(this, Settings::Read(Settings::FloatingBarsOpacity));

    LoadFormPosition(this, Section);

    const MainFormState main = mainForm_ ? mainForm_() : MainFormState{};
    // No stored top yet: the first show stands 100 twips left of the main window.
    if (vb::Val(ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), Section + "Top", "32000")) == 32000) {
        double left = main.Left - 100 - widthTwips();
        // A main window near the screen's left edge would push the bars off
        // the screen for good (nothing is stored until they are dragged).
        if (left < -100)
            left = vb::ScreenWidth() / 2 - widthTwips() / 2;
        move(pixels(left), y());
    }

    LoadFormHeight(this, Section);
    placeClient();

    for (int i = 0; i < 3; ++i)
        meters_[std::size_t(i)]->setMax(main.Max[std::size_t(i)]);
    for (int i = 0; i < 3; ++i)
        meters_[std::size_t(i)]->setMin(main.Min[std::size_t(i)]);

    setMeterHeights();

    meters_[0]->setForeColor(globals_.DownloadColor);
    meters_[1]->setForeColor(globals_.UploadColor);
    meters_[2]->setForeColor(globals_.PingColor);

    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void frmFloating::Show()
{
    Load();
    // A window that no value has shaped yet would show its whole rectangle.
    if (!hasRegion_)
        relight();
    show();
    raise();
}

void frmFloating::Unload()
{
    if (!loaded_)
        return;
    Form_Unload();
    endDrag();
    if (positionPending_) {
        positionPending_ = false;
        settle_.stop();
        SaveFormPosition(this, Section);
    }
    hide();
    setMousePointer(0);
    SetWindowRgn(this, 0, false);
    hasRegion_ = false;
    loaded_ = false;
}

void frmFloating::Form_Unload() { SaveFormHeight(this, Section); }

void frmFloating::closeEvent(QCloseEvent *event)
{
    const bool wasLoaded = loaded_;
    Unload();
    event->accept();
    if (wasLoaded)
        Q_EMIT Closed();
}

// ---- shape ----

void frmFloating::MakeClear() { makeClear(); }

bool frmFloating::makeClear()
{
    const HRGN R = CreateRectRgn(0, 0, 0, 0);
    std::array<HRGN, 3> T{};
    for (std::size_t i = 0; i < 3; ++i)
        T[i] = symbols_[i]->hRgn();
    // The meters' regions stay theirs: they are only read here.
    std::array<HRGN, 3> B{};
    for (std::size_t i = 0; i < 3; ++i)
        B[i] = meters_[i]->hRgn();

    CombineRgn(R, T[0], T[1], RGN_OR);
    CombineRgn(R, R, T[2], RGN_OR);
    for (HRGN meter : B)
        CombineRgn(R, R, meter, RGN_OR);

    if (R != 0) {
        // From here on the window owns R and frees the region it had.
        if (SetWindowRgn(this, R, true))
            hasRegion_ = true;
        else
            DeleteObject(R);
    }

    QPointer<frmFloating> self(this);
    vb::DoEvents();
    for (HRGN symbol : T)
        DeleteObject(symbol);
    return !self.isNull();
}

QString frmFloating::MeterToolTip(int Index, std::int32_t Value, std::int16_t PingTranslate)
{
    QString label = "Upload = ";
    QString unit = " KBps";
    if (Index == 0) {
        label = "Download = ";
    } else if (Index == 2) {
        label = "Ping = ";
        unit = PingTranslate != 0 ? " KBps" : " mSec";
    }
    return label + vb::NumText(Value) + unit;
}

void frmFloating::Bargraph1_Change(std::int16_t Index)
{
    if (!reshapeQueued_) {
        if (vb::whenYieldsEnd(this, [this] {
                reshapeQueued_ = false;
                if (loaded_)
                    makeClear();
            }))
            reshapeQueued_ = true;
        else if (!makeClear())
            return;
    }
    if (Index < 0 || Index > 2)
        return;
    Bargraph *meter = meters_[std::size_t(Index)];
    Transparent *symbol = symbols_[std::size_t(Index)];
    const QString before = meter->toolTip();
    const QString text = MeterToolTip(Index, meter->Value(), globals_.PingTranslate);
    meter->setToolTipText(text);
    // The meter's own tooltip sits on its first bar only; as the container's
    // tooltip it shows over every bar.
    meter->setToolTip(text);
    symbol->setToolTip(text);
    if (text != before)
        followShownTip(before, {meter, symbol});
    // Drawn on the old scale first, so a value above Max lights every bar.
    if (meter->Value() > meter->Max())
        meter->setMax(meter->Value());
}

void frmFloating::followShownTip(const QString &before, std::initializer_list<const QWidget *> owners)
{
    // A shown tooltip keeps the text it appeared with. The texts of the three
    // meters differ in their labels, so a tip that shows the old text is this
    // meter's, shown by whichever of its widgets is under the mouse.
    if (!QToolTip::isVisible() || QToolTip::text() != before)
        return;
    const QPoint pos = QCursor::pos();
    for (QWidget *widget = QApplication::widgetAt(pos); widget && widget != this; widget = widget->parentWidget()) {
        if (widget->toolTip().isEmpty())
            continue;
        for (const QWidget *owner : owners)
            if (widget == owner || owner->isAncestorOf(widget)) {
                QToolTip::showText(pos, widget->toolTip(), widget);
                return;
            }
        return;
    }
}

void frmFloating::relight()
{
    for (Bargraph *meter : meters_)
        meter->setValue(meter->Value());
}

void frmFloating::setMeterHeights()
{
    const auto height = static_cast<float>(heightTwips() - MeterRoom);
    if (height == meterHeight_)
        return;
    meterHeight_ = height;
    for (Bargraph *meter : meters_)
        meter->setHeight(height);
}

// ---- mouse ----

void frmFloating::setMousePointer(std::int16_t New_MousePointer)
{
    if (New_MousePointer == mousePointer_)
        return;
    mousePointer_ = New_MousePointer;
    vb::ApplyMousePointer(this, mousePointer_);
}

void frmFloating::Form_MouseDown(std::int16_t &Button, std::int16_t &, float &, float &) { DragForm(this, Button); }

void frmFloating::Bargraph1_MouseDown(int, std::int16_t &Button, std::int16_t &, float &, float &)
{
    if (mousePointer_ != 0) {
        DragSize(this, Button);
        setMeterHeights();
    } else {
        DragForm(this, Button);
    }
}

void frmFloating::Bargraph1_MouseMove(int Index, std::int16_t &, std::int16_t &, float &, float &Y)
{
    const Bargraph *meter = meters_[std::size_t(Index)];
    setMousePointer(Y > meter->Height() - SizingEdge ? vb::vbSizeNS : vb::vbDefault);
}

void frmFloating::Transparent1_MouseDown(int, std::int16_t &Button, std::int16_t &, float &, float &)
{
    DragForm(this, Button);
}

void frmFloating::Transparent1_MouseMove(int, std::int16_t &, std::int16_t &, float &, float &)
{
    setMousePointer(vb::vbDefault);
}

bool frmFloating::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == client_ && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        std::int16_t Button = vb::MouseButton(mouse->button());
        std::int16_t Shift = vb::ShiftState(mouse->modifiers());
        auto X = static_cast<float>(mouse->position().x() * 15);
        auto Y = static_cast<float>(mouse->position().y() * 15);
        Form_MouseDown(Button, Shift, X, Y);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmFloating::mousePressEvent(QMouseEvent *event)
{
    // The frame and caption: masked away, but pressed like the rest of the window.
    std::int16_t Button = vb::MouseButton(event->button());
    std::int16_t Shift = vb::ShiftState(event->modifiers());
    const QPointF position = event->position() - clientOrigin();
    auto X = static_cast<float>(position.x() * 15);
    auto Y = static_cast<float>(position.y() * 15);
    Form_MouseDown(Button, Shift, X, Y);
}

// ---- moving and sizing ----

void frmFloating::DragForm(QWidget *hWnd, std::int16_t intButton)
{
    if (intButton == 1)
        startDrag(hWnd, Drag::Move);
    SaveFormPosition(this, Section);
}

void frmFloating::DragSize(QWidget *hWnd, std::int16_t intButton)
{
    if (intButton == 1)
        startDrag(hWnd, Drag::Size);
}

void frmFloating::startDrag(QWidget *hWnd, Drag kind)
{
    // The press's capture goes; the system (or this window) follows the
    // mouse from here until the button is released.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWidget *target = hWnd ? hWnd->window() : this;
    QWindow *window = target->windowHandle();
    if (window && (kind == Drag::Move ? window->startSystemMove() : window->startSystemResize(Qt::BottomEdge))) {
        if (kind == Drag::Move && target == this)
            positionPending_ = true;
        return;
    }
    if (target != this)
        return;
    drag_ = kind;
    dragOrigin_ = QCursor::pos();
    dragGeometry_ = geometry();
    grabMouse();
}

void frmFloating::endDrag()
{
    if (drag_ == Drag::None)
        return;
    const Drag finished = drag_;
    drag_ = Drag::None;
    releaseMouse();
    if (finished == Drag::Move)
        SaveFormPosition(this, Section);
}

void frmFloating::mouseMoveEvent(QMouseEvent *event)
{
    if (drag_ == Drag::None)
        return;
    const QPoint delta = event->globalPosition().toPoint() - dragOrigin_;
    if (drag_ == Drag::Move)
        move(dragGeometry_.topLeft() + delta);
    else
        resize(width(), std::max(minimumHeight(), dragGeometry_.height() + delta.y()));
}

void frmFloating::mouseReleaseEvent(QMouseEvent *) { endDrag(); }

void frmFloating::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeClient();
    if (!loaded_)
        return;
    // The meters follow the window's height; they are lit and the window
    // reshaped once the resize has been handled (lighting yields).
    const float before = meterHeight_;
    setMeterHeights();
    if (meterHeight_ != before && !relightQueued_) {
        relightQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                relightQueued_ = false;
                if (loaded_)
                    relight();
            },
            Qt::QueuedConnection);
    }
}

void frmFloating::placeClient()
{
    const QPoint origin = clientOrigin();
    client_->setGeometry(origin.x(), origin.y(), std::max(0, width() - origin.x()), std::max(0, height() - origin.y()));
}

void frmFloating::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (positionPending_)
        settle_.start();
}
