// The runtime's timers, and message boxes raised inside a timer's handler:
// Qt fires no timer again while its own handler runs, so a box left open
// there would stop it.
#include "platform/runtime/Timer.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::string joined(const QStringList &prompts) { return prompts.join(" | ").toStdString(); }

// Runs the program's event loop until something quits it; should nothing do
// so within five seconds, it ends with 1.
int execUntilQuit()
{
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hang.start(5000);
    return QCoreApplication::exec();
}

// Boxes that stay open, the event loop running, for as long as whileOpen says.
class BoxesLeftOpen final : public vb::MessageBoxService {
public:
    int show(const vb::MessageBoxRequest &request) override
    {
        shown.append(request.prompt);
        if (whileOpen)
            stayedOpenUntilDone = testsupport::waitUntil(std::exchange(whileOpen, {}));
        return vb::MsgBoxAnswers(request.buttons).first();
    }
    std::function<bool()> whileOpen; // for the next box only
    bool stayedOpenUntilDone = false;
    QStringList shown;
};

class TimerMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        vb::MessageBoxService::setInstance(boxes);
        timer.setInterval(5);
    }
    void TearDown() override { timer.setEnabled(false); }

    std::shared_ptr<BoxesLeftOpen> boxes = std::make_shared<BoxesLeftOpen>();
    vb::Timer timer;
    int ticks = 0;
};

} // namespace

TEST(Timer, IntervalZeroNeverFiresAndDisablingStopsIt)
{
    vb::Timer timer;
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    timer.setInterval(0);
    // A timer of the same short period shows how long is long enough.
    vb::Timer reference;
    int referenceTicks = 0;
    reference.onTimer = [&] { ++referenceTicks; };
    reference.setInterval(5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return referenceTicks >= 10; }));
    EXPECT_EQ(0, ticks);
    timer.setInterval(5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ticks >= 2; }));
    timer.setEnabled(false);
    const int seen = ticks;
    referenceTicks = 0;
    ASSERT_TRUE(testsupport::waitUntil([&] { return referenceTicks >= 10; }));
    EXPECT_EQ(seen, ticks);
}

TEST_F(TimerMessages, ANoticeFromTheHandlerLetsTheTimerGoOnWhileItIsOpen)
{
    int answer = 0;
    qsizetype shownWhenAnswered = -1;
    timer.onTimer = [&] {
        if (++ticks == 1) {
            answer = vb::MsgBox("The disk is full");
            shownWhenAnswered = boxes->shown.size();
        }
    };
    boxes->whileOpen = [&] { return ticks >= 10; };
    ASSERT_TRUE(testsupport::waitUntil([&] { return !boxes->shown.isEmpty(); }));
    EXPECT_EQ(vb::vbOK, answer);
    EXPECT_EQ(0, shownWhenAnswered) << "the handler goes on before the box is shown";
    EXPECT_TRUE(boxes->stayedOpenUntilDone) << "the timer stopped while the box was open";
    EXPECT_EQ("The disk is full", joined(boxes->shown));
}

// Code that does a handler's work before its timer runs (a start-up that
// samples first) holds the timer as the handler does: a notice it raises, and
// work for after the handlers, wait until it is done, also work that was
// posted before and that its yield would deliver.
TEST_F(TimerMessages, WorkDoneAsTheHandlerHoldsItsNoticesAndLaterWork)
{
    timer.setEnabled(false);
    bool ran = false;
    vb::Timer::afterHandlers([&] { ran = true; }); // no handler runs: posted at once
    bool ranInside = true;
    {
        const vb::Timer::AsHandler startUp(timer);
        vb::DoEvents();
        ranInside = ran;
        EXPECT_EQ(vb::vbOK, vb::MsgBox("The disk is full"));
        vb::DoEvents();
        EXPECT_TRUE(boxes->shown.isEmpty()) << "the notice was shown inside";
    }
    EXPECT_FALSE(ranInside) << "the work ran inside";
    ASSERT_TRUE(testsupport::waitUntil([&] { return ran && !boxes->shown.isEmpty(); }));
    EXPECT_EQ("The disk is full", joined(boxes->shown));
}

