/*
 * Implements a scrolling line chart. Each Add writes one value per series into a ring of 2*Length
 * slots: slots 0 to Length-1 are drawn on page Picture2[0] and the rest on Picture2[1], and once
 * the ring has wrapped both pages slide left one step per Add so the window shows a continuous
 * trace. Points holds the live data, and Snapshot is the copy that the queued paint handler
 * redraws from. layout derives the margin, page geometry and the pixel scales XStep, BaseY and
 * YScale from the size and the Max and Min limits, while ClearData resets the ring and the page
 * positions. Drawing passes yield to the event loop, so Busy and passDepth_ mark a running pass,
 * and any Refresh asked for during one is deferred to a single queued redraw.
 */
#include "monitor/controls/graph/Graph.h"

#include "platform/runtime/Convert.h"
#include "platform/runtime/widgets/Mouse.h"

#include "monitor/controls/graph/GraphMath.h"
#include "monitor/controls/graph/GraphPicture.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>
#include <optional>
#include <stdexcept>

using graphmath::toPixels;
using graphmath::toTwips;
using vb::CInt;
using vb::CLng;

namespace {

constexpr std::int32_t Green = 0xFF00;
constexpr std::int32_t DarkGreen = 0x4000;
constexpr std::int32_t WindowText = std::int32_t(0x80000008u);
// The constructor shows DesignedCaption, while ReadProperties and WriteProperties use
// StoredCaptionDefault as the Caption default, so a bag without Caption gives the stored default
// rather than the designed text.
const QString DesignedCaption = QStringLiteral("Transfer Speed");
const QString StoredCaptionDefault = QStringLiteral("Transfer Spped");

// QLabel geometry is in pixels, so these helpers convert reads with toTwips and round writes back
// with toPixels.
double labelTop(const QLabel *l) { return toTwips(l->y()); }
double labelWidth(const QLabel *l) { return toTwips(l->width()); }
void setLabelLeft(QLabel *l, double twips) { l->move(toPixels(twips), l->y()); }
void setLabelTop(QLabel *l, double twips) { l->move(l->x(), toPixels(twips)); }

// Creates a right-aligned label at a twip position, colours its text and sizes it to its caption,
// so labelWidth then reports the caption's width.
QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption, double left, double top,
                  std::int32_t color)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, gdi::toQColor(color));
    label->setPalette(palette);
    label->move(toPixels(left), toPixels(top));
    label->adjustSize();
    return label;
}

// Runs one statement of a pass whose failing statements are skipped.
template <typename F> void skipOnFailure(F &&statement)
{
    // Only failures derived from std::exception are swallowed; any other exception still leaves
    // the pass.
    try {
        statement();
    } catch (const std::exception &) {
    }
}

// Sets a flag for the lifetime of a scope, also when the scope ends by a failure.
class FlagScope final {
public:
    // The flag always ends false, whatever it held before, so scopes on one flag do not nest: the
    // inner scope's end clears the flag for the outer one.
    explicit FlagScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &flag_;
};

} // namespace

