#pragma once

#include "monitor/controls/bargraph/BarLabel.h"
#include "platform/gdi/Regions.h"
#include "platform/runtime/PropertyBag.h"
#include "platform/runtime/widgets/MouseRelay.h"
#include "platform/runtime/widgets/TwipsControl.h"

#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

// The segmented bar meter: a frame label (Label2) covering the control and a
// control array of bar labels (Label1), stacked in a column or side by side
// in a row. Setting Value lights Bars * Value / (Max - Min) bars and rebuilds
// the meter's window region (hRgn) of the lit bars, in the host window's
// coordinates. The meter owns that region; callers only read it.
//
// Positions and sizes are twips (15 to a pixel). The host creates the meter,
// calls UserControl_InitProperties (a new meter) or UserControl_ReadProperties
// (from its design data), then places it with Move.
class Bargraph final : public vb::TwipsControl {
    Q_OBJECT

public:
    explicit Bargraph(QWidget *parent = nullptr);
    ~Bargraph() override;

    HRGN hRgn() const { return region_; }

    std::int32_t BackColor() const;
    void setBackColor(std::int32_t New_BackColor);
    void BarAlignment();
    bool Enabled() const;
    // The frame's enabled state only; the meter itself stays enabled.
    void setEnabled(bool New_Enabled);
    std::int32_t BackStyle() const;
    void setBackStyle(std::int32_t New_BackStyle);
    std::int16_t BarSpacing() const { return barSpacing_; }
    void setBarSpacing(std::int16_t New_BarSpacing);
    std::int32_t BorderStyle() const;
    void setBorderStyle(std::int32_t New_BorderStyle);
    void Refresh();
    std::int32_t Alignment() const { return alignment_; }
    void setAlignment(std::int32_t New_Alignment);
    bool RightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool New_RightToLeft);
    QString ToolTipText() const;
    void setToolTipText(const QString &New_ToolTipText);
    std::int32_t Value() const { return value_; }
    void setValue(std::int32_t New_Value);
    std::int32_t Max() const { return maximum_; }
    void setMax(std::int32_t New_Max);
    std::int32_t Min() const { return minimum_; }
    void setMin(std::int32_t New_Min);
    std::int32_t ForeColor() const { return foreColor_; }
    void setForeColor(std::int32_t New_ForeColor);
    std::int32_t ForeStyle() const { return foreStyle_; }
    void setForeStyle(std::int32_t New_ForeStyle);
    std::int32_t ForeBorderStyle() const;
    void setForeBorderStyle(std::int32_t New_ForeBorderStyle);
    std::int16_t Bars() const { return bars_; }
    void setBars(std::int16_t New_Bars);

    // The windowing runtime's side: creation, design data, resizing.
    void UserControl_InitProperties();
    void UserControl_ReadProperties(const vb::PropertyBag &PropBag);
    void UserControl_WriteProperties(vb::PropertyBag &PropBag) const;
    void UserControl_Resize();

    // Width and height in the host, in twips; Left, Top, Width, Height and
    // Move come with vb::TwipsControl.
    using vb::TwipsControl::setHeight;
    using vb::TwipsControl::setWidth;

    // The constituent labels: the frame and bar Index (0 to Label1Count() - 1).
    BarLabel *Label2() const { return frame_; }
    BarLabel *Label1(int Index) const;
    int Label1Count() const { return static_cast<int>(labels_.size()); }

    // Where this meter's "Bar Align", "Bar Resize", ... go. The host installs a
    // writer that appends to the debug log when debug mode is on; none is
    // installed by default.
    void setDebugLog(std::function<void(const QString &)> writer) { debugLog_ = std::move(writer); }

Q_SIGNALS:
    void Click();
    void DblClick();
    void MouseDown(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void MouseMove(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void MouseUp(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void Change();
    void Resize();
    // A property was set; the host keeps its design data up to date with it.
    void PropertyChanged(const QString &PropertyName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool bordered() const;
    BarLabel *createBar();
    // Lets the meter repaint what a label's change touched (see BarLabel).
    void adopt(BarLabel *label);
    void labelChanged(const QRect &area);
    void destroyBars();
    void replaceRegion(HRGN region);
    void offsetIntoHost(HRGN region) const;
    // Raises the mouse event for a press, move, release or double click on
    // the frame, the surface (barIndex -1) or bar barIndex.
    void relayMouse(QMouseEvent *event, QWidget *source, int barIndex);
    void UserControl_Terminate();
    // Any new size, given or from the host's layout, runs UserControl_Resize.
    void resized() override;
    void debugLog(const QString &text) const;

    std::function<void(const QString &)> debugLog_;
    BarLabel *frame_ = nullptr;
    std::vector<BarLabel *> labels_;
    HRGN region_ = 0;

    std::int32_t value_ = 100;
    std::int32_t maximum_ = 100;
    std::int32_t minimum_ = 0;
    std::int16_t bars_ = 20;
    std::int16_t barSpacing_ = 0;
    std::int16_t alignment_ = 0;
    bool rightToLeft_ = false;
    std::int16_t foreStyle_ = 0;
    std::int32_t foreColor_ = 0xFF00;
    std::int32_t litColor_ = 0xFF00;
    std::int32_t unlitColor_ = static_cast<std::int32_t>(0x8000000Fu);

    // While a value is set, the bars' changes gather into one repaint.
    bool gatherChanges_ = false;
    QRect changedArea_;
    // The lit bars' area as last built, and the bars it was built from: a
    // value that lights the same bars in the same places reuses it.
    std::vector<QRect> litBars_;
    QRegion litArea_;
    vb::MouseRelay mouse_;
};