// The same notice raised again while it waits or is open is not shown twice;
// another one waits for the open one to be closed.
TEST_F(TimerMessages, NoticesDoNotPileUp)
{
    timer.onTimer = [&] {
        ++ticks;
        vb::MsgBox("The disk is full");
        if (ticks == 3)
            vb::MsgBox("The store is back");
    };
    boxes->whileOpen = [&] { return ticks >= 10; };
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes->shown.size() >= 2; }));
    timer.setEnabled(false);
    ASSERT_TRUE(boxes->stayedOpenUntilDone);
    EXPECT_EQ("The disk is full | The store is back", joined(boxes->shown.mid(0, 2)));
    // Raised again while the second was open, the first waited once more.
    QCoreApplication::processEvents();
    EXPECT_LE(boxes->shown.size(), 3);
}

// A box whose answer matters, or one raised after the handler stopped its own
// timer, is shown in the handler and answered before the handler goes on.
TEST_F(TimerMessages, QuestionsAndStoppedTimersWaitForTheAnswer)
{
    const struct {
        const char *prompt;
        int buttons;
        bool stopFirst;
        int answer;
    } cases[] = {
        {"Try again?", vb::vbRetryCancel, false, vb::vbRetry},
        {"Keep going?", vb::vbYesNo, false, vb::vbYes},
        {"Stopped, and the disk is full", vb::vbOKOnly, true, vb::vbOK},
    };
    for (const auto &c : cases) {
        boxes->shown.clear();
        QStringList shownInHandler;
        int answer = 0;
        timer.onTimer = [&] {
            if (c.stopFirst)
                timer.setEnabled(false);
            answer = vb::MsgBox(c.prompt, c.buttons);
            shownInHandler = boxes->shown;
            timer.setEnabled(false);
        };
        timer.setEnabled(true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !timer.Enabled(); })) << c.prompt;
        EXPECT_EQ(c.prompt, joined(shownInHandler));
        EXPECT_EQ(c.answer, answer) << c.prompt;
    }
}

// A box that waits when the program is told to quit (an exit that ran while
// the handler yielded asks for one) is shown while it can still stay on the
// screen, and so is one that waits when a program ends its loop unasked.
TEST_F(TimerMessages, ANoticeStillWaitingWhenTheProgramQuitsIsSeen)
{
    struct BoxThatMustOpen final : public vb::MessageBoxService {
        int show(const vb::MessageBoxRequest &request) override
        {
            QEventLoop open; // as a real box waits for its answer
            bool ran = false;
            QTimer::singleShot(0, &open, [&] {
                ran = true;
                open.quit();
            });
            open.exec();
            (ran ? seen : flashed).append(request.prompt);
            return vb::vbOK;
        }
        QStringList seen;
        QStringList flashed;
    };
    const struct {
        const char *how;
        std::function<void()> quit;
    } cases[] = {
        {"asked", [] { QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); }); }},
        {"unasked", [] { QCoreApplication::exit(0); }},
    };
    for (const auto &c : cases) {
        auto boxes = std::make_shared<BoxThatMustOpen>();
        vb::MessageBoxService::setInstance(boxes);
        timer.onTimer = [&] {
            vb::MsgBox("The samples could not be saved");
            c.quit();
            timer.setEnabled(false);
        };
        timer.setEnabled(true);
        ASSERT_EQ(0, execUntilQuit()) << c.how;
        EXPECT_EQ("The samples could not be saved", joined(boxes->seen)) << c.how;
        EXPECT_EQ("", joined(boxes->flashed)) << c.how;
        QCoreApplication::processEvents(); // what the ended loop left
    }
}

// Once the boxes have ended (the program ends and nobody may be left to
// answer), a notice still waiting is not shown, not even at the quit, and a
// later one is not shown either.
TEST_F(TimerMessages, ANoticeWaitingWhenTheBoxesEndIsNotShown)
{
    timer.onTimer = [&] {
        vb::MsgBox("The samples could not be saved"); // waits for the handler to return
        vb::EndMessageBoxes();
        vb::MsgBox("The store is back");
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        timer.setEnabled(false);
    };
    timer.setEnabled(true);
    ASSERT_EQ(0, execUntilQuit());
    QCoreApplication::processEvents();
    EXPECT_EQ("", joined(boxes->shown));
}
