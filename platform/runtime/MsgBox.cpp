#include "platform/runtime/MsgBox.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Service.h"
#include "platform/runtime/Timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace vb {

namespace {

// A box that is not shown: its title and text go to the error output.
void writeToErrorOutput(const MessageBoxRequest &request)
{
    const QString line = request.title.isEmpty() ? request.prompt : request.title + ": " + request.prompt;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The real service where no window can be shown: the message goes to the
// error output; the answer is that of a box closed without a button.
class ConsoleMessageBoxes final : public MessageBoxService {
public:
    int show(const MessageBoxRequest &request) override
    {
        writeToErrorOutput(request);
        return MsgBoxDismissed(request.buttons);
    }
};

std::shared_ptr<MessageBoxService> consoleBoxes() { return std::make_shared<ConsoleMessageBoxes>(); }

// Boxes with an OK button alone that were raised inside a running timer's
// handler, shown once the handlers have returned (see MsgBox).
struct Notices {
    QList<MessageBoxRequest> waiting;
    std::optional<MessageBoxRequest> open; // the one on the screen
    bool scheduled = false;
    QPointer<QObject> quitWatch; // present while boxes wait
    bool ended = false;          // EndMessageBoxes has run
};

Notices &notices()
{
    static Notices n;
    return n;
}

void updateQuitWatch();

Service<MessageBoxService> &messageBoxes()
{
    // Boxes that wait for one service are not shown by the next. An ending
    // of the boxes holds for the next one too.
    static Service<MessageBoxService> boxes(consoleBoxes, [](MessageBoxService &) {
        notices().waiting.clear();
        updateQuitWatch();
    });
    return boxes;
}

// The ending of the boxes belongs to the process, not to a service: only the
// reset of every service (a fresh start, as each test makes) begins anew.
class EndingSlot final : public ServiceSlot {
public:
    void reset() override { notices().ended = false; }
};

EndingSlot &endingSlot()
{
    static EndingSlot slot;
    return slot;
}

bool sameBox(const MessageBoxRequest &a, const MessageBoxRequest &b)
{
    return a.prompt == b.prompt && a.buttons == b.buttons && a.title == b.title;
}

void showFirstNotice()
{
    Notices &n = notices();
    const MessageBoxRequest request = n.waiting.takeFirst();
    const std::optional<MessageBoxRequest> outer = std::exchange(n.open, request);
    updateQuitWatch();
    MessageBoxService::instance().show(request);
    n.open = outer;
}

// Once the program is told to quit, a box could no longer stay on the
// screen: what still waits is shown at once.
void showNoticesAtQuit()
{
    while (!notices().waiting.isEmpty())
        showFirstNotice();
}

// The request to quit comes as an event to the application object, while its
// event loop still runs; a program that ends its loop without one still tells
// that it quits.
class QuitWatch final : public QObject {
public:
    explicit QuitWatch(QCoreApplication *app) : QObject(app)
    {
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, showNoticesAtQuit);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Quit && watched == parent())
            showNoticesAtQuit();
        return false;
    }
};

// Watches for the program's quitting only while boxes wait: a filter on the
// application sees every event.
void updateQuitWatch()
{
    Notices &n = notices();
    QCoreApplication *app = QCoreApplication::instance();
    if (!n.waiting.isEmpty() && !n.quitWatch && app) {
        n.quitWatch = new QuitWatch(app);
    } else if (n.waiting.isEmpty() && n.quitWatch) {
        QObject *watch = std::exchange(n.quitWatch, nullptr);
        if (app) {
            app->removeEventFilter(watch);
            QObject::disconnect(app, nullptr, watch, nullptr);
        }
        watch->deleteLater();
    }
}

void showNotice();

void scheduleNotices()
{
    Notices &n = notices();
    if (n.scheduled)
        return;
    n.scheduled = true;
    Timer::afterHandlers([] {
        notices().scheduled = false;
        showNotice();
    });
}

