#pragma once

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class Bargraph;
class Transparent;
namespace Module1 {
struct Globals;
}

// The floating bars: a small always-on-top window with three bar meters
// (0 download, 1 upload, 2 ping), each under its symbol. Its window region
// is cut down to the symbols and the lit segments, so that only those show
// on the desktop, and it is translucent by FloatingBarsOpacity. The user
// drags it by a symbol or a meter and sizes it by a meter's lower end; it
// keeps its place and height under "FloatingForm" in the settings key.
//
// The window is an emulated captioned window with a sizing frame: its widget
// is the outer rectangle, and the controls sit in a client area that starts
// the frame and caption sizes (GetSystemMetrics) in from the top left, where
// the regions the controls hand out expect it. Frame and caption are never
// inside the window region, so no frame is drawn at all.
//
// Like a form of the windowing runtime it loads on first use (any of Show,
// Bargraph1, Transparent1) and runs its load sequence once per load; Unload
// stores the height and hides it until the next use. It never reads the
// samples: its host sets the meters' Max and Value, and every Value set
// reshapes the window.
class frmFloating final : public QWidget {
    Q_OBJECT

public:
    // What the load takes over from the main window.
    struct MainFormState {
        double Left = 0; // twips
        std::array<std::int32_t, 3> Max{};
        std::array<std::int32_t, 3> Min{};
    };

    // The settings globals give the meter colours at load and PingTranslate
    // for the tooltips; mainForm is asked for the main window's state at
    // every load.
    frmFloating(const Module1::Globals &globals, std::function<MainFormState()> mainForm);
    ~frmFloating() override;

    // Loads the window when it is not loaded (runs the load sequence).
    void Load();
    // Loads when needed and shows the window (not modal).
    void Show();
    // Stores the height and hides the window; nothing when not loaded.
    void Unload();
    bool Loaded() const { return loaded_; }

    // The meters and the symbols, Index 0 to 2 (nullptr otherwise). Reaching
    // them loads the window, as using a form's control does.
    Bargraph *Bargraph1(int Index);
    Transparent *Transparent1(int Index);

    // A press that moves the window (left button) with the system's move,
    // then stores the position; DragSize sizes it by its bottom edge.
    void DragForm(QWidget *hWnd, std::int16_t intButton);
    void DragSize(QWidget *hWnd, std::int16_t intButton);
    // Rebuilds the window region from the symbols and the meters.
    // Kept though nothing calls it: it is part of the window's interface.
    void MakeClear();
    // A meter's value changed: reshape, tooltips, and a Max that follows a larger value.
    void Bargraph1_Change(std::int16_t Index);
    // "Download = 12 KBps", "Upload = ...", "Ping = 30 mSec".
    static QString MeterToolTip(int Index, std::int32_t Value, std::int16_t PingTranslate);

    // The window's mouse pointer (0 default, 7 the north-south sizing arrows).
    std::int16_t MousePointer() const { return mousePointer_; }
    void setMousePointer(std::int16_t New_MousePointer);

    // Event handlers.
    void Form_Load();
    void Form_Unload();
    void Form_MouseDown(std::int16_t &Button, std::int16_t &Shift, float &X, float &Y);
    void Bargraph1_MouseDown(int Index, std::int16_t &Button, std::int16_t &Shift, float &X, float &Y);
    void Bargraph1_MouseMove(int Index, std::int16_t &Button, std::int16_t &Shift, float &X, float &Y);
    void Transparent1_MouseDown(int Index, std::int16_t &Button, std::int16_t &Shift, float &X, float &Y);
    void Transparent1_MouseMove(int Index, std::int16_t &Button, std::int16_t &Shift, float &X, float &Y);

Q_SIGNALS:
    // The user closed the window (its close box or the system's close); it
    // is unloaded already. Unload called by code does not raise it.
    void Closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Drag { None, Move, Size };

    void designControls();
    bool makeClear();
    // A tooltip that shows a meter's old text (before) over one of owners
    // takes the text that widget has now.
    void followShownTip(const QString &before, std::initializer_list<const QWidget *> owners);
    // Sets every meter's value again, so that each lights and reshapes the window.
    void relight();
    void setMeterHeights();
    // Puts the client area inside the frame and caption, over the rest of the window.
    void placeClient();
    void startDrag(QWidget *hWnd, Drag kind);
    void endDrag();
    double heightTwips() const;
    double widthTwips() const;

    const Module1::Globals &globals_;
    std::function<MainFormState()> mainForm_;
    QWidget *client_ = nullptr;
    std::array<Transparent *, 3> symbols_{};
    std::array<Bargraph *, 3> meters_{};

    bool loaded_ = false;
    bool loading_ = false;
    bool hasRegion_ = false;
    // A reshape waits for the end of the caller's yields (a tick), so that a
    // tick that moves all three meters reshapes the window once.
    bool reshapeQueued_ = false;
    std::int16_t mousePointer_ = 0;
    float meterHeight_ = -1;
    bool relightQueued_ = false;

    // A drag this window runs itself where the system will not.
    Drag drag_ = Drag::None;
    QPoint dragOrigin_;
    QRect dragGeometry_;
    // A system move is under way: its end position is stored once the
    // window has come to rest.
    bool positionPending_ = false;
    QTimer settle_;
};
