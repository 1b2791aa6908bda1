#include "platform/runtime/widgets/MessageBoxes.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Service.h"
#include "platform/runtime/Timer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <csignal>

namespace {

// The real boxes of a windowed program, for one test.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        vb::installMessageBoxes();
        vb::MessageBoxService::setInstance(nullptr);
    }
    void TearDown() override { vb::MessageBoxService::setReal(nullptr); }

    // Shows the box and lets act close it once it is open; returns the answer.
    int show(int style, const std::function<void(QMessageBox &)> &act, const QString &prompt = "Save the changes?")
    {
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = {};
            for (QAbstractButton *button : box->buttons())
                seen.buttons |= box->standardButton(button);
            seen.defaultButton = box->standardButton(box->defaultButton());
            seen.icon = box->icon();
            seen.text = box->text();
            seen.title = box->windowTitle();
            if (const auto *label = box->findChild<QLabel *>("qt_msgbox_label")) {
                seen.labelFormat = label->textFormat();
                seen.labelText = label->text();
            }
            act(*box);
        });
        return vb::MsgBox(prompt, style, "Vantrel");
    }

    struct Seen {
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QString title;
        Qt::TextFormat labelFormat = Qt::AutoText;
        QString labelText;
    } seen;
};

void click(QMessageBox &box, QMessageBox::StandardButton which) { box.button(which)->click(); }

void pressEscape(QMessageBox &box)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&box, &key);
}

} // namespace

TEST_F(MessageBoxes, ShowTheStyleButtonsAndAnswerTheOneClicked)
{
    const struct {
        int style;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton first;
        QMessageBox::StandardButton clicked;
        int answer;
    } cases[] = {
        {vb::vbOKOnly, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, vb::vbOK},
        {vb::vbOKCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel, vb::vbCancel},
        {vb::vbAbortRetryIgnore, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort,
         QMessageBox::Ignore, vb::vbIgnore},
        {vb::vbYesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No,
         vb::vbNo},
        {vb::vbYesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes, vb::vbYes},
        {vb::vbRetryCancel, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Retry,
         vb::vbRetry},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.answer, show(c.style, [&](QMessageBox &box) { click(box, c.clicked); })) << c.style;
        EXPECT_EQ(c.buttons, seen.buttons) << c.style;
        EXPECT_EQ(c.first, seen.defaultButton) << c.style;
    }
    EXPECT_EQ("Save the changes?", seen.text);
    EXPECT_EQ("Vantrel", seen.title);
}

TEST_F(MessageBoxes, IconFollowsTheStyleAndEscapeOrRejectCancels)
{
    EXPECT_EQ(vb::vbCancel, show(vb::vbYesNoCancel + vb::vbExclamation, pressEscape));
    EXPECT_EQ(QMessageBox::Warning, seen.icon);
    EXPECT_EQ(vb::vbNo, show(vb::vbYesNo + vb::vbQuestion, pressEscape));
    EXPECT_EQ(QMessageBox::Question, seen.icon);
    EXPECT_EQ(vb::vbOK, show(vb::vbOKOnly + vb::vbCritical, pressEscape));
    EXPECT_EQ(QMessageBox::Critical, seen.icon);
    EXPECT_EQ(vb::vbCancel, show(vb::vbRetryCancel + vb::vbInformation, [](QMessageBox &box) { box.reject(); }));
    EXPECT_EQ(QMessageBox::Information, seen.icon);
}

TEST_F(MessageBoxes, ShowTheirTextAsPlainTextWithItsLineBreaks)
{
    // A server's status line that holds markup, with the CR line breaks the
    // programs write: shown as the characters it holds, on its own lines.
    const QString prompt =
        "The server returned the following response:\r\r<b>500</b> <a href=\"http://127.0.0.1/\">here</a>\r\nend";
    EXPECT_EQ(vb::vbOK, show(
                            vb::vbOKOnly, [](QMessageBox &box) { click(box, QMessageBox::Ok); }, prompt));
    EXPECT_EQ(Qt::PlainText, seen.labelFormat);
    EXPECT_EQ("The server returned the following response:\n\n<b>500</b> <a href=\"http://127.0.0.1/\">here</a>\nend",
              seen.labelText);
}