Graph::Graph(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Graph"));
    resize(toPixels(4455), toPixels(3315));

    Picture1 = new GraphPicture(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setBackColor(WindowText);
    Picture1->Move(0, 0, 4455, 3315);
    Picture1->setBorder(1);
    Picture1->setMouseTracking(true);
    // Every constituent gets this filter, so mouse events from the pages, strips and labels are
    // swallowed and only Picture1's are raised.
    Picture1->installEventFilter(this);

    // Pages first, so that the strips cover them where they slide out of the plot window.
    const double pageLefts[2] = {360, 2760};
    for (int p = 0; p < 2; ++p) {
        Picture2[p] = new GraphPicture(Picture1);
        Picture2[p]->setObjectName(QStringLiteral("Picture2(%1)").arg(p));
        Picture2[p]->setBackColor(WindowText);
        Picture2[p]->Move(pageLefts[p], 960, 1395, 1215);
        Picture2[p]->installEventFilter(this);
    }
    Picture3[1] = new GraphPicture(Picture1);
    Picture3[1]->setObjectName(QStringLiteral("Picture3(1)"));
    Picture3[1]->setBackColor(WindowText);
    Picture3[1]->Move(4080, 300, 255, 2715);
    Picture3[0] = new GraphPicture(Picture1);
    Picture3[0]->setObjectName(QStringLiteral("Picture3(0)"));
    Picture3[0]->setBackColor(WindowText);
    Picture3[0]->Move(60, 60, 555, 3135);
    for (GraphPicture *strip : Picture3)
        strip->installEventFilter(this);

    // The axis line belongs to the left strip, and its ends later set the pages' height in layout
    // and ClearData.
    Line1 = GraphLine{540, 300, 540, 2940, Green};
    Picture3[0]->addLine(&Line1);
    // Horizontal grid lines: indices 0 to 10 go to page 0 and 11 to 21 to page 1, the pairing that
    // layout positions.
    for (int i = 0; i < 22; ++i) {
        Line2[i].BorderColor = DarkGreen;
        Picture2[i < 11 ? 0 : 1]->addLine(&Line2[i]);
    }
    // Vertical grid lines: 0 to 9 go to page 0, 11 to 20 to page 1, and index 10 alone to the
    // right strip, where layout puts it at x 0.
    for (int i = 0; i < 21; ++i) {
        Line3[i].BorderColor = DarkGreen;
        if (i == 10)
            Picture3[1]->addLine(&Line3[i]);
        else
            Picture2[i < 10 ? 0 : 1]->addLine(&Line3[i]);
    }

    Label2[0] = makeLabel(Picture3[0], QStringLiteral("Label2(0)"), QStringLiteral("Top"), 180, 240, Green);
    Label2[1] = makeLabel(Picture3[0], QStringLiteral("Label2(1)"), QStringLiteral("Bottom"), 0, 2760, Green);
    Label4 = makeLabel(Picture1, QStringLiteral("Label4"), QStringLiteral("Time"), 3930, 3060, Green);
    Label1 = makeLabel(Picture1, QStringLiteral("Label1"), DesignedCaption, 960, 60, foreColor_);
    QFont captionFont(QStringLiteral("MS Sans Serif"));
    captionFont.setPointSizeF(8.25);
    captionFont.setBold(true);
    Label1->setFont(captionFont);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // setCaption does not resize the label, so any later caption keeps this fixed width.
    Label1->resize(toPixels(3135), toPixels(195));
    for (QLabel *label : {Label1, Label2[0], Label2[1], Label4})
        label->installEventFilter(this);
}

Graph::~Graph()
{
    // The pages' device contexts go first, so that no pen is selected any more.
    delete Picture2[0];
    delete Picture2[1];
    // Every pen goes through the retire list, so a pen that DeleteObject cannot free yet is kept
    // and tried again rather than dropped.
    for (HPEN pen : d.Pens)
        retirePen(pen);
    d.Pens.clear();
    freeRetiredPens();
}

// Appearance properties

std::int32_t Graph::BackColor() const { return Picture1->BackColor(); }

void Graph::setBackColor(std::int32_t New_BackColor)
{
    // The pages and strips take the same colour as Picture1, so the plot and the margins show one
    // background.
    Picture1->setBackColor(New_BackColor);
    Picture2[0]->setBackColor(New_BackColor);
    Picture2[1]->setBackColor(New_BackColor);
    Picture3[0]->setBackColor(New_BackColor);
    Picture3[1]->setBackColor(New_BackColor);
    Q_EMIT PropertyChanged(QStringLiteral("BackColor"));
}

std::int32_t Graph::ForeColor() const { return foreColor_; }

void Graph::setForeColor(std::int32_t New_ForeColor)
{
    foreColor_ = New_ForeColor;
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, gdi::toQColor(New_ForeColor));
    Label1->setPalette(palette);
    Q_EMIT PropertyChanged(QStringLiteral("ForeColor"));
}

// Reports Picture1's own state relative to this control, so disabling an ancestor above the
// control does not change the property.
bool Graph::Enabled() const { return Picture1->isEnabledTo(this); }

void Graph::setEnabled(bool New_Enabled)
{
    Picture1->setEnabled(New_Enabled);
    Q_EMIT PropertyChanged(QStringLiteral("Enabled"));
}

std::int16_t Graph::BorderStyle() const { return Picture1->border() ? 1 : 0; }

void Graph::setBorderStyle(std::int16_t New_BorderStyle)
{
    // Only 0 and 1 are accepted; any other value throws before the border changes.
    if (New_BorderStyle != 0 && New_BorderStyle != 1)
        throw std::invalid_argument("invalid property value");
    Picture1->setBorder(New_BorderStyle);
    // This widget paints the border rectangle itself in paintEvent, so it must repaint too.
    update();
    Q_EMIT PropertyChanged(QStringLiteral("BorderStyle"));
}

QString Graph::Caption() const { return Label1->text(); }

void Graph::setCaption(const QString &New_Caption)
{
    Label1->setText(New_Caption);
    Q_EMIT PropertyChanged(QStringLiteral("Caption"));
}

// Scale properties

void Graph::setScaleText(int label, const QString &text)
{
    // adjustSize lets the label follow its text, and layout reads that width to derive LeftMargin.
    Label2[label]->setText(text);
    Label2[label]->adjustSize();
}

// Label 0 (Top) shows Max and label 1 (Bottom) shows Min.
void Graph::setMax(const QString &New_Max) { setLimit(0, New_Max, d.Max, QStringLiteral("Max")); }

void Graph::setMin(const QString &New_Min) { setLimit(1, New_Min, d.Min, QStringLiteral("Min")); }

// A scale limit: its axis label shows the text, both pages are wiped and the
// layout follows the new scale. A number beyond the 32-bit range is held at
// the nearer end of it, so any limit a user can type gives a scale.
void Graph::setLimit(int label, const QString &text, std::int32_t &limit, const QString &property)
{
    setScaleText(label, text);
    // The wipe removes lines drawn at the old scale; Refresh below redraws every stored point at
    // the new one.
    Picture2[0]->Cls();
    Picture2[1]->Cls();
    limit = graphmath::textToLong(text);
    Q_EMIT PropertyChanged(property);
    {
        // With LimitsLayout set, layout keeps a wrapped ring's page positions instead of resetting
        // them to the start.
        FlagScope limits(d.LimitsLayout);
        layout();
    }
    Refresh();
}

// Series properties

std::int16_t Graph::Cursors() const { return CInt(d.Cursors); }

