#include "tests/monitor/windows/main/MainWindowFixture.h"

#include "monitor/windows/main/FrameBox.h"
#include "monitor/windows/main/TextLabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Repaint = MainWindowFixture;

// What the window shows: its backing store as the repaints asked for so far
// have left it.
QImage shown(QWidget &window)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window shows once painted whole at once, with every label see-through
// again, so that the frames and the window paint beneath the labels as they
// would beneath any label.
QImage paintedWhole(QWidget &window)
{
    for (TextLabel *label : window.findChildren<TextLabel *>())
        label->setAttribute(Qt::WA_OpaquePaintEvent, false);
    window.repaint();
    return shown(window);
}

// Where two pictures of the window differ first, for the failure message.
std::string firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "first at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       QString::number(a.pixel(x, y), 16).toStdString() + " where the whole paint gives " +
                       QString::number(b.pixel(x, y), 16).toStdString();
    return "none";
}

// Counts the paint events of every widget it watches.
class PaintCounter final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
    QMap<QObject *, int> paints;
};

} // namespace

// The labels the ticks change repaint on their own, over what they lay
// beneath themselves; the window must look exactly as it does when it is
// painted whole, frames and window beneath every label.
TEST_F(Repaint, TheLabelsRepaintedAloneShowWhatTheWholeWindowShows)
{
    store("EnablePing", "True");
    load();
    form->show();
    shown(*form);
    DWORD in = 1000;
    DWORD out = 5000;
    for (int i = 0; i < 8; ++i) {
        in += DWORD(300000 + (i % 3) * 1234567);
        out += DWORD(100000 + (i % 4) * 77777);
        tickAt(100000 + 2000 * std::uint32_t(i), in, out);
        shown(*form);
    }
    const QList<TextLabel *> labels = form->findChildren<TextLabel *>();
    const auto opaque = std::count_if(labels.begin(), labels.end(),
                                      [](const TextLabel *l) { return l->testAttribute(Qt::WA_OpaquePaintEvent); });
    EXPECT_GE(opaque, 20) << "the labels lay what is beneath them on themselves";
    const QImage afterTicks = shown(*form);
    ASSERT_EQ(form->size(), afterTicks.size());
    const QImage whole = paintedWhole(*form);
    EXPECT_TRUE(afterTicks == whole) << firstDifference(afterTicks, whole);
}

// A label's new text repaints the label and nothing beneath it; the same text
// again repaints nothing.
TEST_F(Repaint, ANewTextRepaintsOnlyItsLabel)
{
    load();
    form->show();
    shown(*form);
    QLabel *value = child<QLabel>("lblCurrentDnldValue");
    auto *frame = qobject_cast<QGroupBox *>(value->parentWidget());
    ASSERT_TRUE(frame);
    value->setText("1.5 Kbps"); // the first text after the window was shown
    shown(*form);
    PaintCounter counter;
    for (QObject *watched : {static_cast<QObject *>(value), static_cast<QObject *>(frame),
                             static_cast<QObject *>(frame->parentWidget()), static_cast<QObject *>(form.get())})
        watched->installEventFilter(&counter);
    value->setText("12345.6 Kbps");
    shown(*form);
    EXPECT_EQ(1, counter.paints.value(value));
    EXPECT_EQ(0, counter.paints.value(frame));
    EXPECT_EQ(0, counter.paints.value(frame->parentWidget()));
    EXPECT_EQ(0, counter.paints.value(form.get()));
    value->setText("12345.6 Kbps");
    shown(*form);
    EXPECT_EQ(1, counter.paints.value(value));
}

// A label that laid what is beneath it on itself and then can no longer (a
// sibling comes to lie beneath it, or a style sheet may paint anything there)
// has its area painted again from the frame up: the window looks as it does
// when painted whole.
TEST_F(Repaint, ALabelThatStopsLayingItsBackgroundIsPaintedOverTheFrame)
{
    struct Case {
        const char *change;
        std::function<void(QLabel *value, QLabel *caption)> apply;
    };
    const Case cases[] = {
        {"a sibling beneath it", [](QLabel *value, QLabel *caption) { caption->move(caption->x() + 8, value->y()); }},
        {"a style sheet", [](QLabel *value, QLabel *) { value->setStyleSheet("color: rgb(0, 0, 255)"); }},
    };
    for (const Case &c : cases) {
        load();
        form->show();
        shown(*form);
        tickAt(100000, 1000, 1000);
        tickAt(102000, 1000 + 300000, 1000 + 100000);
        shown(*form);
        auto *value = child<TextLabel>("lblCurrentDnldValue");
        ASSERT_TRUE(value->testAttribute(Qt::WA_OpaquePaintEvent)) << c.change;
        // The "Current:" caption, created before the value and so beneath it.
        QLabel *caption = nullptr;
        for (QLabel *l : value->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (l->text() == "Current:")
                caption = l;
        ASSERT_TRUE(caption);
        c.apply(value, caption);
        const QImage after = shown(*form);
        const QImage whole = paintedWhole(*form);
        EXPECT_TRUE(after == whole) << c.change << ": " << firstDifference(after, whole);
    }
}
