/*
 * Builds a month calendar from labels, a scroll bar and a frame drawn in twips, and keeps three
 * things in step: the scroll position (year x 12 + month), the displayed date and the selected
 * date. Displaydates fills the caption and the 42 day cells for a month; the scroll bar's change
 * handler, a day click and setting SelectDate all end in it, often through moveScroll. Mouse
 * events on any label and key events on the focused scroll bar are caught by the event filter and
 * raised as the control's own events. Click handlers check that the control still exists after
 * raising signals, since a host handler may destroy it.
 */
#include "monitor/controls/calendar/Calendar.h"

#include "platform/gdi/Drawing.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/Keyboard.h"
#include "platform/runtime/widgets/Mouse.h"
#include "platform/runtime/widgets/MouseRelay.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace {

constexpr std::int32_t ButtonFace = static_cast<std::int32_t>(0x8000000Fu);
constexpr std::int32_t ButtonText = static_cast<std::int32_t>(0x80000012u);
constexpr std::int32_t ButtonShadow = static_cast<std::int32_t>(0x80000010u);
constexpr std::int32_t White = 0xFFFFFF;
constexpr std::int32_t Blue = 0xFF0000;

// The control as designed, in twips.
constexpr float DesignWidth = 2970;
// With these, layOut gives the grid frame 2955 x 1770 twips at a top of 570, and day cells about
// 377 x 191 twips.
constexpr float DesignHeight = 2340;
constexpr float GridTop = 570;
constexpr float WeekdayTop = 630;
// Below this width the weekday captions shrink to one letter.
constexpr float LongCaptionWidth = 2355;
// Three pixels, the gap between two cells.
constexpr float Gap = 3 * vb::TwipsPerPixelX;

// Scroll positions are year x 12 + month: April 1908 to December 2699.
constexpr int FirstMonth = 22900;
// 22900 = 1908 x 12 + 4 and 32400 = 2699 x 12 + 12; HScroll1_Change turns a position back into its
// year and month.
constexpr int LastMonth = 32400;

// The date that a calendar never placed on a form starts with selected.
const QDate ZeroDate(1899, 12, 30);

// Displaydates and setSelectDate ignore any year outside this range.
bool supportedYear(int year) { return year >= 100 && year <= 9999; }

QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }
// Pads to four places, so the year 800 shows as 0800.
QString fourDigits(int value) { return QString::number(value).rightJustified(4, QLatin1Char('0')); }

std::int16_t to16(const QVariant &value)
{
    // Out-of-range stored numbers saturate rather than wrap: 40000 becomes 32767 and -40000
    // becomes -32768.
    return static_cast<std::int16_t>(std::clamp<long long>(value.toLongLong(), -32768, 32767));
}

} // namespace

Calendar::Calendar(QWidget *parent, std::function<void(const QString &)> debugLog)
    : vb::TwipsControl(parent), debugLog_(std::move(debugLog))
{
    setObjectName(QStringLiteral("Calendar"));
    setMouseTracking(true);
    setDesignExtent(DesignWidth, DesignHeight);

    // The caption is placed as designed here; layOut later stretches only its width.
    theMonth_ = new CalendarLabel(this);
    theMonth_->setObjectName(QStringLiteral("theMonth"));
    theMonth_->setBackColor(White);
    QFont captionFont(QStringLiteral("MS Sans Serif"));
    captionFont.setPointSizeF(8.25);
    captionFont.setBold(true);
    theMonth_->setFont(captionFont);
    theMonth_->Move(30, 60, DesignWidth, 240);
    theMonth_->installEventFilter(this);
    connect(theMonth_, &CalendarLabel::Change, this, &Calendar::Change);

    HScroll1_ = new QScrollBar(Qt::Horizontal, this);
    HScroll1_->setObjectName(QStringLiteral("HScroll1"));
    // The bar starts at its lowest position, so that moving to today's month in
    // UserControl_Initialize is a change and runs the handler.
    HScroll1_->setRange(FirstMonth, LastMonth);
    HScroll1_->setSingleStep(1);
    HScroll1_->setPageStep(12);
    HScroll1_->setValue(FirstMonth);
    HScroll1_->setFocusPolicy(Qt::StrongFocus);
    HScroll1_->installEventFilter(this);
    // Focus given to the control goes to the scroll bar, whose key events relayKey turns into the
    // control's KeyDown, KeyPress and KeyUp.
    setFocusProxy(HScroll1_);
    connect(HScroll1_, &QScrollBar::valueChanged, this, &Calendar::HScroll1_Change);

    // The design captions; layOut replaces all but W and F, which are already short enough for
    // either width.
    const char *designCaptions[7] = {"Sun", "Mon", "Tue", "W", "Th", "F", "Sat"};
    for (int i = 0; i < 7; ++i) {
        auto *caption = new CalendarLabel(this);
        caption->setObjectName(QStringLiteral("DayOfWeek(%1)").arg(i));
        caption->setCaption(QString::fromLatin1(designCaptions[i]));
        caption->Move(0, WeekdayTop, 0, 0);
        caption->installEventFilter(this);
        dayOfWeek_[static_cast<std::size_t>(i)] = caption;
    }
    for (int k = 0; k < 42; ++k) {
        auto *cell = new CalendarLabel(this);
        cell->setObjectName(QStringLiteral("DayOf(%1)").arg(k));
        cell->installEventFilter(this);
        dayOf_[static_cast<std::size_t>(k)] = cell;
    }
    // The cells must be placed before UserControl_Initialize fills them.
    layOut();
    UserControl_Initialize();
}

