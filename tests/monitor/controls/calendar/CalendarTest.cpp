/*
 * Exercises the Calendar control: a 42-cell month grid picked by a horizontal scroll bar whose
 * value is year × 12 + month, a caption that names the shown month or the selected day, weekday
 * captions, highlighting of the selected day, relayed mouse and key events, and stored properties.
 * The fixture fixes the default locale to United States English, shows a host, and builds each
 * calendar through makeCalendar. makeCalendar reads a design bag, places the calendar at 2055 x
 * 2355 twips and records every event name in order into events and every debug line into log.
 * Tests read the grid and captions back through the calendar's child labels and its scroll bar.
 */
#include "monitor/controls/calendar/Calendar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// ButtonFace and ButtonText are the plain cell colours; Blue back with White text marks the
// highlighted cell.
constexpr std::int32_t ButtonFace = static_cast<std::int32_t>(0x8000000Fu);
constexpr std::int32_t ButtonText = static_cast<std::int32_t>(0x80000012u);
constexpr std::int32_t Blue = 0xFF0000;
constexpr std::int32_t White = 0xFFFFFF;

// The time defaults to midnight, the only time of day at which a selection highlights a cell.
QDateTime at(int year, int month, int day, QTime time = QTime(0, 0)) { return {QDate(year, month, day), time}; }

// March 2005 is 2005 × 12 + 3 = 24063, and 24072 is December 2005 rather than January 2006.
int position(int year, int month) { return year * 12 + month; }

// Sends one mouse event to an element, position in pixels.
void send(QWidget *target, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // As in the meter tests: a release reports no held buttons and a move reports no changed
    // button.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      modifiers);
    QApplication::sendEvent(target, &event);
}

// Presses and releases a key on a widget.
void key(QWidget *target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    // The text rides on both the press and the release; only text makes a KeyPress with a
    // character code.
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void click(QWidget *target)
{
    send(target, QEvent::MouseButtonPress, QPointF(2, 2));
    send(target, QEvent::MouseButtonRelease, QPointF(2, 2));
}

// A calendar as the saved-data view hosts it (2055 x 2355 twips), in the
// United States English locale unless a test sets another, with its events
// written down in the order they came.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the calendar exists, so its first month and weekday captions are in English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        host = std::make_unique<QWidget>();
        calendar = makeCalendar();
        host->resize(300, 300);
        host->show();
    }
    void TearDown() override
    {
        host.reset();
        QLocale::setDefault(QLocale::system());
    }

    Calendar *makeCalendar(const vb::PropertyBag &design = {})
    {
        // The logger captures this; the calendar is a child of host, so it is destroyed in
        // TearDown before the fixture goes.
        auto *c = new Calendar(host.get(), [this](const QString &line) { log.push_back(line.toStdString()); });
        c->UserControl_ReadProperties(design);
        c->Move(0, 0, 2055, 2355);
        record(c);
        return c;
    }

    void record(Calendar *c)
    {
        // The inner lambda keeps only the pointer; string literals live for the whole program.
        auto note = [this](const char *name) { return [this, name] { events.push_back(name); }; };
        QObject::connect(c, &Calendar::Click, note("Click"));
        QObject::connect(c, &Calendar::DblClick, note("DblClick"));
        QObject::connect(c, &Calendar::DateClick, note("DateClick"));
        QObject::connect(c, &Calendar::Change, note("Change"));
        QObject::connect(c, &Calendar::MouseDown, note("MouseDown"));
        QObject::connect(c, &Calendar::MouseUp, note("MouseUp"));
        QObject::connect(c, &Calendar::PropertyChanged,
                         [this](const QString &name) { events.push_back("Property " + name.toStdString()); });
    }

    // scrollTo sets the value outright, while stepForward triggers the single-step action the way
    // an arrow click does.
    void scrollTo(int value) { calendar->HScroll1()->setValue(value); }
    void stepForward() { calendar->HScroll1()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }

    std::vector<int> highlighted() const
    {
        std::vector<int> cells;
        // Any cell in neither the highlighted nor the plain colour pair fails the test, so stray
        // colours are caught too.
        for (int k = 0; k < 42; ++k) {
            const CalendarLabel *cell = calendar->DayOf(k);
            if (cell->BackColor() == Blue && cell->ForeColor() == White)
                cells.push_back(k);
            else
                EXPECT_TRUE(cell->BackColor() == ButtonFace && cell->ForeColor() == ButtonText) << "cell " << k;
        }
        return cells;
    }

    QStringList weekdayCaptions() const
    {
        QStringList captions;
        for (int i = 0; i < 7; ++i)
            captions << calendar->DayOfWeek(i)->Caption();
        return captions;
    }

    std::unique_ptr<QWidget> host;
    Calendar *calendar = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> log;
};