// A box with an OK button alone raised in a running timer's handler is a real
// box on the screen, and the timer goes on while it is open.
TEST_F(MessageBoxes, ANoticeFromATimerIsOpenWhileTheTimerGoesOn)
{
    vb::Timer timer;
    int ticks = 0;
    timer.onTimer = [&] {
        if (++ticks == 1)
            vb::MsgBox("The disk is full", vb::vbOKOnly + vb::vbCritical, "Vantrel");
    };
    timer.setInterval(5);
    int ticksWhenOpened = -1;
    int ticksWhenAnswered = -1;
    QElapsedTimer open;
    QTimer user; // looks at the screen now and then; answers after five more ticks
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || ticksWhenAnswered >= 0)
            return;
        if (ticksWhenOpened < 0) {
            ticksWhenOpened = ticks;
            seen.text = box->text();
            seen.icon = box->icon();
            open.start();
        }
        if (ticks >= ticksWhenOpened + 5 || open.elapsed() > 5000) {
            ticksWhenAnswered = ticks;
            click(*box, QMessageBox::Ok);
        }
    });
    user.start(5);
    QElapsedTimer clock;
    clock.start();
    while (ticksWhenAnswered < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    timer.setEnabled(false);
    ASSERT_GE(ticksWhenOpened, 1) << "the box was shown";
    EXPECT_GE(ticksWhenAnswered, ticksWhenOpened + 5) << "the timer went on while the box was open";
    EXPECT_EQ("The disk is full", seen.text);
    EXPECT_EQ(QMessageBox::Critical, seen.icon);
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

// Ending the boxes (the session ends, the program is asked to close) closes
// every box on the screen, nested ones too, as declined, and shows none after
// it. Showing a box leaves the session's signals alone: a program that does
// not handle them is ended by them.
TEST_F(MessageBoxes, EndingClosesEveryOpenBoxAsDeclinedAndShowsNoMore)
{
    QStringList onScreen;
    vb::MessageBoxService::watchBoxesOnScreen([&](const vb::MessageBoxRequest &box) { onScreen.append(box.prompt); });
    int inner = 0;
    QTimer::singleShot(0, [&] {     // in the outer box's loop
        QTimer::singleShot(0, [&] { // in the inner box's loop
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            seen.text = box ? box->text() : QString();
            vb::EndMessageBoxes();
        });
        inner = vb::MsgBox("Try again?", vb::vbRetryCancel, "Vantrel");
    });
    QTimer hang; // should a box stay, it is answered after a while, so that the test ends
    QObject::connect(&hang, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->buttons().first()->click();
    });
    hang.start(5000);
    const int outer = vb::MsgBox("Save the changes?", vb::vbYesNoCancel, "Vantrel");
    hang.stop();
    EXPECT_EQ("Try again?", seen.text) << "both boxes were open when the boxes ended";
    EXPECT_EQ(vb::vbCancel, inner);
    EXPECT_EQ(vb::vbCancel, outer);
    EXPECT_TRUE(vb::MessageBoxesEnded());

    const struct {
        int style;
        int answer;
    } later[] = {{vb::vbYesNo, vb::vbNo}, {vb::vbOKOnly, vb::vbOK}, {vb::vbAbortRetryIgnore, vb::vbAbort}};
    for (const auto &c : later)
        EXPECT_EQ(c.answer, vb::MsgBox("Keep going?", c.style, "Vantrel")) << c.style;
    QCoreApplication::processEvents();
    EXPECT_EQ("Save the changes? | Try again?", onScreen.join(" | ").toStdString());
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());

    struct sigaction term {};
    ASSERT_EQ(0, ::sigaction(SIGTERM, nullptr, &term));
    EXPECT_EQ(SIG_DFL, term.sa_handler);
}

// An ending of the boxes lasts whichever service is installed after it: the
// real boxes made anew, a test's own, the real one back. Only the reset of
// every service, a fresh start, begins anew.
TEST_F(MessageBoxes, AnEndingLastsWhicheverServiceIsInstalledLater)
{
    QStringList onScreen;
    vb::MessageBoxService::watchBoxesOnScreen([&](const vb::MessageBoxRequest &box) { onScreen.append(box.prompt); });
    QTimer answer; // a box shown in spite of the ending is answered with its first button
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->defaultButton())
            box->defaultButton()->click();
    });
    answer.start(10);
    const auto scripted = std::make_shared<vb::ScriptedMessageBoxes>();
    const struct {
        const char *service;
        std::function<void()> install;
    } cases[] = {
        {"the real boxes installed again", [] { vb::installMessageBoxes(); }},
        {"a service of the test's own", [&] { vb::MessageBoxService::setInstance(scripted); }},
        {"the real one back", [] { vb::MessageBoxService::setInstance(nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.service);
        vb::resetServices(); // a fresh start: the real boxes, not ended
        onScreen.clear();
        scripted->clear();
        ASSERT_FALSE(vb::MessageBoxesEnded());
        vb::EndMessageBoxes();
        c.install();
        EXPECT_TRUE(vb::MessageBoxesEnded());
        EXPECT_EQ(vb::vbNo, vb::MsgBox("Keep going?", vb::vbYesNo, "Vantrel"));
        EXPECT_EQ(vb::vbCancel, vb::MsgBox("Try again?", vb::vbRetryCancel, "Vantrel"));
        QCoreApplication::processEvents();
        EXPECT_EQ("", onScreen.join(" | ").toStdString());
        EXPECT_TRUE(scripted->shown().isEmpty());
    }
    answer.stop();
    vb::resetServices();
    EXPECT_FALSE(vb::MessageBoxesEnded()) << "a fresh start begins anew";
}
