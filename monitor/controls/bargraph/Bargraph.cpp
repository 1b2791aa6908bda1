/*
 * Shows a meter of bars: a frame label lies beneath and the bar labels sit in labels_, whose
 * element 0 always stays and serves as the template for the others. BarAlignment places bars_ bars
 * down the height (alignment 0) or across the width, creating missing bars, and builds a GDI
 * region. setValue colours the bars and gathers all their repaint areas into one update, then
 * builds region_ from the lit bars. Both regions are moved into the host's coordinates. The labels
 * paint in this widget's paintEvent, and their mouse events are relayed as the meter's own.
 */
#include "monitor/controls/bargraph/Bargraph.h"
#include "platform/runtime/widgets/MouseRelay.h"

#include "platform/gdi/SystemMetrics.h"
#include "platform/runtime/Runtime.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::int32_t ButtonFace = static_cast<std::int32_t>(0x8000000Fu);
constexpr std::int32_t Green = 0xFF00;

// The design of the control: its size, the frame and bar 0, in twips.
constexpr float DesignWidth = 360;
constexpr float DesignHeight = 4050;

// Out-of-range values are clamped rather than wrapped: 40000 becomes 32767.
std::int16_t to16(long long value) { return static_cast<std::int16_t>(std::clamp<long long>(value, -32768, 32767)); }
std::int16_t to16(const QVariant &value) { return to16(value.toLongLong()); }
std::int32_t toColor(const QVariant &value)
{
    // Only the low 32 bits are kept, so a colour such as ButtonFace that is stored as a large
    // positive number comes back as the same int32.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.toLongLong()));
}
std::int32_t to32(const QVariant &value)
{
    return static_cast<std::int32_t>(std::clamp<long long>(value.toLongLong(), INT32_MIN, INT32_MAX));
}

} // namespace

Bargraph::Bargraph(QWidget *parent) : vb::TwipsControl(parent)
{
    setObjectName("Bargraph");
    setMouseTracking(true);
    setDesignExtent(DesignWidth, DesignHeight);

    // The frame covers the design extent. The single bar sits 30 twips in, 300 wide and 180 tall,
    // and the frame is lowered so it stays beneath.
    frame_ = new BarLabel(this);
    frame_->setObjectName("Label2");
    frame_->setBackColor(ButtonFace);
    frame_->setBackStyle(1);
    frame_->setBorderStyle(1);
    frame_->Move(0, 0, DesignWidth, DesignHeight);
    adopt(frame_);

    auto *bar = new BarLabel(this);
    bar->setObjectName("Label1");
    bar->setBackColor(Green);
    bar->setBackStyle(1);
    bar->setBorderStyle(1);
    bar->Move(30, 30, DesignWidth - 60, 180);
    adopt(bar);
    labels_.push_back(bar);
    frame_->lower();
}

// Frees the region handle.
Bargraph::~Bargraph() { UserControl_Terminate(); }

void Bargraph::debugLog(const QString &text) const
{
    if (debugLog_)
        debugLog_(text);
}

BarLabel *Bargraph::Label1(int Index) const
{
    // Out-of-range indices give nullptr, which setValue uses to skip bars that do not exist.
    return Index >= 0 && Index < Label1Count() ? labels_[static_cast<std::size_t>(Index)] : nullptr;
}

bool Bargraph::bordered() const { return frame_->BorderStyle() == 1; }

// ---- properties ----

std::int32_t Bargraph::BackColor() const { return frame_->BackColor(); }

void Bargraph::setBackColor(std::int32_t New_BackColor)
{
    frame_->setBackColor(New_BackColor);
    // Unlit bars take the new colour only at the next setValue.
    unlitColor_ = New_BackColor;
    Q_EMIT PropertyChanged("BackColor");
}

// Only the frame's enabled state is kept and reported.
bool Bargraph::Enabled() const { return frame_->isEnabledTo(this); }

void Bargraph::setEnabled(bool New_Enabled)
{
    frame_->QWidget::setEnabled(New_Enabled);
    Q_EMIT PropertyChanged("Enabled");
}

std::int32_t Bargraph::BackStyle() const { return frame_->BackStyle(); }