void Graph::setCursors(std::int16_t New_Cursors)
{
    // Ready stays false if any step below throws, so Add returns 1 without drawing until a later
    // set succeeds.
    d.Ready = false;
    d.Cursors = New_Cursors;
    if (d.Cursors < 1)
        throw std::out_of_range("subscript out of range");
    // Every colour resets to 0. Series added by a larger count get a null pen until setCursorColor
    // or ReadProperties creates a real one.
    d.CursorColor.assign(std::size_t(d.Cursors), 0);
    const std::int64_t slots = 2 * std::int64_t(d.Length) + 1;
    if (slots < 1 || slots > INT32_MAX)
        throw std::out_of_range("subscript out of range");
    d.Points.redim(d.Cursors, int(slots));
    d.Snapshot.redim(d.Cursors, int(slots));
    // Pens of series removed by a smaller count are retired here and freed at the end, after the
    // pages are cleared.
    for (std::size_t i = std::size_t(d.Cursors); i < d.Pens.size(); ++i)
        retirePen(d.Pens[i]);
    d.Pens.resize(std::size_t(d.Cursors), HPEN{});
    d.MaxValue.assign(std::size_t(d.Cursors), 0);
    Clear();
    ClearData();
    freeRetiredPens();
    d.Ready = true;
}

void Graph::setLength(std::int32_t New_Length)
{
    // Length is stored before it is checked, so a rejected value still stays in d.Length with
    // Ready false.
    d.Length = New_Length;
    d.Ready = false;
    // Each series has 2*Length+1 slots, two pages of Length plus one: Length 100 gives 201. A
    // count that does not fit a positive 32-bit int throws.
    const std::int64_t slots = 2 * std::int64_t(d.Length) + 1;
    if (slots < 1 || slots > INT32_MAX)
        throw std::out_of_range("subscript out of range");
    d.Points.redimPreserve(int(slots));
    d.Snapshot.redimPreserve(int(slots));
    // A zero length passes the slot check with one slot and throws only here, after the tables are
    // resized.
    if (d.Length == 0)
        throw std::domain_error("division by zero");
    // Pixels per slot: the page width in twips plus 15, divided by Length and converted with
    // pixelsPerTwipX. layout later recomputes it from the width less 10.
    d.XStep = float((Picture2[0]->Width() + 15) / double(d.Length) * pixelsPerTwipX());
    Clear();
    ClearData();
    Q_EMIT PropertyChanged(QStringLiteral("Length"));
    d.Ready = true;
}

std::int32_t Graph::CursorColor(std::int16_t Index) const
{
    if (Index < 0 || std::size_t(Index) >= d.CursorColor.size())
        throw std::out_of_range("subscript out of range");
    return d.CursorColor[std::size_t(Index)];
}

void Graph::setCursorColor(std::int16_t Index, std::int32_t New_Color1)
{
    if (Index < 0 || std::size_t(Index) >= d.CursorColor.size())
        throw std::out_of_range("subscript out of range");
    d.CursorColor[std::size_t(Index)] = New_Color1;
    // All pens are recreated, not only Index's, and the old ones are retired because a page may
    // still have one selected.
    for (std::int32_t i = 0; i <= d.Cursors - 1; ++i) {
        HPEN &pen = d.Pens.at(std::size_t(i));
        retirePen(pen);
        pen = CreatePen(PS_SOLID, 1, d.CursorColor.at(std::size_t(i)));
    }
    Q_EMIT PropertyChanged(QStringLiteral("CursorColor") + QString::number(Index));
    freeRetiredPens();
}

// Pens replaced while they may still be selected into a page wait until the
// page has selected another pen.
void Graph::retirePen(HPEN pen)
{
    // A null pen, as for a series with no colour set yet, is never queued.
    if (pen != HPEN{})
        retiredPens_.push_back(pen);
}

void Graph::freeRetiredPens()
{
    // A pen leaves the list when DeleteObject succeeds or gdi::isPen no longer finds a pen at that
    // handle; otherwise it stays for the next call.
    std::erase_if(retiredPens_, [](HPEN pen) { return DeleteObject(pen) || !gdi::isPen(std::uint32_t(pen)); });
}

// Drawing

// The pixel row of a value. Values far outside a narrow scale lie far off the
// page; their rows are held within the 32-bit range, which the line drawing
// clips to the page like any other row off it.
std::int32_t Graph::rowOf(std::int32_t value) const
{
    // Row = BaseY - YScale*(value - Min). Example: BaseY 150, YScale 1.5, Min 0 and value 40 give
    // 150 - 60 = 90; a value below Min falls below BaseY.
    return graphmath::clampToLong(double(d.BaseY) - double(d.YScale) * (double(value) - double(d.Min)));
}

