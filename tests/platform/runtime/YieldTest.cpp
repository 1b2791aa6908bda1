#include "platform/runtime/Runtime.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CountingWidget final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Shows the window and lets its first paints pass, then counts from zero.
void showSettled(CountingWidget &window)
{
    window.resize(50, 50);
    window.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    window.paints = 0;
}

} // namespace

// Inside a CheapYields scope a yield delivers posted work but no repaint; the
// window repaints once after the scope, however many yields asked for it.
TEST(Yields, CheapYieldsRunPostedWorkAndRepaintOnceAfterwards)
{
    CountingWidget window;
    showSettled(window);

    int delivered = 0;
    {
        vb::CheapYields scope;
        for (int i = 0; i < 20; ++i) {
            window.update();
            QMetaObject::invokeMethod(
                &window, [&delivered] { ++delivered; }, Qt::QueuedConnection);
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

// Work handed to the end of the outermost scope runs there, once, before the
// held repaints go out, so that what it marks is painted in that same repaint;
// work whose object is gone is dropped, and without a scope nothing is taken.
TEST(Yields, WorkForTheEndOfTheScopeRunsBeforeTheRepaint)
{
    CountingWidget window;
    showSettled(window);

    EXPECT_FALSE(vb::whenYieldsEnd(&window, [] {}));

    std::vector<std::string> order;
    auto *gone = new QObject;
    {
        vb::CheapYields outer;
        {
            vb::CheapYields inner;
            EXPECT_TRUE(vb::whenYieldsEnd(&window, [&] {
                order.push_back("work");
                window.update();
            }));
            EXPECT_TRUE(vb::whenYieldsEnd(gone, [&] { order.push_back("gone"); }));
        }
        EXPECT_TRUE(order.empty()) << "an inner scope's end is not the end";
        delete gone;
        vb::DoEvents();
        EXPECT_EQ(0, window.paints);
    }
    EXPECT_EQ(std::vector<std::string>{"work"}, order);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(1, window.paints);
}

// The program's end ends the process only where code waits below it: inside
// a yield or an event loop other than the main one (a box opened before the
// main loop runs, as the setup's rename pass and its relocation open them,
// is one too), never from the top of the main loop or before it runs. From
// the top of the main loop the program leaves its loop, with no other call.
TEST(ProgramEnd, EndsTheProcessOnlyFromInsideAWait)
{
    const auto ended = [] { return testsupport::processEnds(); };
    vb::EndProgram(); // before the main loop runs
    EXPECT_EQ(ended(), 0);

    int beforeTheMainLoop = -1;
    QEventLoop box;
    QTimer::singleShot(0, &box, [&] {
        vb::EndProgram(); // inside a box's loop, before the main loop runs
        beforeTheMainLoop = ended();
        box.quit();
    });
    box.exec();
    EXPECT_EQ(beforeTheMainLoop, 1);

    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { vb::EndProgram(); }, Qt::QueuedConnection);
    vb::DoEvents(); // inside a yield
    EXPECT_EQ(ended(), 2);

    // A loop that is not told to end returns after a while, with another code.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });

    int insideALoop = -1;
    QTimer::singleShot(0, [&] {
        QEventLoop inner;
        QTimer::singleShot(0, &inner, [&] {
            vb::EndProgram(); // inside a loop of its own, as a box runs one
            insideALoop = ended();
            inner.quit();
        });
        inner.exec();
    });
    stuck.start(10000);
    EXPECT_EQ(vb::RunMessageLoop(), 0);
    EXPECT_EQ(insideALoop, 3);

    int atTheTop = -1;
    QTimer::singleShot(0, [&] {
        vb::EndProgram(); // from the top of the main loop
        atTheTop = ended();
    });
    stuck.start(10000);
    EXPECT_EQ(vb::RunMessageLoop(), 0) << "the main loop did not end";
    EXPECT_EQ(atTheTop, 3);
}