void Bargraph::setBackStyle(std::int32_t New_BackStyle)
{
    frame_->setBackStyle(to16(New_BackStyle));
    Q_EMIT PropertyChanged("BackStyle");
}

void Bargraph::setBarSpacing(std::int16_t New_BarSpacing)
{
    barSpacing_ = New_BarSpacing;
    Q_EMIT PropertyChanged("BarSpacing");
    // The bars other than element 0 are dropped and rebuilt by BarAlignment with the new spacing.
    destroyBars();
    BarAlignment();
}

std::int32_t Bargraph::BorderStyle() const { return frame_->BorderStyle(); }

void Bargraph::setBorderStyle(std::int32_t New_BorderStyle)
{
    frame_->setBorderStyle(to16(New_BorderStyle));
    frame_->repaint();
    Q_EMIT PropertyChanged("BorderStyle");
    BarAlignment();
}

void Bargraph::Refresh() { labels_.front()->repaint(); }

void Bargraph::setAlignment(std::int32_t New_Alignment)
{
    alignment_ = to16(New_Alignment);
    Q_EMIT PropertyChanged("Alignment");
    BarAlignment();
}

void Bargraph::setRightToLeft(bool New_RightToLeft)
{
    rightToLeft_ = New_RightToLeft;
    Q_EMIT PropertyChanged("RightToLeft");
}

QString Bargraph::ToolTipText() const { return labels_.front()->toolTip(); }

void Bargraph::setToolTipText(const QString &New_ToolTipText)
{
    labels_.front()->setToolTip(New_ToolTipText);
    Q_EMIT PropertyChanged("ToolTipText");
}

void Bargraph::setMax(std::int32_t New_Max)
{
    // Neither setMax nor setMin relights the bars; the new scale applies from the next setValue.
    maximum_ = New_Max;
    Q_EMIT PropertyChanged("Max");
}

void Bargraph::setMin(std::int32_t New_Min)
{
    minimum_ = New_Min;
    Q_EMIT PropertyChanged("Min");
}

void Bargraph::setForeColor(std::int32_t New_ForeColor)
{
    foreColor_ = New_ForeColor;
    // Only the first bars_ labels are recoloured now; litColor_ carries the colour into later
    // setValue calls.
    for (int i = 0; i < bars_ && i < Label1Count(); ++i)
        labels_[static_cast<std::size_t>(i)]->setBackColor(New_ForeColor);
    litColor_ = New_ForeColor;
    Q_EMIT PropertyChanged("ForeColor");
}

void Bargraph::setForeStyle(std::int32_t New_ForeStyle)
{
    foreStyle_ = to16(New_ForeStyle);
    Q_EMIT PropertyChanged("ForeStyle");
}

std::int32_t Bargraph::ForeBorderStyle() const { return labels_.front()->BorderStyle(); }

void Bargraph::setForeBorderStyle(std::int32_t New_ForeBorderStyle)
{
    for (int i = 0; i < bars_ && i < Label1Count(); ++i)
        labels_[static_cast<std::size_t>(i)]->setBorderStyle(to16(New_ForeBorderStyle));
    Q_EMIT PropertyChanged("ForeBorderStyle");
}

void Bargraph::setBars(std::int16_t New_Bars)
{
    bars_ = New_Bars;
    Q_EMIT PropertyChanged("Bars");
    destroyBars();
    BarAlignment();
}

// ---- bars and regions ----

void Bargraph::adopt(BarLabel *label)
{
    // The filter relays the label's mouse events, and the callback routes its repaint requests
    // through labelChanged.
    label->installEventFilter(this);
    label->changed = [this](const QRect &area) { labelChanged(area); };
}

void Bargraph::labelChanged(const QRect &area)
{
    // While setValue runs, areas are merged into one rectangle instead of each causing its own
    // update.
    if (gatherChanges_)
        changedArea_ |= area;
    else
        update(area);
}

