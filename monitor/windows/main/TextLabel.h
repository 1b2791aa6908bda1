#pragma once

#include <QColor>
#include <QLabel>

#include <optional>

// A label of the main window. The tick rewrites about ten of them every
// period; a plain one-line text is painted straight from its shaped glyphs,
// without the line-breaking pass that a label's general paint goes through,
// and with the same pixels. Anything else (rich text, pictures, word wrap,
// frames, margins, other alignments) is painted as any label.
//
// A label lying on the plain inside of a frame (FrameBox) lays that inside on
// itself, so that a new text repaints the label alone and not the frame and
// the window beneath it: the window's background colour, then the colour the
// frame lays over it, as they paint them. Where anything else may lie beneath
// it, the label lets them paint as any label does.
class TextLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Beneath {
        QColor window; // opaque
        QColor frame;  // laid over it
    };
    bool plainLine() const;
    std::optional<Beneath> plainBeneath() const;
};
