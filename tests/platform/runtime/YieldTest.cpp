#include "platform/runtime/Runtime.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class CountingWidget final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

// Inside a CheapYields scope a yield delivers posted work but no repaint; the
// window repaints once after the scope, however many yields asked for it.
TEST(Yields, CheapYieldsRunPostedWorkAndRepaintOnceAfterwards)
{
    CountingWidget window;
    window.resize(50, 50);
    window.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    window.paints = 0;

    int delivered = 0;
    {
        vb::CheapYields scope;
        for (int i = 0; i < 20; ++i) {
            window.update();
            QMetaObject::invokeMethod(&window, [&delivered] { ++delivered; }, Qt::QueuedConnection);
            vb::DoEvents();
        }
        EXPECT_EQ(20, delivered);
        EXPECT_EQ(0, window.paints);
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(1, window.paints);

    // Outside a scope a yield repaints as before.
    window.update();
    vb::DoEvents();
    EXPECT_EQ(2, window.paints);
}