struct MonthCase {
    const char *name;
    int position;
    const char *caption;
    int firstCell; // the cell that shows the 1st
    int days;
};

// The scroll position picks the month; the 1st sits under its weekday
// (Sunday first) and the cells after the month's last day stay empty.
TEST_F(CalendarTest, ScrollPositionsShowTheirMonthsGrids)
{
    // firstCell is the weekday of the 1st, counted from Sunday as 0: 1 March 2005 fell on a
    // Tuesday, so cell 2. 22900 is April 1908 and 32400 is December 2699, the scroll bar's ends.
    const MonthCase cases[] = {
        {"March 2005", position(2005, 3), "March 2005", 2, 31},
        {"February 2004 (leap year)", position(2004, 2), "February 2004", 0, 29},
        {"February 2005", position(2005, 2), "February 2005", 2, 28},
        {"24061", 24061, "January 2005", 6, 31},
        {"24072", 24072, "December 2005", 4, 31},
        {"24073", 24073, "January 2006", 0, 31},
        {"first position", 22900, "April 1908", 3, 30},
        {"last position", 32400, "December 2699", 5, 31},
    };
    // A June 2010 selection lies in none of the listed months, so no case may highlight a cell.
    calendar->setSelectDate(at(2010, 6, 15));
    for (const MonthCase &c : cases) {
        SCOPED_TRACE(c.name);
        scrollTo(c.position);
        EXPECT_EQ(calendar->theMonth()->Caption(), c.caption);
        for (int k = 0; k < 42; ++k) {
            const bool shown = k >= c.firstCell && k < c.firstCell + c.days;
            EXPECT_EQ(calendar->DayOf(k)->Caption(), shown ? QString::number(k - c.firstCell + 1) : QString())
                << "cell " << k;
        }
        EXPECT_TRUE(highlighted().empty());
    }
    EXPECT_EQ(calendar->HScroll1()->minimum(), 22900);
    EXPECT_EQ(calendar->HScroll1()->maximum(), 32400);
}

TEST_F(CalendarTest, ClickingADaySelectsItHighlightsItAndNamesItInTheCaption)
{
    struct Case {
        QLocale locale;
        const char *selectedCaption;
        const char *monthCaption;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "March 05, 2005", "March 2005"},
        {QLocale(QLocale::German, QLocale::Germany), "März 05, 2005", "März 2005"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "3月 05, 2005", "3月 2005"},
        // A month named with a day takes the form that goes with a day.
        {QLocale(QLocale::Russian, QLocale::Russia), "марта 05, 2005", "март 2005"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        calendar->setSelectDate(at(2005, 3, 20));
        // The 20th of March 2005 sits at cell 2 + 19 = 21.
        EXPECT_EQ(highlighted(), std::vector<int>{21});
        events.clear();

        // Cell 6 is day 6 − 2 + 1 = 5. A selecting click sends Change between MouseUp and Click.
        click(calendar->DayOf(6));
        EXPECT_EQ(calendar->SelectDate(), at(2005, 3, 5));
        EXPECT_EQ(highlighted(), std::vector<int>{6});
        // With a day named, the caption reads month, two-digit day, then year.
        EXPECT_EQ(calendar->theMonth()->Caption(), QString::fromUtf8(c.selectedCaption));
        EXPECT_EQ(events, (std::vector<std::string>{"MouseDown", "MouseUp", "Change", "Click", "DateClick"}));

        calendar->setSelectDate(at(2005, 4, 1));
        scrollTo(position(2005, 3));
        EXPECT_EQ(calendar->theMonth()->Caption(), QString::fromUtf8(c.monthCaption));
    }
}

