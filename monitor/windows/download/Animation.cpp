/*
 * Plays a looping clip by stepping a frame index on a timer and repainting, and paintEvent draws
 * only the current frame, centred. SendMessage is the entry point for resource clips: it looks up
 * the id, and Open replaces any running clip, rewinds to the first frame and starts playing at
 * once when AutoPlay is set.
 */
#include "monitor/windows/download/Animation.h"

#include "monitor/windows/download/ClipResources.h"

#include <QPainter>

Animation::Animation(QWidget *parent) : QWidget(parent)
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (frames_.isEmpty())
            return;
        // The index wraps around, so the clip loops until Stop or Close. With 16 frames, frame 15
        // is followed by frame 0.
        frame_ = (frame_ + 1) % static_cast<int>(frames_.size());
        update();
    });
}

bool Animation::SendMessage(unsigned message, int resourceId)
{
    if (message != ACM_OPEN)
        return false;
    const ClipResource clip = FindClipResource(resourceId);
    if (clip.frames.isEmpty()) {
        Close();
        return false;
    }
    Open(clip.frames, clip.frameMilliseconds);
    return true;
}

void Animation::Open(const QList<QImage> &frames, int frameMilliseconds)
{
    Stop();
    frames_ = frames;
    frame_ = 0;
    // Intervals below 10 ms are raised to 10, so a zero or negative frame time cannot make the
    // timer spin.
    timer_.setInterval(qMax(10, frameMilliseconds));
    update();
    if (AutoPlay && !frames_.isEmpty())
        Play();
}

void Animation::Play()
{
    if (!frames_.isEmpty())
        timer_.start();
}

void Animation::Stop() { timer_.stop(); }

void Animation::Close()
{
    Stop();
    frames_.clear();
    frame_ = 0;
    update();
}

void Animation::paintEvent(QPaintEvent *)
{
    if (frames_.isEmpty())
        return;
    const QImage &image = frames_.at(frame_);
    QPainter painter(this);
    painter.drawImage((width() - image.width()) / 2, (height() - image.height()) / 2, image);
}