std::int32_t Graph::Add(const std::vector<std::int32_t> &NewC)
{
    // Busy makes Refresh and the paint handler wait while DoEvents runs inside this pass.
    FlagScope busy(d.Busy);
    // Returns 1 without storing anything while a property change has left the tables unready.
    if (!d.Ready)
        return 1;
    layOutIfResized();
    // Crossing into the other half of the ring switches the page being written: at RingPos Length,
    // and at RingPos 0 once the ring has wrapped.
    if (d.RingPos == d.Length || (d.RingPos == 0 && d.Wrapped))
        d.CurPage = std::int16_t(std::abs(d.CurPage - 1));
    for (std::int32_t i = 0; i <= d.Cursors - 1; ++i) {
        // A shorter NewC throws here, after earlier series have already been written to this slot;
        // Busy is still cleared by its scope.
        if (std::size_t(i) >= NewC.size())
            throw std::out_of_range("subscript out of range");
        GraphPoint &point = d.Points.at(i, d.RingPos);
        point.Y = NewC[std::size_t(i)];
        // X is the slot's pixel position within its own page: XStep 4, Length 100, page 1 and slot
        // 130 give 4*(131-100) = 124.
        point.X = CLng(double(d.XStep) * double(std::int64_t(d.RingPos) + 1 - std::int64_t(d.CurPage) * d.Length));
    }
    // The paint handler redraws from this copy of the table as it stands after this Add.
    d.Snapshot = d.Points;
    d.DrawnSeries = CInt(d.Cursors);
    // Reaching Length the first time marks the ring as wrapped. From then on, the start of each
    // half moves its page right of the window and wipes it.
    if (d.RingPos == d.Length || d.RingPos == 0) {
        if (d.RingPos != 0)
            d.Wrapped = true;
        if (d.Wrapped) {
            // The page starts a new cycle right of the plot window; what it
            // showed of the cycle before has left the window long ago.
            GraphPicture *page = Picture2[d.CurPage];
            page->setLeft(double(d.LeftMargin) + 75 + d.PageWidth);
            page->Cls();
            d.PageLeft[d.CurPage] = float(page->Left());
        }
    }
    if (d.Wrapped) {
        const int other = std::abs(d.CurPage - 1);
        // Once wrapped, both pages slide left by one slot's share of the page width: PageWidth
        // 3000 and Length 100 give 30 twips per Add.
        const double s = double(d.PageWidth) / double(d.Length);
        d.PageLeft[other] = float(d.PageLeft[other] - s);
        d.PageLeft[d.CurPage] = float(d.PageLeft[d.CurPage] - s);
        Picture2[other]->setLeft(d.PageLeft[other]);
        Picture2[d.CurPage]->setLeft(d.PageLeft[d.CurPage]);
    }
    bool changed = false;
    // R is the slot just written. lastSlot covers both pages, and drawSeries stops where this
    // cycle's slots are not yet written.
    drawSeries(d.Points, d.Cursors, d.RingPos, 2 * d.Length - 1, true, &changed);
    d.RingPos += 1;
    // The ring index runs from 0 to 2*Length-1 and then wraps to 0.
    if (d.RingPos >= 2 * d.Length)
        d.RingPos = 0;
    // Cleared by hand before the scope ends, so the signal handler and passEnded no longer see a
    // running pass and can redraw.
    d.Busy = false;
    freeRetiredPens();
    if (changed) {
        // The handler gets the maxima as they are now, whatever it triggers.
        const std::vector<std::int32_t> maxima = d.MaxValue;
        Q_EMIT MaxValueChange(maxima);
    }
    passEnded();
    return 0;
}

void Graph::drawSeries(const PointTable &lines, std::int32_t series, std::int32_t R, std::int32_t lastSlot,
                       bool yieldPerLine, bool *changed)
{
    // Counts nested passes; a depth above 0 makes drawing() true even outside Add.
    struct Depth {
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } running(passDepth_);
    // One yield per line: each must stay cheap, and the window repaints once the pass is done.
    vb::CheapYields cheapYields;
    for (std::int32_t i = 0; i <= series - 1; ++i) {
        const std::int32_t old = d.MaxValue.at(std::size_t(i));
        // Each maximum is rebuilt from the points drawn in this pass and starts at 0, so a series
        // holding only negative values reports 0.
        d.MaxValue.at(std::size_t(i)) = 0;
        int page = 0;
        // The pass's own pen and position: whatever a handler draws while the
        // pass yields changes neither the colour nor the start of its next line.
        std::int32_t x = 0;
        // The trace enters page 0 at x 0 from the row of page 1's last slot, continuing from the
        // end of the previous cycle.
        std::int32_t y = rowOf(lines.at(i, 2 * d.Length - 1).Y);
        SelectObject(Picture2[0]->hDC(), d.Pens.at(std::size_t(i)));
        MoveToEx(Picture2[0]->hDC(), x, y, nullptr);
        for (std::int32_t j = 0; j <= lastSlot; ++j) {
            // Before the first wrap, only slots 0 to R hold data.
            if (!d.Wrapped && j > R)
                break;
            // After a wrap with R on page 0, the rest of page 0 is skipped because that page was
            // wiped for the new cycle, and page 1's older cycle is drawn instead: Length 100 and R
            // 30 draw slots 0 to 30 and 100 to 199.
            if (j > R && j < d.Length)
                j = d.Length;
            // With R on page 1, page 0 is complete and page 1 stops after R: R 130 draws slots 0
            // to 130.
            if (R >= d.Length && j > R)
                break;
            // Page 1's trace starts at x 0 from the row of page 0's last slot in the live table.
            if (j == d.Length) {
                page = 1;
                x = 0;
                y = rowOf(d.Points.at(i, d.Length - 1).Y);
                SelectObject(Picture2[1]->hDC(), d.Pens.at(std::size_t(i)));
                MoveToEx(Picture2[1]->hDC(), x, y, nullptr);
            }
            // Handlers run by DoEvents may draw on the same device context, so the pen and
            // position are selected again before each line.
            if (yieldPerLine) {
                vb::DoEvents();
                SelectObject(Picture2[page]->hDC(), d.Pens.at(std::size_t(i)));
                MoveToEx(Picture2[page]->hDC(), x, y, nullptr);
            }
            const GraphPoint point = lines.at(i, j);
            x = point.X;
            y = rowOf(point.Y);
            LineTo(Picture2[page]->hDC(), x, y);
            // Only passes that report changes track maxima; the paint handler passes null and
            // leaves them alone.
            if (changed && point.Y > d.MaxValue.at(std::size_t(i)))
                d.MaxValue.at(std::size_t(i)) = point.Y;
        }
        if (changed && d.MaxValue.at(std::size_t(i)) != old)
            *changed = true;
    }
}