void Bargraph::paintEvent(QPaintEvent *event)
{
    // The frame lies beneath the bars; the bars do not overlap. A new value
    // repaints only the bars it changed: the others are passed over.
    const QRect dirty = event->rect();
    QPainter painter(this);
    // Only labels that meet the dirty rectangle are drawn. The frame comes first so that the bars
    // cover it.
    if (!frame_->isHidden() && frame_->geometry().intersects(dirty))
        frame_->paintOn(painter);
    for (const BarLabel *bar : labels_)
        if (!bar->isHidden() && bar->geometry().intersects(dirty))
            bar->paintOn(painter);
}

BarLabel *Bargraph::createBar()
{
    auto *bar = new BarLabel(this);
    bar->setObjectName("Label1");
    // A new bar copies element 0 and stays hidden until a layout shows it.
    bar->copyFrom(*labels_.front());
    bar->hide();
    adopt(bar);
    labels_.push_back(bar);
    return bar;
}

void Bargraph::destroyBars()
{
    // Deferred: the bar may be the one whose mouse event led here.
    while (labels_.size() > 1) {
        BarLabel *bar = labels_.back();
        labels_.pop_back();
        bar->removeEventFilter(this);
        bar->hide();
        bar->deleteLater();
    }
}

void Bargraph::replaceRegion(HRGN region)
{
    // region_ 0 means no region. The old handle is deleted before it is replaced.
    if (region_ != 0)
        DeleteObject(region_);
    region_ = region;
}

void Bargraph::offsetIntoHost(HRGN region) const
{
    // The host is taken to be a captioned window whose client area starts
    // 4 pixels in from the left and the caption height plus 4 pixels down.
    const int dx = vb::toPixels(Left() + 4 * vb::TwipsPerPixelX);
    // Left() and Top() are in twips, so the 4-pixel and caption offsets are turned into twips
    // before the conversion to pixels.
    const int dy = vb::toPixels(Top() + (GetSystemMetrics(SM_CYCAPTION) + 4) * vb::TwipsPerPixelY);
    OffsetRgn(region, dx, dy);
}

void Bargraph::BarAlignment()
{
    debugLog("Bar Align");
    const double L2W = frame_->Width();
    const double L2H = frame_->Height();
    // Both sizes are in twips; a frame under 20 in either direction is left as it is.
    if (L2W < 20 || L2H < 20)
        return;
    // A bordered frame keeps the bars 30 twips inside it.
    const int brd = bordered() ? 30 : 0;
    const int B = bars_;
    for (int i = 0; i < B; ++i) {
        BarLabel *bar = i < Label1Count() ? labels_[static_cast<std::size_t>(i)] : createBar();
        if (alignment_ == 0) {
            // Example: height 4050 with a border, 20 bars and spacing 0 give avail 3990, so bar i
            // is 199.5 tall at top 30 + 199.5i. When less than 15 twips per bar remain, the
            // spacing is reduced and avail is recomputed without the border term.
            double avail = L2H - 2 * brd - (B - 1) * barSpacing_;
            if (avail < B * 15) {
                barSpacing_ = to16(static_cast<long long>(std::trunc((L2H - B * 15) / B)));
                avail = L2H - (B - 1) * barSpacing_;
            }
            bar->Move(static_cast<float>(brd), static_cast<float>(i * avail / B + i * barSpacing_ + brd),
                      static_cast<float>(L2W - 2 * brd), static_cast<float>(avail / B));
        } else {
            // Across the width, each bar gets (avail - 2·brd)/B of width and starts at i·avail/B +
            // i·spacing + brd.
            double avail = L2W - (B - 1) * barSpacing_;
            if (avail < B * 15) {
                barSpacing_ = to16(static_cast<long long>(std::trunc((L2W - B * 15) / B)));
                avail = L2W - (B - 1) * barSpacing_;
            }
            bar->Move(static_cast<float>(i * avail / B + i * barSpacing_ + brd), static_cast<float>(brd),
                      static_cast<float>((avail - 2 * brd) / B), static_cast<float>(L2H - 2 * brd));
        }
        bar->show();
        // The frame is lowered again so that newly created bars stay above it.
        frame_->lower();
    }

    // The region of all bars.
    replaceRegion(0);
    HRGN region = 0;
    if (bordered()) {
        region = CreateRectRgn(0, 0, vb::toPixels(L2W), vb::toPixels(L2H));
    } else {
        const BarLabel *first = labels_.front();
        const int W = vb::toPixels(first->Width());
        const int H = vb::toPixels(first->Height());
        // Every piece of the unbordered region uses bar 0's size, and the other bars are
        // exclusive-ored in one by one. With no bars the loop adds nothing and only bar 0 is used.
        region = CreateRectRgn(vb::toPixels(first->Left()), vb::toPixels(first->Top()), W, H);
        for (int i = 1; i < B && i < Label1Count(); ++i) {
            const BarLabel *bar = labels_[static_cast<std::size_t>(i)];
            const int left = vb::toPixels(bar->Left());
            const int top = vb::toPixels(bar->Top());
            const HRGN piece = CreateRectRgn(left, top, left + W, top + H);
            CombineRgn(region, region, piece, RGN_XOR);
            DeleteObject(piece);
        }
    }
    offsetIntoHost(region);
    region_ = region;
}

