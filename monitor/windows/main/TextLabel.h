#pragma once

#include <QLabel>

// A label of the main window. The tick rewrites about ten of them every
// period; a plain one-line text is painted straight from its shaped glyphs,
// without the line-breaking pass that a label's general paint goes through,
// and with the same pixels. Anything else (rich text, pictures, word wrap,
// frames, margins, other alignments) is painted as any label.
class TextLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool plainLine() const;
};