bool Graph::drawing() const { return d.Busy || passDepth_ > 0; }

void Graph::Refresh()
{
    if (drawing()) {
        // A pass drawn inside another would leave its pen and position to the
        // outer one: the redraw waits until the running pass has ended.
        refreshPending_ = true;
        return;
    }
    refreshPending_ = false;
    layOutIfResized();
    // The pages keep their drawing, so repainting the surfaces shows it again;
    // the pass below draws every line over it and recomputes the maxima.
    Picture1->update();
    // The pass gets the slot last written without RingPos being moved, so an
    // Add that runs while the pass yields still writes the right slot.
    bool changed = false;
    drawSeries(d.Points, d.Cursors, d.RingPos - 1, 2 * d.Length - 1, true, &changed);
    passEnded();
}

void Graph::passEnded()
{
    // Does nothing unless a redraw was asked for, every pass has ended and none is queued yet.
    if (!refreshPending_ || drawing() || refreshQueued_)
        return;
    // Every request made during the pass is met by one redraw, from the event
    // loop rather than from inside the caller of the pass.
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a Refresh asked for while this one yields can queue the next
            // redraw.
            refreshQueued_ = false;
            // A Refresh that ran directly after the queuing has already met the request.
            if (!refreshPending_)
                return;
            try {
                Refresh();
            } catch (const std::exception &) {
                // A redraw has no caller to report to; the next pass reports the same fault.
            }
        },
        Qt::QueuedConnection);
}

void Graph::UserControl_Paint()
{
    // Cleared first, so a paint event during the yield below can queue the next run.
    paintPending_ = false;
    if (drawing())
        return;
    vb::DoEvents();
    try {
        const std::int32_t R = d.RingPos;
        // Limited to the series the last Add or DrawGraphArray filled and that the maxima cover,
        // so a later change of Cursors cannot index past them.
        const std::int32_t series = std::min<std::int32_t>(d.DrawnSeries, std::int32_t(d.MaxValue.size()));
        // With lastSlot RingPos-1, this draws slots 0 to RingPos-1 in order, switching to page 1
        // at Length. It never yields and leaves the maxima alone, and with RingPos 0 it draws no
        // line.
        drawSeries(d.Snapshot, series, R, R - 1, false, nullptr);
    } catch (const std::exception &) {
        // A repaint has no caller to report to; the next drawing pass reports the same fault.
    }
}

std::int32_t Graph::DrawGraphArray(const vb::Array2D<std::int32_t> &NewDrawArray, std::int32_t NewStart,
                                   std::int32_t NewEnd, std::int16_t NewCursors, std::int16_t intAutoLimits)
{
    // Lays out first so XStep and the scale are current, then wipes both pages and resets the
    // ring.
    layOutIfResized();
    Clear();
    ClearData();
    // With no rows, a message box reports it and the graph stays empty.
    if (NewDrawArray.rows() == 0) {
        vb::MsgBox(QStringLiteral("There are 0 Records found within the selected time range"), vb::vbOKOnly,
                   QStringLiteral("Database Error"));
        return 0;
    }
    d.CurPage = 0;
    d.RingPos = 0;
    std::optional<std::int32_t> m;
    // One record per slot from column NewStart. The break after column NewStart+Length caps the
    // load at Length+1 slots: Length 100 and NewStart 5 load columns 5 to 105.
    for (std::int64_t k = NewStart; k <= NewEnd; ++k) {
        for (std::int32_t j = 0; j <= NewCursors - 1; ++j) {
            // Each statement is skipped on its own when an index is out of range, so short rows or
            // series beyond the table leave those slots unchanged.
            skipOnFailure([&] { d.Points.at(j, d.RingPos).Y = NewDrawArray.at(j, int(k)); });
            skipOnFailure([&] {
                const std::int32_t value = NewDrawArray.at(j, int(k));
                // The maximum is set by the first value above 0 and then by each larger value, so
                // records holding only values at or below 0 leave it empty.
                if (intAutoLimits == 1 && value > m.value_or(0))
                    m = value;
            });
            skipOnFailure([&] { d.Points.at(j, d.RingPos).X = CLng(double(d.XStep) * (double(d.RingPos) + 1)); });
        }
        d.RingPos += 1;
        if (k >= std::int64_t(NewStart) + d.Length)
            break;
    }
    d.Snapshot = d.Points;
    d.DrawnSeries = NewCursors;
    if (intAutoLimits == 1) {
        // With no maximum found, the Top label is blanked and Max becomes 0.
        setScaleText(0, m ? QString::number(*m) : QString());
        d.Max = m.value_or(0);
        Q_EMIT PropertyChanged(QStringLiteral("Max"));
    }
    {
        // layout derives YScale from the new Max, and because ClearData cleared Wrapped it puts
        // both pages back at the start.
        FlagScope limits(d.LimitsLayout);
        skipOnFailure([&] { layout(); });
    }
    // Every loaded slot is drawn on page 0 from x 0 at the row of the ring's last slot. The pass
    // recomputes the maxima but never yields and raises no MaxValueChange.
    const HDC page0 = Picture2[0]->hDC();
    for (std::int32_t j = 0; j <= NewCursors - 1; ++j) {
        skipOnFailure([&] { d.MaxValue.at(std::size_t(j)) = 0; });
        skipOnFailure([&] { SelectObject(page0, d.Pens.at(std::size_t(j))); });
        skipOnFailure([&] { MoveToEx(page0, 0, rowOf(d.Points.at(j, 2 * d.Length - 1).Y), nullptr); });
        for (std::int32_t k = 0; k <= d.RingPos - 1; ++k) {
            skipOnFailure([&] { LineTo(page0, d.Points.at(j, k).X, rowOf(d.Points.at(j, k).Y)); });
            skipOnFailure([&] {
                if (d.Points.at(j, k).Y > d.MaxValue.at(std::size_t(j)))
                    d.MaxValue.at(std::size_t(j)) = d.Points.at(j, k).Y;
            });
        }
    }
    return 0;
}