CalendarLabel *Calendar::DayOfWeek(int Index) const
{
    return Index >= 0 && Index < 7 ? dayOfWeek_[static_cast<std::size_t>(Index)] : nullptr;
}

CalendarLabel *Calendar::DayOf(int Index) const
{
    return Index >= 0 && Index < 42 ? dayOf_[static_cast<std::size_t>(Index)] : nullptr;
}

void Calendar::debugLog(const QString &text) const
{
    if (debugLog_)
        debugLog_(text);
}

// ---- showing a month ----

void Calendar::Displaydates(int &MonthOf, int &DayOf, int &YearOf)
{
    if (MonthOf < 1 || MonthOf > 12 || !supportedYear(YearOf))
        return;
    // 1 = Sunday to 7 = Saturday.
    const int firstWeekday = QDate(YearOf, MonthOf, 1).dayOfWeek() % 7 + 1;
    while (!QDate::isValid(YearOf, MonthOf, DayOf))
        DayOf = DayOf == 31 ? 30 : DayOf == 30 ? 29 : 28;
    displayed_ = QDate(YearOf, MonthOf, DayOf);

    // With the selected day in this month the caption names it; the
    // displayed day may differ from it after a month whose end was shorter.
    const QLocale locale;
    // Compares year and month only; the selected day can differ from the displayed one.
    const bool selectedShown = selectedDate_.year() == displayed_.year() && selectedDate_.month() == displayed_.month();
    if (selectedShown)
        theMonth_->setCaption(locale.monthName(MonthOf, QLocale::LongFormat) + ' ' + twoDigits(selectedDate_.day()) +
                              ", " + fourDigits(YearOf));
    else
        theMonth_->setCaption(locale.standaloneMonthName(MonthOf, QLocale::LongFormat) + ' ' + fourDigits(YearOf));

    const int lastDay = displayed_.daysInMonth();
    // A selected date-time with a time other than midnight shows its month's caption with the day
    // but highlights no cell.
    const bool highlightable = selectedShown && selectedTime_ == QTime(0, 0);
    for (int k = 0; k < 42; ++k) {
        CalendarLabel *cell = dayOf_[static_cast<std::size_t>(k)];
        // Cell k holds day k + 2 - firstWeekday: with the 1st on a Wednesday (4), cell 3 holds day
        // 1, cells 0 to 2 are blank and cell 34 holds day 32 - 1 = 31.
        const int day = k + 2 - firstWeekday;
        std::int32_t back = ButtonFace;
        std::int32_t fore = ButtonText;
        QString caption;
        if (day >= 1 && day <= lastDay) {
            if (highlightable && day == selectedDate_.day()) {
                back = Blue;
                fore = White;
            }
            caption = QString::number(day);
        }
        // Every cell is reset, so a highlight or day number left from the month shown before is
        // cleared.
        cell->setBackColor(back);
        cell->setForeColor(fore);
        cell->setCaption(caption);
    }
}

// ---- properties ----

void Calendar::setEnabled(bool New_Enabled)
{
    // Sets only this widget's own flag, which Enabled reads back.
    QWidget::setEnabled(New_Enabled);
    Q_EMIT PropertyChanged(QStringLiteral("Enabled"));
}

QFont Calendar::Font() const { return dayOf_[0]->font(); }

void Calendar::setFont(const QFont &New_Font)
{
    // Only cell 0 takes the font; the other cells keep theirs.
    dayOf_[0]->setFont(New_Font);
    Q_EMIT PropertyChanged(QStringLiteral("Font"));
}

void Calendar::setMouseIcon(const QPixmap &New_MouseIcon)
{
    mouseIcon_ = New_MouseIcon;
    applyPointer();
    Q_EMIT PropertyChanged(QStringLiteral("MouseIcon"));
}

