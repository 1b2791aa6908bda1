#pragma once

#include "monitor/controls/calendar/CalendarLabel.h"
#include "platform/runtime/PropertyBag.h"
#include "platform/runtime/widgets/MouseRelay.h"
#include "platform/runtime/widgets/TwipsControl.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QLineF>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QTime>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QScrollBar;

// A month calendar: the month's caption (theMonth), a scroll bar that steps
// through the months (HScroll1, position = year x 12 + month, April 1908 to
// December 2699), a row of weekday captions (DayOfWeek, Sunday first) and a
// grid of 6 x 7 day cells (DayOf, cell = 7 x row + column). Clicking a day
// selects it (SelectDate), highlights it and raises DateClick.
//
// Positions and sizes are twips (15 to a pixel). The control is created
// showing today's month with today selected; the host then calls
// UserControl_InitProperties (a new control) or UserControl_ReadProperties
// (from its design data) and places it with Move.
class Calendar final : public vb::TwipsControl {
    Q_OBJECT

public:
    // debugLog receives the control's debug-log lines ("Calendar Init", ...);
    // the host passes one that writes them while debug mode is on.
    explicit Calendar(QWidget *parent = nullptr, std::function<void(const QString &)> debugLog = {});

    // Shows month MonthOf of year YearOf with the displayed date's day
    // DayOf. A day that the month does not have is lowered (31 to 30, 30 to
    // 29, any other to 28) until it exists, in the caller's variable too. A
    // month outside 1 to 12 or a year outside 100 to 9999 changes nothing.
    void Displaydates(int &MonthOf, int &DayOf, int &YearOf);

    // The control's own enabled state (a disabled host does not change it).
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void setEnabled(bool New_Enabled);
    // The font of day cell 0; the other cells keep their own.
    QFont Font() const;
    void setFont(const QFont &New_Font);
    // The picture of the custom mouse pointer (MousePointer 99).
    QPixmap MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const QPixmap &New_MouseIcon);
    // The runtime's pointer numbers: 0 the default, 1 arrow, 2 cross, 3 text
    // beam, 5 and 15 move, 6 to 9 sizing, 10 up arrow, 11 hourglass,
    // 12 no-drop, 13 arrow and hourglass, 14 arrow and question mark, 99 the
    // MouseIcon picture. Other numbers show the default pointer.
    std::int16_t MousePointer() const { return mousePointer_; }
    void setMousePointer(std::int16_t New_MousePointer);
    // Stored and saved only; no part of the control shows it.
    QString ToolTipText() const { return toolTipText_; }
    void setToolTipText(const QString &New_ToolTipText);
    // The selected date (with its time of day: only a date at midnight
    // highlights a cell). Setting it shows its month; an invalid date-time
    // is ignored. For a date outside the scroll range the scroll bar stops
    // at its nearest end and the date's month stays shown.
    QDateTime SelectDate() const;
    void setSelectDate(const QDateTime &New_SelectDate);

    // The date whose month the grid shows.
    QDate DisplayedDate() const { return displayed_; }

    // The windowing runtime's side: creation, design data, resizing.
    void UserControl_InitProperties();
    void UserControl_ReadProperties(const vb::PropertyBag &PropBag);
    void UserControl_WriteProperties(vb::PropertyBag &PropBag) const;
    void UserControl_Resize();

    // Width and height in the host, in twips; Left, Top, Width, Height and
    // Move come with vb::TwipsControl.
    using vb::TwipsControl::setHeight;
    using vb::TwipsControl::setWidth;

    // The constituent elements. Shape1 (the frame around the grid) and Line1
    // (the line under the caption) are drawn on the control, in twips.
    CalendarLabel *theMonth() const { return theMonth_; }
    QScrollBar *HScroll1() const { return HScroll1_; }
    CalendarLabel *DayOfWeek(int Index) const;
    CalendarLabel *DayOf(int Index) const;
    QRectF Shape1() const { return shape1_; }
    QLineF Line1() const { return line1_; }

Q_SIGNALS:
    void Change();
    void DblClick();
    void Click();
    void KeyDown(std::int16_t &KeyCode, std::int16_t &Shift);
    void KeyPress(std::int16_t &KeyAscii);
    void KeyUp(std::int16_t &KeyCode, std::int16_t &Shift);
    // Button: 1 left, 2 right, 4 middle; Shift: 1 shift, 2 ctrl, 4 alt;
    // X and y in twips of the control.
    void MouseDown(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void MouseMove(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void MouseUp(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    // After every click on a day cell, an empty one too.
    void DateClick();
    // A property was set; the host keeps its design data up to date with it.
    void PropertyChanged(const QString &PropertyName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void UserControl_Initialize();
    void DayOf_Click(int Index);
    void HScroll1_Change();
    void theMonth_Click();
    // The element's click: a day cell, the caption, or any other part.
    void elementClick(QWidget *source);

    void layOut();
    // The elements follow any new size (UserControl_Resize).
    void resized() override;
    bool moveScroll(int position);
    void applyPointer();
    QFont ambientFont() const;
    void relayMouse(QMouseEvent *event, QWidget *source, const CalendarLabel *element);
    bool relayKey(QKeyEvent *event);
    void debugLog(const QString &text) const;

    CalendarLabel *theMonth_ = nullptr;
    QScrollBar *HScroll1_ = nullptr;
    std::array<CalendarLabel *, 7> dayOfWeek_{};
    std::array<CalendarLabel *, 42> dayOf_{};
    QRectF shape1_;
    QLineF line1_;

    QDate displayed_;
    // The selected date and time, kept apart so that no time zone rule
    // (a midnight that a clock change skips) can move it.
    QDate selectedDate_;
    QTime selectedTime_;
    QString toolTipText_;
    QPixmap mouseIcon_;
    std::int16_t mousePointer_ = 0;

    vb::MouseRelay mouse_;
    std::function<void(const QString &)> debugLog_;
};