void Graph::Clear()
{
    // Wipes only what the pages show; the stored points and the ring position are kept.
    Picture2[0]->Cls();
    Picture2[1]->Cls();
}

void Graph::ClearData()
{
    // Empties the ring and returns the pages to the start: page 0 just right of the left strip,
    // and page 1 5 twips past page 0's right edge, each as tall as the axis line plus 30.
    d.RingPos = 0;
    d.Wrapped = false;
    d.CurPage = 0;
    Picture2[0]->setHeight(Line1.Y2 + 30 - Line1.Y1);
    Picture2[1]->setHeight(Picture2[0]->Height());
    Picture2[0]->setTop(300);
    Picture2[1]->setTop(300);
    Picture2[0]->setWidth((Picture1->Width() - 200) - (Line1.X1 - 10));
    Picture2[1]->setWidth(Picture2[0]->Width());
    Picture2[0]->setLeft(double(d.LeftMargin) + 75);
    Picture2[1]->setLeft(Picture2[0]->Width() + Picture2[0]->Left() + 5);
    d.PageLeft[0] = float(Picture2[0]->Left());
    d.PageLeft[1] = float(Picture2[1]->Left());
}

// Layout

double Graph::pixelsPerTwipX() const
{
    // Returns 1/TwipsPerPixel rounded through a float; the width only serves to reject a surface
    // exactly 30 twips wide.
    const double w = Picture1->Width() - 30;
    if (w == 0)
        throw std::domain_error("division by zero");
    return float(w / graphmath::TwipsPerPixel) / w;
}

double Graph::pixelsPerTwipY() const
{
    const double h = Picture1->Height() - 30;
    if (h == 0)
        throw std::domain_error("division by zero");
    return float(h / graphmath::TwipsPerPixel) / h;
}

void Graph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutIfResized();
}

// Qt holds a hidden widget's resize event back until it is shown; the graph
// is laid out for its size before it draws, as if the event had come.
void Graph::layOutIfResized()
{
    if (size() != laidOutSize_)
        UserControl_Resize();
}

void Graph::UserControl_Resize()
{
    // The size is recorded before layout runs, so a size whose layout fails is not laid out again
    // until the size changes.
    laidOutSize_ = size();
    try {
        layout();
    } catch (const std::exception &) {
        // A size the scale cannot be derived from leaves the constituents where the failure stopped them.
    }
}