void Calendar::setMousePointer(std::int16_t New_MousePointer)
{
    mousePointer_ = New_MousePointer;
    applyPointer();
    Q_EMIT PropertyChanged(QStringLiteral("MousePointer"));
}

void Calendar::applyPointer()
{
    // Indexed by pointer number; entry 0 is never read, since 0 and any number outside 1 to 15
    // fall to the default pointer.
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,     Qt::ArrowCursor,   Qt::CrossCursor,     Qt::IBeamCursor,
        Qt::ArrowCursor,     Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
        Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::UpArrowCursor,   Qt::WaitCursor,
        Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor, Qt::SizeAllCursor};
    // Pointer 99 with no picture also shows the default pointer.
    if (mousePointer_ == 99 && !mouseIcon_.isNull())
        setCursor(QCursor(mouseIcon_));
    else if (mousePointer_ >= 1 && mousePointer_ <= 15)
        setCursor(shapes[mousePointer_]);
    else
        unsetCursor();
}

void Calendar::setToolTipText(const QString &New_ToolTipText)
{
    toolTipText_ = New_ToolTipText;
    Q_EMIT PropertyChanged(QStringLiteral("ToolTipText"));
}

QDateTime Calendar::SelectDate() const { return QDateTime(selectedDate_, selectedTime_); }

void Calendar::setSelectDate(const QDateTime &New_SelectDate)
{
    if (!New_SelectDate.isValid() || !supportedYear(New_SelectDate.date().year()))
        return;
    selectedDate_ = New_SelectDate.date();
    selectedTime_ = New_SelectDate.time();
    int month = selectedDate_.month();
    int day = selectedDate_.day();
    int year = selectedDate_.year();
    // The month is shown first, so that a date outside the scroll range still shows its own month
    // while the bar stops at an end.
    Displaydates(month, day, year);
    // When the bar already sits at this position its handler does not run; the call above has
    // already shown the month.
    moveScroll(year * 12 + month);
    Q_EMIT PropertyChanged(QStringLiteral("SelectDate"));
}

// ---- handlers ----

void Calendar::UserControl_Initialize()
{
    debugLog(QStringLiteral("Calendar Init"));
    const QDate today = QDate::currentDate();
    int month = today.month();
    int day = today.day();
    int year = today.year();
    // Runs while no date is selected yet, so no cell is highlighted; it only sets the caption and
    // cells for today's month.
    Displaydates(month, day, year);
    displayed_ = today;
    selectedDate_ = today;
    selectedTime_ = QTime(0, 0);
    // The scroll bar's handler shows the month again, now with today selected.
    if (!moveScroll(year * 12 + month)) {
        day = displayed_.day();
        Displaydates(month, day, year);
    }
}

void Calendar::DayOf_Click(int Index)
{
    // A Click handler may destroy the control; DateClick is raised only if it still exists.
    const QPointer<Calendar> alive(this);
    const QString caption = dayOf_[static_cast<std::size_t>(Index)]->Caption().trimmed();
    // Blank cells lie outside the displayed month and select nothing, but still raise Click and
    // DateClick.
    if (!caption.isEmpty()) {
        int month = displayed_.month();
        int day = caption.toInt();
        int year = displayed_.year();
        selectedDate_ = QDate(year, month, day);
        selectedTime_ = QTime(0, 0);
        Displaydates(month, day, year);
    }
    Q_EMIT Click();
    if (alive)
        Q_EMIT DateClick();
}

void Calendar::HScroll1_Change()
{
    // Position 22900 gives t = 22899, year 22899 / 12 = 1908 and month 22899 + 1 - 22896 = 4;
    // position 22908 (December) gives year 1909 - 1 = 1908 and month 12, since t = 22907.
    const int t = HScroll1_->value() - 1;
    int year = t / 12;
    int month = t + 1 - 12 * year;
    // The displayed day carries over; Displaydates lowers it when the new month is shorter, so
    // January 31 then February shows February 28 or 29.
    int day = displayed_.day();
    Displaydates(month, day, year);
}

void Calendar::theMonth_Click()
{
    // A click on the caption returns the grid to the selected date's month.
    int month = selectedDate_.month();
    int day = selectedDate_.day();
    int year = selectedDate_.year();
    Displaydates(month, day, year);
    moveScroll(year * 12 + month);
    Q_EMIT Click();
}

