#pragma once

#include <QColor>
#include <QGroupBox>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

// A captioned frame (the main window's XPFrame1) that looks exactly like a
// QGroupBox but paints its plain inside cheaply. The labels and meters in the
// frame change at every sampling tick, and each change repaints the frame
// beneath them; the style would work out its whole border and caption for
// each of those small repaints. The inside is one colour in the style's own
// drawing, so that colour is learnt once (per size, caption and style) and
// laid on directly; the style still draws the border and the caption.
class FrameBox final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

    // The colour the frame lays over an area of it (in its own coordinates)
    // when all of that area lies in its plain inside, as its paint lays it
    // over what is beneath the frame (fully transparent: nothing); empty
    // where the frame paints anything else there.
    std::optional<QColor> plainInsideOver(const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void learnInside();

    bool learnt_ = false;
    QString learntTitle_;
    // Empty when the style's inside is not one colour.
    QRect inside_;
    // The inside's colour, premultiplied, as the style lays it over the window.
    std::uint32_t insideColor_ = 0;
};