void Graph::layout()
{
    const double W = toTwips(width());
    const double H = toTwips(height());
    debugLog(QStringLiteral("Main Graph Resize"));

    // LeftMargin is the widest axis label in whole twips; the labels' right edges line up there,
    // and the pages start 75 twips further right.
    d.LeftMargin = 0;
    for (QLabel *label : Label2)
        if (labelWidth(label) > d.LeftMargin)
            d.LeftMargin = CLng(labelWidth(label));

    Picture1->setHeight(H);
    Picture1->setWidth(W);

    // The axis sits 60 twips right of the margin and runs from 300 twips down to 350 above the
    // bottom; its ends set the pages' height below.
    Line1.X1 = Line1.X2 = float(d.LeftMargin + 60);
    Line1.Y2 = float(H - 350);
    Line1.Y1 = 300;
    Picture3[0]->update();

    setLabelTop(Label4, H - 250);
    setLabelLeft(Label4, W - (labelWidth(Label4) + 100));

    setLabelTop(Label2[1], Line1.Y2 - 150);
    setLabelLeft(Label2[1], d.LeftMargin - labelWidth(Label2[1]));
    setLabelTop(Label2[0], Line1.Y1);
    setLabelLeft(Label2[0], d.LeftMargin - labelWidth(Label2[0]));

    Picture3[0]->Move(0, 0, double(d.LeftMargin) + 75, H);
    Picture3[1]->setLeft(W - 200);
    Picture3[1]->setHeight(labelTop(Label4) - 300);

    Picture2[0]->setHeight(Line1.Y2 + 30 - Line1.Y1);
    Picture2[1]->setHeight(Picture2[0]->Height());
    Picture2[0]->setTop(300);
    Picture2[1]->setTop(300);
    Picture2[0]->setWidth((W - 200) - (Line1.X1 - 10));
    Picture2[1]->setWidth(Picture2[0]->Width());

    // PageWidth, in whole twips, is the distance Add slides a page over one full half of the ring.
    d.PageWidth = CInt(Picture2[0]->Width());

    // For a limit change on a wrapped ring, pages past RingPos Length are placed n steps of
    // Width/Length left of the start, with n = RingPos-(Length+1): Length 100 and RingPos 150 give
    // 49. At or below Length they stay where they are. In every other case both return to the
    // start.
    if (d.LimitsLayout && d.Wrapped) {
        if (d.RingPos > d.Length) {
            const double n = double(d.RingPos) - (double(d.Length) + 1);
            const double s = Picture2[0]->Width() / double(d.Length);
            Picture2[0]->setLeft((double(d.LeftMargin) + 75) - s * n + 5);
            Picture2[1]->setLeft((Picture2[0]->Width() + d.LeftMargin + 75 + 5) - s * n);
            d.PageLeft[0] = float(Picture2[0]->Left());
            d.PageLeft[1] = float(Picture2[1]->Left());
        }
    } else {
        Picture2[0]->setLeft(double(d.LeftMargin) + 75);
        Picture2[1]->setLeft(Picture2[0]->Width() + Picture2[0]->Left() + 5);
        d.PageLeft[0] = float(Picture2[0]->Left());
        d.PageLeft[1] = float(Picture2[1]->Left());
    }

    // Ten equal bands per page: 11 horizontal lines at multiples of h, and 10 vertical lines at
    // multiples of v, with none at the right edge.
    const float h = float((Picture2[0]->Height() - 15) / 10);
    const float v = float((Picture2[0]->Width() - 15) / 10);
    for (int i = 0; i <= 10; ++i) {
        for (GraphLine *line : {&Line2[i], &Line2[i + 11]}) {
            line->Y1 = line->Y2 = float(i) * h;
            line->X1 = 0;
            line->X2 = float(Picture2[0]->Width());
        }
    }
    for (int i = 0; i <= 9; ++i) {
        for (GraphLine *line : {&Line3[i], &Line3[i + 11]}) {
            line->Y1 = 0;
            line->Y2 = float(Picture2[0]->Height());
            line->X1 = line->X2 = float(i) * v;
        }
    }
    Line3[10] = GraphLine{0, 0, 0, float(Picture2[0]->Height()), Line3[10].BorderColor};
    for (GraphPicture *picture : {Picture2[0], Picture2[1], Picture3[1]})
        picture->update();

    const double px = pixelsPerTwipX();
    const double py = pixelsPerTwipY();
    // BaseY is a page's bottom pixel row, where Min is drawn.
    d.BaseY = CInt(Picture2[0]->Height() * py - 1);
    // XStep spreads Length slots over the page width less 10 twips; with no positive length it
    // falls back to one twip's width in pixels.
    if (d.Length > 0)
        d.XStep = float((Picture2[0]->Width() - 10) / double(d.Length) * px);
    else
        d.XStep = float(px);
    // Both limits are 32-bit numbers, so their distance is exact in a double.
    if (d.Max == d.Min)
        d.YScale = float(Picture2[0]->Height() * py - 15);
    else
        d.YScale = float((Picture2[0]->Height() - 15) / (double(d.Max) - double(d.Min)) * py);
}

// Persistence

void Graph::InitProperties()
{
    // Defaults for a new control. It sets Ready without touching the point tables, pens or maxima.
    d.Cursors = 2;
    d.Length = 100;
    d.Max = 100;
    d.Min = 0;
    d.CursorColor.assign(2, Green);
    d.LeftMargin = 500;
    d.Ready = true;
}