void Bargraph::setValue(std::int32_t New_Value)
{
    value_ = New_Value;
    Q_EMIT PropertyChanged("Value");

    const int B = bars_;
    double n = 0;
    if (minimum_ == maximum_) {
        // The lit count is n. With Min equal to Max, every bar lights once Value passes Max and
        // none light otherwise. Otherwise Value is divided by the range itself, without taking Min
        // away first: Min 0, Max 100, 20 bars and Value 50 give n 10. A negative n counts back
        // from B, so Value -25 gives -5 and then 15.
        n = New_Value > maximum_ ? B : 0;
    } else {
        n = New_Value / (static_cast<double>(maximum_) - minimum_) * B;
        if (n < 0)
            n = B - std::fabs(n);
    }
    // nearbyint rounds in the current rounding mode, by default to the nearest value with ties to
    // even, so 10.5 lights 10 bars.
    const double lit = std::nearbyint(n);
    // The recolouring below only adds to changedArea_, which one update paints at the end.
    gatherChanges_ = true;

    replaceRegion(0);
    HRGN region = 0;
    int W = 0;
    int H = 0;
    // The lit bars' area is built whole and then given a handle.
    std::vector<QRect> litBars;
    if (bordered()) {
        region = CreateRectRgn(0, 0, vb::toPixels(frame_->Width()), vb::toPixels(frame_->Height()));
        offsetIntoHost(region);
    } else {
        W = vb::toPixels(labels_.front()->Width());
        H = vb::toPixels(labels_.front()->Height());
    }
    for (int i = 0; i < B; ++i) {
        // With rightToLeft_ the lighting order starts at the last bar. i is the place in that
        // order and k the bar it lights.
        const int k = rightToLeft_ ? B - 1 - i : i;
        // Bars that a layout has not created (frame too small) are skipped.
        BarLabel *bar = Label1(k);
        if (!bar)
            continue;
        if (i >= lit) {
            // An unlit bar takes foreStyle_ (0 lets the frame show through) and unlitColor_; a lit
            // bar is always opaque in litColor_.
            bar->setBackStyle(foreStyle_);
            bar->setBackColor(unlitColor_);
        } else {
            bar->setBackStyle(1);
            bar->setBackColor(litColor_);
            if (!bordered()) {
                litBars.emplace_back(vb::toPixels(bar->Left()), vb::toPixels(bar->Top()), W, H);
            }
        }
    }
    if (!bordered()) {
        // litBars_ and litArea_ cache the last result, so the area is rebuilt only when the lit
        // rectangles change. A new handle is still made on every call.
        if (litBars != litBars_) {
            // Bars that do not overlap (the usual layout) make the same area
            // whether they are joined or exclusive-ored, and joining
            // rectangles in order is far cheaper. All bars have one size, so
            // two overlap when their corners are nearer than that size in
            // both directions.
            bool apart = W > 0 && H > 0;
            // Each pair is checked, so the cost grows with the square of the lit count.
            for (std::size_t i = 0; apart && i < litBars.size(); ++i)
                for (std::size_t j = i + 1; apart && j < litBars.size(); ++j)
                    apart = std::abs(litBars[i].left() - litBars[j].left()) >= W ||
                            std::abs(litBars[i].top() - litBars[j].top()) >= H;
            QRegion litArea;
            for (const QRect &bar : litBars) {
                if (apart)
                    litArea += bar;
                else
                    litArea = litArea.xored(gdi::rectArea(bar.left(), bar.top(), bar.left() + W, bar.top() + H));
            }
            litArea_ = litArea;
            litBars_ = std::move(litBars);
        }
        region = gdi::createRegion(litArea_);
        offsetIntoHost(region);
    }
    region_ = region;
    gatherChanges_ = false;
    if (!changedArea_.isEmpty())
        update(std::exchange(changedArea_, QRect()));
    // Change is emitted on every call, even when no bar changed.
    Q_EMIT Change();
}