TEST_F(CalendarTest, AnEmptyCellOnlyRaisesClickAndDateClick)
{
    calendar->setSelectDate(at(2005, 3, 20));
    events.clear();
    // Cells 0 and 40 fall before the 1st and after the 31st (cells 2..32), so they raise no Change
    // and keep the selection.
    click(calendar->DayOf(0));
    click(calendar->DayOf(40));
    EXPECT_EQ(calendar->SelectDate(), at(2005, 3, 20));
    EXPECT_EQ(highlighted(), std::vector<int>{21});
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown", "MouseUp", "Click", "DateClick", "MouseDown", "MouseUp",
                                                "Click", "DateClick"}));
}

TEST_F(CalendarTest, TheDisplayedDayIsLoweredWhereTheMonthIsShorterButTheCaptionKeepsTheSelectedDay)
{
    calendar->setSelectDate(at(2005, 1, 31));
    EXPECT_EQ(calendar->theMonth()->Caption(), "January 31, 2005");
    // Scrolling from 31 January lowers the displayed day to February's 28.
    stepForward();
    EXPECT_EQ(calendar->theMonth()->Caption(), "February 2005");
    EXPECT_EQ(calendar->DisplayedDate(), QDate(2005, 2, 28));
    stepForward();
    // The lowered day carries on: March shows the 28th, not the 31st.
    EXPECT_EQ(calendar->DisplayedDate(), QDate(2005, 3, 28));
    scrollTo(position(2005, 1));
    EXPECT_EQ(calendar->DisplayedDate(), QDate(2005, 1, 28));
    EXPECT_EQ(calendar->theMonth()->Caption(), "January 31, 2005");
    // Back in January the selected 31st is highlighted at cell 6 + 30 = 36 and named in the
    // caption, although the displayed day stays 28.
    EXPECT_EQ(highlighted(), std::vector<int>{36});

    // The caller's day variable is lowered too; a month that does not exist changes nothing.
    int month = 2, day = 31, year = 2004;
    // Displaydates takes its arguments by reference and writes the lowered day back: 31 February
    // 2004 becomes 29.
    calendar->Displaydates(month, day, year);
    EXPECT_EQ(day, 29);
    EXPECT_EQ(calendar->theMonth()->Caption(), "February 2004");
    month = 13;
    day = 1;
    calendar->Displaydates(month, day, year);
    month = 0;
    calendar->Displaydates(month, day, year);
    EXPECT_EQ(calendar->DisplayedDate(), QDate(2004, 2, 29));
}

TEST_F(CalendarTest, OnlyAMidnightSelectionHighlightsACell)
{
    // Half past twelve is not midnight: the caption names the day but no cell lights, and
    // SelectDate keeps the time.
    calendar->setSelectDate(at(2005, 3, 5, QTime(12, 30)));
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(calendar->theMonth()->Caption(), "March 05, 2005");
    EXPECT_EQ(calendar->SelectDate(), at(2005, 3, 5, QTime(12, 30)));
    calendar->setSelectDate(at(2005, 3, 5));
    EXPECT_EQ(highlighted(), std::vector<int>{6});
}

TEST_F(CalendarTest, SettingSelectDateMovesTheScrollBarSoTheNextStepIsTheFollowingMonth)
{
    events.clear();
    // Setting a date emits Change before reporting the SelectDate property.
    calendar->setSelectDate(at(2003, 7, 10));
    EXPECT_EQ(calendar->HScroll1()->value(), position(2003, 7));
    EXPECT_EQ(events, (std::vector<std::string>{"Change", "Property SelectDate"}));
    stepForward();
    EXPECT_EQ(calendar->theMonth()->Caption(), "August 2003");
    // 1 August 2003 fell on a Friday, so it is in cell 5.
    EXPECT_EQ(calendar->DayOf(5)->Caption(), "1");

    // Clicking the caption goes back to the selected month.
    events.clear();
    click(calendar->theMonth());
    EXPECT_EQ(calendar->HScroll1()->value(), position(2003, 7));
    EXPECT_EQ(calendar->theMonth()->Caption(), "July 10, 2003");
    // Clicking the caption reselects no date: it raises Change and Click but no DateClick.
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown", "MouseUp", "Change", "Click"}));
}