void Graph::ReadProperties(const vb::PropertyBag &PropBag)
{
    debugLog(QStringLiteral("Main Graph Init"));
    // The stored back colour, 0 if absent, is copied to every surface.
    Picture1->setBackColor(PropBag.ReadProperty(QStringLiteral("BackColor"), 0).toInt());
    for (GraphPicture *picture : {Picture2[0], Picture2[1], Picture3[0], Picture3[1]})
        picture->setBackColor(Picture1->BackColor());

    foreColor_ = PropBag.ReadProperty(QStringLiteral("ForeColor"), Green).toInt();
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, gdi::toQColor(foreColor_));
    Label1->setPalette(palette);
    Picture1->setEnabled(PropBag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    // Any stored border style other than 1 gives no border.
    Picture1->setBorder(PropBag.ReadProperty(QStringLiteral("BorderStyle"), 1).toInt() == 1 ? 1 : 0);
    update();
    Label1->setText(PropBag.ReadProperty(QStringLiteral("Caption"), StoredCaptionDefault).toString());

    d.Length = PropBag.ReadProperty(QStringLiteral("Length"), 100).toInt();
    // A zero length throws before anything is sized, leaving the properties read above in place.
    if (d.Length == 0)
        throw std::domain_error("division by zero");
    d.XStep = float((Picture2[0]->Width() + 15) / double(d.Length) * pixelsPerTwipX());

    // Max and Min are read as text through textToLong, and the scale labels below show the numbers
    // that result.
    d.Max = graphmath::textToLong(PropBag.ReadProperty(QStringLiteral("Max"), QStringLiteral("100")).toString());
    d.Min = graphmath::textToLong(PropBag.ReadProperty(QStringLiteral("Min"), QStringLiteral("0")).toString());

    d.Cursors = PropBag.ReadProperty(QStringLiteral("Cursors"), 2).toInt();
    const std::int64_t slots = 2 * std::int64_t(d.Length) + 1;
    if (d.Cursors < 1 || slots < 1 || slots > INT32_MAX)
        throw std::out_of_range("subscript out of range");
    d.CursorColor.assign(std::size_t(d.Cursors), 0);
    d.Points.redim(d.Cursors, int(slots));
    d.Snapshot.redim(d.Cursors, int(slots));
    // Every old pen is retired; new pens are created only after the stored colours have been read.
    for (HPEN pen : d.Pens)
        retirePen(pen);
    d.Pens.assign(std::size_t(d.Cursors), HPEN{});
    d.MaxValue.assign(std::size_t(d.Cursors), 0);

    for (std::int32_t i = 0; i <= d.Cursors - 1; ++i)
        d.CursorColor[std::size_t(i)] =
            PropBag.ReadProperty(QStringLiteral("CursorColor") + QString::number(i), Green).toInt();

    setScaleText(0, QString::number(d.Max));
    setScaleText(1, QString::number(d.Min));

    for (std::int32_t i = 0; i <= d.Cursors - 1; ++i)
        d.Pens[std::size_t(i)] = CreatePen(PS_SOLID, 1, d.CursorColor[std::size_t(i)]);
    freeRetiredPens();
    d.Ready = true;
}

void Graph::WriteProperties(vb::PropertyBag &PropBag) const
{
    // Each value is written with its default, and series colours are keyed CursorColor0,
    // CursorColor1 and so on.
    PropBag.WriteProperty(QStringLiteral("BackColor"), Picture1->BackColor(), WindowText);
    PropBag.WriteProperty(QStringLiteral("ForeColor"), foreColor_, Green);
    PropBag.WriteProperty(QStringLiteral("Enabled"), Enabled(), true);
    PropBag.WriteProperty(QStringLiteral("BorderStyle"), int(BorderStyle()), 1);
    PropBag.WriteProperty(QStringLiteral("Caption"), Label1->text(), StoredCaptionDefault);
    PropBag.WriteProperty(QStringLiteral("Length"), d.Length, 100);
    PropBag.WriteProperty(QStringLiteral("Max"), d.Max, 100);
    PropBag.WriteProperty(QStringLiteral("Min"), d.Min, 0);
    PropBag.WriteProperty(QStringLiteral("Cursors"), d.Cursors, 2);
    for (std::int32_t i = 0; i <= d.Cursors - 1; ++i)
        PropBag.WriteProperty(QStringLiteral("CursorColor") + QString::number(i), d.CursorColor.at(std::size_t(i)),
                              Green);
}

void Graph::debugLog(const QString &text) const
{
    // Logs only when a debug sink has been set.
    if (debugLog_)
        debugLog_(text);
}

// Windowing runtime events

void Graph::paintEvent(QPaintEvent *)
{
    // The border is drawn by this widget around Picture1's geometry in the palette's mid colour.
    if (Picture1->border()) {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(Picture1->geometry().adjusted(-1, -1, 0, 0));
    }
    // The paint handler draws and yields, which it must not do inside a paint event.
    if (!paintPending_) {
        // paintPending_ keeps at most one paint handler call queued.
        paintPending_ = true;
        QMetaObject::invokeMethod(this, &Graph::UserControl_Paint, Qt::QueuedConnection);
    }
}

bool Graph::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    if (!mouse)
        return QWidget::eventFilter(watched, event);
    // Mouse events of the other constituents are consumed here, so they neither reach them nor
    // raise anything.
    if (watched != Picture1)
        return true; // the pages, strips and labels raise nothing
    auto *me = static_cast<QMouseEvent *>(event);
    const QPointF pos = me->position();
    // Positions are raised in twips.
    float X = float(pos.x() * graphmath::TwipsPerPixel);
    float y = float(pos.y() * graphmath::TwipsPerPixel);
    std::int16_t Shift = vb::ShiftState(me->modifiers());
    // Move events report the buttons held; press, release and double-click report the button that
    // changed.
    std::int16_t Button = vb::MouseButton(type == QEvent::MouseMove ? me->buttons() : Qt::MouseButtons(me->button()));
    switch (type) {
    case QEvent::MouseButtonPress:
        clickAfterDouble_ = false;
        Q_EMIT MouseDown(Button, Shift, X, y);
        break;
    case QEvent::MouseButtonRelease:
        Q_EMIT MouseUp(Button, Shift, X, y);
        // Click follows only a release inside Picture1, and never the release that ends a
        // double-click.
        if (!clickAfterDouble_ && Picture1->rect().contains(pos.toPoint()))
            Q_EMIT Click();
        clickAfterDouble_ = false;
        break;
    case QEvent::MouseButtonDblClick:
        clickAfterDouble_ = true;
        Q_EMIT DblClick();
        break;
    default:
        Q_EMIT MouseMove(Button, Shift, X, y);
        break;
    }
    return true;
}