// ---- the windowing runtime's side ----

void Bargraph::UserControl_InitProperties()
{
    // Sets the defaults of a new control.
    value_ = 100;
    maximum_ = 100;
    minimum_ = 0;
    bars_ = 20;
    alignment_ = 0;
    rightToLeft_ = false;
    barSpacing_ = 0;
    foreColor_ = Green;
    foreStyle_ = 0;
    litColor_ = foreColor_;
    unlitColor_ = frame_->BackColor();

    destroyBars();
    // Nineteen copies of bar 0 are stacked 200 twips apart, at tops 230 to 3830 under bar 0 at 30,
    // so the meter has 20 bars. The region covers the whole frame.
    for (int i = 1; i <= 19; ++i) {
        BarLabel *bar = createBar();
        bar->Move(bar->Left(), static_cast<float>(30 + 200 * i), bar->Width(), bar->Height());
        bar->show();
        bar->raise();
    }

    replaceRegion(0);
    const HRGN region = CreateRectRgn(0, 0, vb::toPixels(frame_->Width()), vb::toPixels(frame_->Height()));
    offsetIntoHost(region);
    region_ = region;
}

void Bargraph::UserControl_ReadProperties(const vb::PropertyBag &PropBag)
{
    debugLog("Bar Properties");
    frame_->setBackColor(toColor(PropBag.ReadProperty("BackColor", ButtonFace)));
    unlitColor_ = frame_->BackColor();
    frame_->QWidget::setEnabled(PropBag.ReadProperty("Enabled", true).toBool());
    frame_->setBackStyle(to16(PropBag.ReadProperty("BackStyle", 1)));
    frame_->setBorderStyle(to16(PropBag.ReadProperty("BorderStyle", 1)));
    alignment_ = to16(PropBag.ReadProperty("Alignment", 0));
    rightToLeft_ = PropBag.ReadProperty("RightToLeft", false).toBool();
    labels_.front()->setToolTip(PropBag.ReadProperty("ToolTipText", QString()).toString());
    value_ = to32(PropBag.ReadProperty("Value", 100));
    maximum_ = to32(PropBag.ReadProperty("Max", 100));
    minimum_ = to32(PropBag.ReadProperty("Min", 0));
    foreColor_ = toColor(PropBag.ReadProperty("ForeColor", Green));
    litColor_ = foreColor_;
    // Bar 0 carries the fore colour, fore border style and tooltip, which createBar copies to
    // every other bar.
    labels_.front()->setBackColor(foreColor_);
    foreStyle_ = to16(PropBag.ReadProperty("ForeStyle", 1));
    labels_.front()->setBorderStyle(to16(PropBag.ReadProperty("ForeBorderStyle", 1)));
    bars_ = to16(PropBag.ReadProperty("Bars", 20));
    barSpacing_ = to16(PropBag.ReadProperty("BarSpacing", 0));

    debugLog("Bar Init Create");
    destroyBars();
    const float frameWidth = frame_->Width();
    const float frameHeight = frame_->Height();
    // The bars are rebuilt evenly over the frame's full height, with no border or spacing: bar i
    // is frameHeight/bars_ tall at i × frameHeight/bars_. When bars_ is 0 the loop does not run,
    // so nothing is divided by zero.
    for (int i = 0; i < bars_; ++i) {
        BarLabel *bar = i == 0 ? labels_.front() : createBar();
        bar->Move(bar->Left(), i * frameHeight / bars_, frameWidth, frameHeight / bars_);
        bar->show();
        frame_->lower();
    }
}