// Moves the scroll bar; true when its change handler ran. A position
// outside the range stops the bar at the nearest end without showing that
// end's month, so the month just shown stays.
bool Calendar::moveScroll(int position)
{
    if (position < FirstMonth || position > LastMonth) {
        // Blocking the bar's signals keeps its handler from showing the clamped end month.
        const QSignalBlocker quiet(HScroll1_);
        HScroll1_->setValue(std::clamp(position, FirstMonth, LastMonth));
        return false;
    }
    if (HScroll1_->value() == position)
        return false;
    HScroll1_->setValue(position);
    return true;
}

// ---- the windowing runtime's side ----

QFont Calendar::ambientFont() const { return parentWidget() ? parentWidget()->font() : QApplication::font(); }

void Calendar::UserControl_InitProperties()
{
    toolTipText_.clear();
    // Only the date is reset; the grid keeps showing the month set up at construction.
    selectedDate_ = ZeroDate;
    selectedTime_ = QTime(0, 0);
}

void Calendar::UserControl_ReadProperties(const vb::PropertyBag &PropBag)
{
    debugLog(QStringLiteral("Calendar Properties"));
    // Set directly, so reading design data raises no PropertyChanged.
    QWidget::setEnabled(PropBag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    const QVariant font = PropBag.ReadProperty(QStringLiteral("Font"));
    // A stored value that is not a font falls back to the host's font, the same default
    // WriteProperties compares against.
    dayOf_[0]->setFont(font.metaType() == QMetaType::fromType<QFont>() ? font.value<QFont>() : ambientFont());
    const QVariant icon = PropBag.ReadProperty(QStringLiteral("MouseIcon"));
    mouseIcon_ = icon.metaType() == QMetaType::fromType<QPixmap>() ? icon.value<QPixmap>() : QPixmap();
    // The stored pointer is clamped to 16 bits; applyPointer then applies it, together with the
    // icon read above.
    mousePointer_ = to16(PropBag.ReadProperty(QStringLiteral("MousePointer"), 0));
    toolTipText_ = PropBag.ReadProperty(QStringLiteral("ToolTipText"), QString()).toString();
    applyPointer();
}

void Calendar::UserControl_WriteProperties(vb::PropertyBag &PropBag) const
{
    PropBag.WriteProperty(QStringLiteral("Enabled"), Enabled(), true);
    PropBag.WriteProperty(QStringLiteral("Font"), Font(), ambientFont());
    // No picture is the default; writing a value equal to its default drops the key.
    if (mouseIcon_.isNull())
        PropBag.WriteProperty(QStringLiteral("MouseIcon"), QString(), QString());
    else
        PropBag.WriteProperty(QStringLiteral("MouseIcon"), mouseIcon_);
    PropBag.WriteProperty(QStringLiteral("MousePointer"), int(mousePointer_), 0);
    PropBag.WriteProperty(QStringLiteral("ToolTipText"), toolTipText_, QString());
    // Written with no default, so it is always stored.
    PropBag.WriteProperty(QStringLiteral("SelectDate"), SelectDate());
}

void Calendar::UserControl_Resize()
{
    debugLog(QStringLiteral("Calendar Resize"));
    layOut();
}

void Calendar::resized() { UserControl_Resize(); }

void Calendar::layOut()
{
    const float W = Width();
    const float H = Height();
    // At the design width of 2970 the captions stay long; narrower than 2355 twips they shrink to
    // one letter.
    const bool oneLetter = W < LongCaptionWidth;
    const char *captions[7] = {"Sun", "Mon", "Tue", nullptr, "Th", nullptr, "Sat"};
    const char *letters[7] = {"S", "M", "T", nullptr, "T", nullptr, "S"};
    for (int c = 0; c < 7; ++c) {
        if (const char *text = oneLetter ? letters[c] : captions[c])
            dayOfWeek_[static_cast<std::size_t>(c)]->setCaption(QString::fromLatin1(text));
    }

    shape1_ = QRectF(15, GridTop, W - 15, H - GridTop);
    theMonth_->Move(theMonth_->Left(), theMonth_->Top(), W, theMonth_->Height());
    line1_ = QLineF(0, 285, W, 285);
    // The scroll bar is a plain widget placed in pixels; a negative width is kept at zero.
    HScroll1_->setGeometry(0, vb::toPixels(300), std::max(0, vb::toPixels(W)), vb::toPixels(255));

    const double SW = shape1_.width();
    const double SH = shape1_.height();
    const double ST = shape1_.top();
    const auto cellWidth = static_cast<float>(SW / 7 - Gap);
    const auto cellHeight = static_cast<float>(SH / 7 - Gap);
    // The pitches divide the frame into seven rows and columns; the weekday row uses the first
    // row's slot, so the day rows are offset one pitch down.
    const double columnPitch = (SW - 60) / 7;
    const double rowPitch = (SH - 120) / 7;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            const auto left = static_cast<float>(60 + c * columnPitch);
            const auto top = static_cast<float>(ST + 60 + (r + 1) * rowPitch);
            dayOf_[static_cast<std::size_t>(7 * r + c)]->Move(left, top, cellWidth, cellHeight);
            if (r == 0) {
                CalendarLabel *caption = dayOfWeek_[static_cast<std::size_t>(c)];
                // The weekday captions follow the first row's columns and size but keep their own
                // Top.
                caption->Move(left, caption->Top(), cellWidth, cellHeight);
            }
        }
    }
    update();
}

