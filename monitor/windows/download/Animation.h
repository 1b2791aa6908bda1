#pragma once

#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>

// The animation control: plays a silent clip (a list of frames) in a loop,
// centred in the control. With AutoPlay set, opening a clip starts it.
class Animation final : public QWidget {
    Q_OBJECT
public:
    // The window message that opens a clip of a module's resources.
    static constexpr unsigned ACM_OPEN = 0x464;

    explicit Animation(QWidget *parent = nullptr);

    bool AutoPlay = false;

    // The open-clip message: opens the clip stored under resourceId in the
    // program's own resources (ClipResources.h). False when there is none.
    bool SendMessage(unsigned message, int resourceId);
    void Open(const QList<QImage> &frames, int frameMilliseconds);
    void Play();
    void Stop();
    void Close();

    bool Playing() const { return timer_.isActive(); }
    int FrameCount() const { return static_cast<int>(frames_.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QImage> frames_;
    QTimer timer_;
    int frame_ = 0;
};
