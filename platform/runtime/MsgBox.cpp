#include "platform/runtime/MsgBox.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Service.h"

#include <cstdio>

namespace vb {

namespace {

// The real service where no window can be shown: the message goes to the
// error output; the answer is that of a box closed without a button.
class ConsoleMessageBoxes final : public MessageBoxService {
public:
    int show(const MessageBoxRequest &request) override
    {
        const QString line = request.title.isEmpty() ? request.prompt : request.title + ": " + request.prompt;
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        return MsgBoxDismissed(request.buttons);
    }
};

std::shared_ptr<MessageBoxService> consoleBoxes() { return std::make_shared<ConsoleMessageBoxes>(); }

Service<MessageBoxService> &messageBoxes()
{
    static Service<MessageBoxService> boxes(consoleBoxes);
    return boxes;
}

} // namespace

QList<int> MsgBoxAnswers(int buttons)
{
    switch (buttons & 0x0F) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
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

int MsgBox(const QString &prompt, int buttons, const QString &title)
{
    return MessageBoxService::instance().show({prompt, buttons, title.isEmpty() ? App::Title() : title});
}

int ScriptedMessageBoxes::show(const MessageBoxRequest &request)
{
    shown_.append(request);
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    return MsgBoxAnswers(request.buttons).first();
}

} // namespace vb