void Calendar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), gdi::toQColor(ButtonFace, palette()));
    painter.setPen(gdi::toQColor(ButtonShadow, palette()));
    const QRect frame(vb::toPixels(shape1_.left()), vb::toPixels(shape1_.top()), vb::toPixels(shape1_.width()),
                      vb::toPixels(shape1_.height()));
    if (frame.width() > 0 && frame.height() > 0)
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.drawLine(vb::toPixels(line1_.x1()), vb::toPixels(line1_.y1()), vb::toPixels(line1_.x2()),
                     vb::toPixels(line1_.y2()));
}

// ---- mouse and keyboard relays ----

bool Calendar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == HScroll1_) {
        // Only key events of the scroll bar are taken; its mouse events stay with it.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            return relayKey(static_cast<QKeyEvent *>(event));
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *element = qobject_cast<CalendarLabel *>(watched);
        // Labels of other widgets that install this filter are passed on untouched.
        if (!element || element->parentWidget() != this)
            break;
        relayMouse(static_cast<QMouseEvent *>(event), element, element);
        // The label's own handling of the mouse event is skipped.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Calendar::mousePressEvent(QMouseEvent *event) { relayMouse(event, this, nullptr); }

void Calendar::mouseMoveEvent(QMouseEvent *event) { relayMouse(event, this, nullptr); }

void Calendar::mouseReleaseEvent(QMouseEvent *event) { relayMouse(event, this, nullptr); }

void Calendar::mouseDoubleClickEvent(QMouseEvent *event) { relayMouse(event, this, nullptr); }

void Calendar::relayMouse(QMouseEvent *event, QWidget *source, const CalendarLabel *element)
{
    // A label's Left and Top in twips go with the event; the control's own surface needs no
    // offset.
    const QPointF offset = element ? QPointF(element->Left(), element->Top()) : QPointF();
    mouse_.relay(*this, event, source, offset, [this](QWidget *clicked) { elementClick(clicked); });
}

void Calendar::elementClick(QWidget *source)
{
    if (source == theMonth_) {
        theMonth_Click();
        return;
    }
    const auto cell = std::find(dayOf_.begin(), dayOf_.end(), source);
    if (cell != dayOf_.end()) {
        DayOf_Click(static_cast<int>(cell - dayOf_.begin()));
        return;
    }
    // Weekday captions and the control's surface raise only Click.
    Q_EMIT Click();
}

// Key events of the scroll bar (which takes the control's focus) are the
// control's own. A host that sets KeyCode to 0 in KeyDown keeps the key
// from the scroll bar.
bool Calendar::relayKey(QKeyEvent *event)
{
    std::int16_t Shift = vb::ShiftState(event->modifiers());
    const std::int16_t pressed = vb::KeyCode(*event);
    std::int16_t KeyCode = pressed;
    if (event->type() == QEvent::KeyRelease) {
        // Auto-repeated releases are not raised, and the release still reaches the scroll bar.
        if (!event->isAutoRepeat())
            Q_EMIT KeyUp(KeyCode, Shift);
        return false;
    }
    const QPointer<Calendar> alive(this);
    Q_EMIT KeyDown(KeyCode, Shift);
    // A KeyDown handler may destroy the control; the event is then consumed without touching the
    // scroll bar.
    if (!alive)
        return true;
    std::int16_t KeyAscii = vb::KeyAscii(*event);
    if (KeyAscii != 0)
        Q_EMIT KeyPress(KeyAscii);
    if (!alive)
        return true;
    // A key the runtime gives no code passes on even though its KeyCode is still 0.
    if (pressed != 0 && KeyCode == 0)
        return true;
    // The scroll bar's inverted controls (which keep its wheel the right way
    // round) would turn the left and right arrows around.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // Right steps one month forward and Left one month back, whatever way the bar is drawn.
        HScroll1_->triggerAction(event->key() == Qt::Key_Right ? QAbstractSlider::SliderSingleStepAdd
                                                               : QAbstractSlider::SliderSingleStepSub);
        return true;
    }
    return false;
}