TEST_F(CalendarTest, ADateOutsideTheScrollRangeStaysShownAndTheBarStopsAtItsEnd)
{
    // InitProperties sets 30 December 1899, a month before the scroll bar's minimum.
    calendar->UserControl_InitProperties();
    EXPECT_EQ(calendar->SelectDate(), at(1899, 12, 30));
    click(calendar->theMonth());
    EXPECT_EQ(calendar->theMonth()->Caption(), "December 30, 1899");
    // The bar stops at its minimum of 22900 while the grid keeps December 1899 with the 30th
    // highlighted.
    EXPECT_EQ(calendar->HScroll1()->value(), 22900);
    EXPECT_EQ(highlighted(), std::vector<int>{34});

    calendar->setSelectDate(at(2800, 5, 1));
    EXPECT_EQ(calendar->theMonth()->Caption(), "May 01, 2800");
    EXPECT_EQ(calendar->HScroll1()->value(), 32400);

    // A date-time that is no date leaves everything as it was.
    calendar->setSelectDate(QDateTime());
    EXPECT_EQ(calendar->SelectDate(), at(2800, 5, 1));
}

TEST_F(CalendarTest, WeekdayCaptionsShrinkBelow2355Twips)
{
    const QStringList one = {"S", "M", "T", "W", "T", "F", "S"};
    const QStringList full = {"Sun", "Mon", "Tue", "W", "Th", "F", "Sat"};
    const struct {
        float width;
        QStringList captions;
    } cases[] = {{2354, one}, {2355, full}, {2970, full}, {1500, one}};
    for (const auto &c : cases) {
        calendar->setWidth(c.width);
        EXPECT_EQ(weekdayCaptions(), c.captions) << c.width;
    }
}

TEST_F(CalendarTest, ResizeLaysTheGridOutInTheFrame)
{
    // 2055 x 2355: frame 2040 x 1785 from (15, 570); pitches 1980 / 7 and 1665 / 7.
    EXPECT_EQ(calendar->Shape1(), QRectF(15, 570, 2040, 1785));
    EXPECT_EQ(calendar->Line1(), QLineF(0, 285, 2055, 285));
    EXPECT_FLOAT_EQ(calendar->theMonth()->Width(), 2055);
    EXPECT_EQ(calendar->HScroll1()->geometry(), QRect(0, 20, 137, 17));
    // Cells are numbered row × 7 + column, so index 41 is the last row's last column.
    const CalendarLabel *cell = calendar->DayOf(7 * 5 + 6);
    EXPECT_NEAR(cell->Left(), 60 + 6 * 1980.0 / 7, 0.01);
    EXPECT_NEAR(cell->Top(), 570 + 60 + 6 * 1665.0 / 7, 0.01);
    EXPECT_NEAR(cell->Width(), 2040.0 / 7 - 45, 0.01);
    EXPECT_NEAR(cell->Height(), 1785.0 / 7 - 45, 0.01);
    const CalendarLabel *caption = calendar->DayOfWeek(6);
    EXPECT_FLOAT_EQ(caption->Left(), cell->Left());
    EXPECT_FLOAT_EQ(caption->Top(), 630);

    // Too small for a grid: nothing gets a negative size.
    calendar->Move(0, 0, 100, 300);
    // Sizes that would go negative are held at zero in both twips and pixels.
    EXPECT_EQ(calendar->DayOf(0)->Width(), 0);
    EXPECT_EQ(calendar->DayOf(0)->geometry().height(), 0);
}

