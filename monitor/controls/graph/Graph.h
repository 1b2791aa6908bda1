#pragma once

#include "monitor/controls/graph/GraphData.h"
#include "monitor/controls/graph/GraphLine.h"
#include "platform/runtime/Array2D.h"
#include "platform/runtime/PropertyBag.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class GraphPicture;
class QLabel;

// The monitor's scrolling line graph. Up to Cursors series are drawn as
// polylines on two pages that sit side by side and slide left as samples
// arrive; each series keeps its points in a ring of 2 x Length slots, the
// first Length for page 0, the others for page 1.
//
// Failures are reported to the caller as exceptions: std::out_of_range for an
// index outside an array, std::overflow_error, std::domain_error for a
// division by zero, std::invalid_argument for a text that is not a number or
// a property value that is not allowed. Nothing done before the failure is
// undone.
class Graph final : public QWidget {
    Q_OBJECT
public:
    explicit Graph(QWidget *parent = nullptr);
    ~Graph() override;

    std::int32_t BackColor() const;
    void setBackColor(std::int32_t New_BackColor);
    // Erases the drawing of both pages; the ring stays as it is.
    void Clear();
    // Empties the ring and puts the pages back to their resting places.
    void ClearData();
    std::int32_t ForeColor() const;
    void setForeColor(std::int32_t New_ForeColor);
    bool Enabled() const;
    void setEnabled(bool New_Enabled);
    std::int16_t BorderStyle() const;
    void setBorderStyle(std::int16_t New_BorderStyle);
    // Redraws every series from the ring and recomputes the maxima.
    void Refresh();
    // Add or a drawing pass is running.
    bool drawing() const;
    QString Caption() const;
    void setCaption(const QString &New_Caption);
    // Appends one sample per series (NewC[0 .. Cursors - 1]); returns 1 when
    // the graph is not ready (nothing done), else 0.
    std::int32_t Add(const std::vector<std::int32_t> &NewC);
    // Replaces the contents by samples NewStart to NewEnd (at most Length + 1)
    // of the table (series, sample) and draws them on page 0; with
    // intAutoLimits 1 the top of the scale becomes their largest value.
    std::int32_t DrawGraphArray(const vb::Array2D<std::int32_t> &NewDrawArray, std::int32_t NewStart,
                                std::int32_t NewEnd, std::int16_t NewCursors, std::int16_t intAutoLimits);
    std::int32_t Length() const { return d.Length; }
    void setLength(std::int32_t New_Length);
    QString Max() const { return QString::number(d.Max); }
    void setMax(const QString &New_Max);
    std::int16_t Cursors() const;
    void setCursors(std::int16_t New_Cursors);
    QString Min() const { return QString::number(d.Min); }
    void setMin(const QString &New_Min);
    std::int32_t CursorColor(std::int16_t Index) const;
    void setCursorColor(std::int16_t Index, std::int32_t New_Color1);

    // The windowing runtime's handlers: a graph placed without stored
    // properties, loading and saving the stored properties.
    void InitProperties();
    void ReadProperties(const vb::PropertyBag &PropBag);
    void WriteProperties(vb::PropertyBag &PropBag) const;

    // Receives the graph's debug-log lines; the host passes them on to the
    // debug log while debug mode is on.
    void setDebugLog(std::function<void(const QString &)> log) { debugLog_ = std::move(log); }

    // The graph's state, for inspection.
    const GraphData &data() const { return d; }

Q_SIGNALS:
    void Click();
    void DblClick();
    // Button: 1 left, 2 right, 4 middle; Shift: 1 shift, 2 ctrl, 4 alt;
    // X and y in twips of the graph's area.
    void MouseDown(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void MouseMove(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void MouseUp(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    // Raised by Add when a series' maximum changed; one maximum per series.
    void MaxValueChange(const std::vector<std::int32_t> &MaxValue);
    // A stored property changed (the name under which it is stored).
    void PropertyChanged(const QString &PropertyName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private Q_SLOTS:
    void UserControl_Paint();

private:
    void UserControl_Resize();
    void layOutIfResized();
    void layout();
    // The one drawing pass of the series 0 to series - 1: from slot 0 up to
    // lastSlot of the ring whose newest slot is R, with each series' own pen,
    // starting at the point of slot 2 x Length - 1 of lines (page 1 at slot
    // Length - 1 of Points). With yieldPerLine it yields before every line.
    // With changed, it recomputes the maxima and sets *changed when one moved;
    // without, it leaves them at 0.
    void drawSeries(const PointTable &lines, std::int32_t series, std::int32_t R, std::int32_t lastSlot,
                    bool yieldPerLine, bool *changed);
    // Runs the redraw that was asked for while a pass ran, once, after it.
    void passEnded();
    std::int32_t rowOf(std::int32_t value) const;
    void setScaleText(int label, const QString &text);
    void setLimit(int label, const QString &text, std::int32_t &limit, const QString &property);
    double pixelsPerTwipX() const;
    double pixelsPerTwipY() const;
    void retirePen(HPEN pen);
    void freeRetiredPens();
    void debugLog(const QString &text) const;

    GraphPicture *Picture1 = nullptr;
    GraphPicture *Picture2[2] = {nullptr, nullptr};
    GraphPicture *Picture3[2] = {nullptr, nullptr};
    GraphLine Line1;
    GraphLine Line2[22];
    GraphLine Line3[21];
    QLabel *Label1 = nullptr;
    QLabel *Label2[2] = {nullptr, nullptr};
    QLabel *Label4 = nullptr;
    std::int32_t foreColor_ = 0xFF00;

    GraphData d;
    std::vector<HPEN> retiredPens_;
    std::function<void(const QString &)> debugLog_;
    QSize laidOutSize_;
    bool paintPending_ = false;
    int passDepth_ = 0;
    bool refreshPending_ = false;
    bool refreshQueued_ = false;
    bool clickAfterDouble_ = false;
};