void Bargraph::UserControl_WriteProperties(vb::PropertyBag &PropBag) const
{
    const BarLabel *first = labels_.front();
    // Colours, styles and tooltip come from the frame and bar 0. The third argument of each write
    // is that property's default.
    PropBag.WriteProperty("BackColor", frame_->BackColor(), ButtonFace);
    PropBag.WriteProperty("Enabled", Enabled(), true);
    PropBag.WriteProperty("BackStyle", int(frame_->BackStyle()), 1);
    PropBag.WriteProperty("BorderStyle", int(frame_->BorderStyle()), 1);
    PropBag.WriteProperty("Alignment", int(alignment_), 0);
    PropBag.WriteProperty("RightToLeft", rightToLeft_, false);
    PropBag.WriteProperty("ToolTipText", first->toolTip(), QString());
    PropBag.WriteProperty("Value", value_, 100);
    PropBag.WriteProperty("Max", maximum_, 100);
    PropBag.WriteProperty("Min", minimum_, 0);
    PropBag.WriteProperty("ForeColor", foreColor_, Green);
    PropBag.WriteProperty("ForeStyle", int(foreStyle_), 1);
    PropBag.WriteProperty("ForeBorderStyle", int(first->BorderStyle()), 1);
    PropBag.WriteProperty("Bars", int(bars_), 20);
    PropBag.WriteProperty("BarSpacing", int(barSpacing_), 0);
}

void Bargraph::UserControl_Resize()
{
    Q_EMIT Resize();
    debugLog("Bar Resize");
    // The size along the bars is snapped down to a multiple of 15 twips per bar. With 20 bars the
    // unit is 300, so a height of 4100 becomes 3900.
    if (bars_ >= 1 && (alignment_ == 0 || alignment_ == 1)) {
        const double unit = bars_ * 15.0;
        if (alignment_ == 0) {
            const auto snapped = static_cast<float>(std::trunc(Height() / unit) * unit);
            if (snapped != Height())
                setExtent(Width(), snapped);
        } else {
            const auto snapped = static_cast<float>(std::trunc(Width() / unit) * unit);
            if (snapped != Width())
                setExtent(snapped, Height());
        }
    }
    // The frame then fills the control, and the bars are laid out inside it.
    frame_->Move(0, 0, Width(), Height());
    BarAlignment();
}

void Bargraph::UserControl_Terminate() { replaceRegion(0); }

void Bargraph::resized() { UserControl_Resize(); }

// ---- mouse relays ----

bool Bargraph::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // The frame is relayed with index -1 and a bar with its index. A watched object missing
        // from labels_ falls through to the base filter unrelayed.
        int index = -1;
        if (watched != frame_) {
            const auto it = std::find(labels_.begin(), labels_.end(), watched);
            if (it == labels_.end())
                break;
            index = static_cast<int>(it - labels_.begin());
        }
        relayMouse(static_cast<QMouseEvent *>(event), static_cast<QWidget *>(watched), index);
        // A relayed mouse event is consumed, so the label does not handle it as well.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Bargraph::mousePressEvent(QMouseEvent *event) { relayMouse(event, this, -1); }

void Bargraph::mouseMoveEvent(QMouseEvent *event) { relayMouse(event, this, -1); }

void Bargraph::mouseReleaseEvent(QMouseEvent *event) { relayMouse(event, this, -1); }

void Bargraph::mouseDoubleClickEvent(QMouseEvent *event) { relayMouse(event, this, -1); }

void Bargraph::relayMouse(QMouseEvent *event, QWidget *source, int barIndex)
{
    // The bar's own coordinates moved into the meter's as if the bars were
    // packed without spacing or border.
    QPointF offset;
    // The offset is the bar's index times bar 0's width (alignment other than 0) or height
    // (alignment 0), in the units Width() and Height() return.
    if (barIndex >= 0) {
        if (alignment_ != 0)
            offset.setX(barIndex * labels_.front()->Width());
        else
            offset.setY(barIndex * labels_.front()->Height());
    }
    // The callback raises Click once the relay judges a click to be complete.
    mouse_.relay(*this, event, source, offset, [this](QWidget *) { Q_EMIT Click(); });
}
