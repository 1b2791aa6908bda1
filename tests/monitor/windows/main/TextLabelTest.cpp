/*
 * Checks that TextLabel paints exactly the same pixels as a plain QLabel over a table of cases
 * covering text, size, alignment, point size, enabled state and word wrap. For each case, both
 * labels get identical settings, are rendered to images, and the images are compared.
 */
#include "monitor/windows/main/TextLabel.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage shown(QLabel &label)
{
    // Applies the style before grabbing, so both labels render with their final font and palette.
    label.ensurePolished();
    // Converts to one pixel format so the comparison depends only on the pixels.
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The quick paint of a one-line label must give exactly what the label's
// general paint gives, wherever it applies; elsewhere it steps aside.
TEST(TextLabelTest, PaintsAsAnyLabel)
{
    struct Case {
        QString text;
        QSize size;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        int pointSize = 0;
        bool enabled = true;
        bool wrap = false;
    };
    const Case cases[] = {
        {"5140.6 Kbps", {78, 15}},
        {"99999.9 Kbps", {60, 15}}, // wider than the label: clipped alike
        {"0", {72, 14}},
        {"Bytes Uploaded: ", {112, 15}},
        {"3646.8 Kb", {78, 16}, Qt::AlignLeft | Qt::AlignVCenter, 11},
        {"Ping Invalid Count:", {120, 13}, Qt::AlignLeft | Qt::AlignVCenter, 9},
        {"disabled 42", {78, 15}, Qt::AlignLeft | Qt::AlignVCenter, 0, false},
        {"right aligned", {120, 20}, Qt::AlignRight | Qt::AlignVCenter},
        {"<b>rich</b> text", {120, 20}},
        {"two\nlines", {120, 40}},
        {"a label that wraps at its width", {60, 40}, Qt::AlignLeft | Qt::AlignVCenter, 0, true, true},
        {"", {40, 15}},
    };
    for (const Case &c : cases) {
        QLabel plain(c.text);
        TextLabel quick(c.text);
        // Configures both labels the same way through the QLabel interface, so any difference can
        // only come from painting.
        for (QLabel *label : {&plain, static_cast<QLabel *>(&quick)}) {
            label->setAlignment(c.align);
            label->resize(c.size);
            label->setEnabled(c.enabled);
            label->setWordWrap(c.wrap);
            // A pointSize of 0 leaves the default font in place.
            if (c.pointSize > 0) {
                QFont font = label->font();
                font.setPointSize(c.pointSize);
                label->setFont(font);
            }
        }
        // Streams the case's text so a failure shows which case differed.
        EXPECT_TRUE(shown(plain) == shown(quick)) << c.text.toStdString();
    }
}