TEST_F(CalendarTest, MouseEventsArriveInTheControlsCoordinates)
{
    struct Recorded {
        std::int16_t button = 0, shift = 0;
        float x = 0, y = 0;
    } down;
    QObject::connect(calendar, &Calendar::MouseDown,
                     [&](std::int16_t &Button, std::int16_t &Shift, float &X, float &y) {
                         down = {Button, Shift, X, y};
                     });
    struct Case {
        QWidget *target;
        float left, top;
    };
    const Case cases[] = {
        {calendar->DayOf(10), calendar->DayOf(10)->Left(), calendar->DayOf(10)->Top()},
        {calendar->DayOfWeek(2), calendar->DayOfWeek(2)->Left(), 630},
        {calendar->theMonth(), 30, 60},
        {calendar, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target->objectName().toStdString());
        // Pixel (2, 3) is (30, 45) twips, added to each element's own place in the calendar. The
        // calendar itself sits at (0, 0).
        send(c.target, QEvent::MouseButtonPress, QPointF(2, 3), Qt::RightButton, Qt::ShiftModifier);
        EXPECT_EQ(down.button, 2);
        EXPECT_EQ(down.shift, 1);
        EXPECT_FLOAT_EQ(down.x, c.left + 30);
        EXPECT_FLOAT_EQ(down.y, c.top + 45);
        send(c.target, QEvent::MouseButtonRelease, QPointF(2, 3), Qt::RightButton);
    }
    events.clear();
    click(calendar->DayOfWeek(3));
    click(calendar);
    // A weekday caption or the bare control raises only MouseDown, MouseUp and Click, with no
    // Change or DateClick.
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown", "MouseUp", "Click", "MouseDown", "MouseUp", "Click"}));
}

TEST_F(CalendarTest, ADoubleClickOnADaySelectsItOnce)
{
    calendar->setSelectDate(at(2005, 3, 20));
    events.clear();
    QWidget *cell = calendar->DayOf(10);
    // Cell 10 is day 10 − 2 + 1 = 9 in March 2005.
    send(cell, QEvent::MouseButtonPress, QPointF(2, 2));
    send(cell, QEvent::MouseButtonRelease, QPointF(2, 2));
    send(cell, QEvent::MouseButtonDblClick, QPointF(2, 2));
    send(cell, QEvent::MouseButtonRelease, QPointF(2, 2));
    EXPECT_EQ(calendar->SelectDate(), at(2005, 3, 9));
    // The double-click press sends DblClick without a second MouseDown, Change or DateClick, so
    // the day is selected once.
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown", "MouseUp", "Change", "Click", "DateClick", "DblClick",
                                                "MouseUp"}));
}

TEST_F(CalendarTest, KeysOnTheScrollBarAreTheControlsAndAHostMayKeepOneFromIt)
{
    calendar->setSelectDate(at(2005, 3, 20));
    std::vector<int> downs, ups, presses;
    bool swallow = false;
    // KeyCode and Shift are packed as KeyCode × 10 + Shift: Key_A with Shift is recorded as 651,
    // code 65 with Shift 1.
    QObject::connect(calendar, &Calendar::KeyDown, [&](std::int16_t &KeyCode, std::int16_t &Shift) {
        downs.push_back(KeyCode * 10 + Shift);
        if (swallow)
            KeyCode = 0;
    });
    QObject::connect(calendar, &Calendar::KeyUp,
                     [&](std::int16_t &KeyCode, std::int16_t &Shift) { ups.push_back(KeyCode * 10 + Shift); });
    QObject::connect(calendar, &Calendar::KeyPress, [&](std::int16_t &KeyAscii) { presses.push_back(KeyAscii); });

    QWidget *bar = calendar->HScroll1();
    key(bar, Qt::Key_Right);
    EXPECT_EQ(calendar->theMonth()->Caption(), "April 2005");
    key(bar, Qt::Key_A, Qt::ShiftModifier, "A");
    key(bar, Qt::Key_Left);
    key(bar, Qt::Key_PageDown);
    // Right steps one month forward, Left one back, and PageDown twelve, so March 2005 becomes
    // March 2006.
    EXPECT_EQ(calendar->theMonth()->Caption(), "March 2006");
    key(bar, Qt::Key_Up);
    EXPECT_EQ(calendar->theMonth()->Caption(), "February 2006");
    swallow = true;
    key(bar, Qt::Key_Right);
    EXPECT_EQ(calendar->theMonth()->Caption(), "February 2006");
    // The swallowed key is still reported to KeyDown and KeyUp; only its step is lost.
    EXPECT_EQ(downs, (std::vector<int>{390, 651, 370, 340, 380, 390}));
    EXPECT_EQ(ups, (std::vector<int>{390, 651, 370, 340, 380, 390}));
    EXPECT_EQ(presses, (std::vector<int>{'A'}));
}