// Shows the first waiting box. The next one waits for an event of its own, so
// that a quit that comes while a box is open finds the rest still waiting.
void showNotice()
{
    Notices &n = notices();
    if (n.open || n.waiting.isEmpty())
        return; // the box on the screen goes on with the rest once it is closed
    if (Timer::handlerHoldsTimer()) {
        scheduleNotices(); // reached from inside a handler that yields
        return;
    }
    showFirstNotice();
    if (!n.waiting.isEmpty())
        scheduleNotices();
}

void deferNotice(const MessageBoxRequest &request)
{
    Notices &n = notices();
    const auto same = [&](const MessageBoxRequest &other) { return sameBox(other, request); };
    if ((n.open && same(*n.open)) || std::any_of(n.waiting.cbegin(), n.waiting.cend(), same))
        return;
    n.waiting.append(request);
    updateQuitWatch();
    scheduleNotices();
}

} // namespace

QList<int> MsgBoxAnswers(int buttons)
{
    switch (buttons & 0x0F) {
    case vbOKCancel:
        return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
        return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
        return {vbYes, vbNo, vbCancel};
    case vbYesNo:
        return {vbYes, vbNo};
    case vbRetryCancel:
        return {vbRetry, vbCancel};
    default:
        return {vbOK};
    }
}

int MsgBoxDismissed(int buttons)
{
    const QList<int> answers = MsgBoxAnswers(buttons);
    for (const int wanted : {int(vbCancel), int(vbNo)})
        if (answers.contains(wanted))
            return wanted;
    return answers.first();
}

MessageBoxService &MessageBoxService::instance() { return messageBoxes().get(); }

std::shared_ptr<MessageBoxService> MessageBoxService::setInstance(std::shared_ptr<MessageBoxService> service)
{
    return vb::messageBoxes().set(std::move(service));
}

void MessageBoxService::setReal(std::function<std::shared_ptr<MessageBoxService>()> factory)
{
    messageBoxes().setReal(factory ? std::move(factory) : consoleBoxes);
}

namespace {
std::function<void(const MessageBoxRequest &)> &onScreenWatcher()
{
    static std::function<void(const MessageBoxRequest &)> watcher;
    return watcher;
}
} // namespace

void MessageBoxService::watchBoxesOnScreen(std::function<void(const MessageBoxRequest &)> watcher)
{
    onScreenWatcher() = std::move(watcher);
}

void MessageBoxService::boxOnScreen(const MessageBoxRequest &request)
{
    if (onScreenWatcher())
        onScreenWatcher()(request);
}

void EndMessageBoxes()
{
    Notices &n = notices();
    if (n.ended)
        return;
    endingSlot(); // registered, so that a reset of every service begins anew
    n.ended = true;
    for (const MessageBoxRequest &request : std::exchange(n.waiting, {}))
        writeToErrorOutput(request);
    updateQuitWatch();
    MessageBoxService::instance().closeAll();
}

void CloseMessageBoxes() { MessageBoxService::instance().closeAll(); }

bool MessageBoxesEnded() { return notices().ended; }

void ShowWaitingMessageBoxes() { showNoticesAtQuit(); }

int MsgBox(const QString &prompt, int buttons, const QString &title)
{
    const MessageBoxRequest request{prompt, buttons, title.isEmpty() ? App::Title() : title};
    if (notices().ended) {
        writeToErrorOutput(request);
        return MsgBoxDismissed(buttons);
    }
    if ((buttons & 0x0F) == vbOKOnly && Timer::handlerHoldsTimer()) {
        deferNotice(request);
        return vbOK;
    }
    return MessageBoxService::instance().show(request);
}

int ScriptedMessageBoxes::show(const MessageBoxRequest &request)
{
    shown_.append(request);
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    return MsgBoxAnswers(request.buttons).first();
}

} // namespace vb