TEST_F(CalendarTest, StoredPropertiesRoundTripAndDefaultsAreNotWritten)
{
    // A disabled host leaves the control's own state as it was.
    host->setEnabled(false);
    vb::PropertyBag fresh;
    calendar->UserControl_WriteProperties(fresh);
    // A fresh calendar writes only SelectDate; disabling the host leaves the calendar's own
    // Enabled flag, so it is not written.
    EXPECT_EQ(fresh.values().keys(), QStringList{"SelectDate"});
    host->setEnabled(true);

    QFont font(QStringLiteral("Courier"));
    font.setPointSize(17);
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    events.clear();
    calendar->setEnabled(false);
    calendar->setFont(font);
    calendar->setMouseIcon(icon);
    calendar->setMousePointer(99);
    calendar->setToolTipText("Start date");
    calendar->setSelectDate(at(2001, 1, 1));
    EXPECT_EQ(events, (std::vector<std::string>{"Property Enabled", "Property Font", "Property MouseIcon",
                                                "Property MousePointer", "Property ToolTipText", "Change",
                                                "Property SelectDate"}));
    EXPECT_TRUE(calendar->toolTip().isEmpty());
    EXPECT_EQ(calendar->DayOf(0)->font(), font);
    EXPECT_NE(calendar->DayOf(1)->font(), font);
    // The cursor is built from the MouseIcon pixmap.
    EXPECT_EQ(calendar->cursor().pixmap().size(), icon.size());

    vb::PropertyBag saved;
    calendar->UserControl_WriteProperties(saved);
    EXPECT_EQ(saved.values().keys(),
              (QStringList{"Enabled", "Font", "MouseIcon", "MousePointer", "SelectDate", "ToolTipText"}));
    EXPECT_EQ(saved.ReadProperty("SelectDate").toDateTime(), at(2001, 1, 1));

    log.clear();
    Calendar *loaded = makeCalendar(saved);
    // A loaded calendar logs Init, then Properties, then Resize, the order of construction,
    // ReadProperties and Move.
    EXPECT_EQ(log, (std::vector<std::string>{"Calendar Init", "Calendar Properties", "Calendar Resize"}));
    EXPECT_FALSE(loaded->Enabled());
    EXPECT_EQ(loaded->Font(), font);
    EXPECT_EQ(loaded->MousePointer(), 99);
    EXPECT_EQ(loaded->MouseIcon().size(), icon.size());
    EXPECT_EQ(loaded->ToolTipText(), "Start date");

    // The saved date is not read back: a loaded calendar starts on today.
    const QDate before = QDate::currentDate();
    Calendar *another = makeCalendar(saved);
    const QDate after = QDate::currentDate();
    const QDate today = another->SelectDate().date();
    EXPECT_TRUE(today == before || today == after);
    EXPECT_EQ(another->SelectDate().time(), QTime(0, 0));
    // The scroll bar follows today's month, and the caption names today in the default locale's
    // month name.
    EXPECT_EQ(another->HScroll1()->value(), position(today.year(), today.month()));
    EXPECT_EQ(another->theMonth()->Caption(), QLocale().monthName(today.month()) + ' ' +
                                                  QString::number(today.day()).rightJustified(2, '0') + ", " +
                                                  QString::number(today.year()));
    // Values of the wrong type fall back: the font to the host's, the icon to none, and
    // MousePointer is held at 32767.
    vb::PropertyBag unreadable{{"Font", "not a font"}, {"MouseIcon", 12}, {"MousePointer", 1e9}};
    Calendar *odd = makeCalendar(unreadable);
    EXPECT_EQ(odd->Font(), host->font());
    EXPECT_TRUE(odd->MouseIcon().isNull());
    EXPECT_EQ(odd->MousePointer(), 32767);
}

} // namespace
