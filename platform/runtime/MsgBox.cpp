#include "platform/runtime/MsgBox.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Service.h"
#include "platform/runtime/SessionEnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace vb {

namespace {

// The boxes on the screen, innermost last.
QList<QPointer<QMessageBox>> &openBoxes()
{
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}

class QtMessageBoxes final : public MessageBoxService {
public:
    int show(const MessageBoxRequest &request) override
    {
        // When the session ends, a question on the screen would hold the
        // program until someone answers it: every open box is closed as with
        // Escape, so the code waiting on it goes on to its orderly end, and no
        // new one is shown.
        static const bool closedAtSessionEnd = [] {
            onSessionEnd([] {
                for (const QPointer<QMessageBox> &open : openBoxes())
                    if (open)
                        open->reject();
            });
            return true;
        }();
        (void)closedAtSessionEnd;

        QMessageBox box;
        box.setWindowTitle(request.title);
        box.setText(request.prompt);
        switch (request.buttons & 0xF0) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct Choice {
            QMessageBox::StandardButton button;
            int result;
        };
        QList<Choice> choices;
        switch (request.buttons & 0x0F) {
        case vbOKCancel: choices = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
        case vbAbortRetryIgnore:
            choices = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
            break;
        case vbYesNoCancel:
            choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
            break;
        case vbYesNo: choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
        case vbRetryCancel: choices = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
        default: choices = {{QMessageBox::Ok, vbOK}}; break;
        }
        QMessageBox::StandardButtons buttons;
        for (const Choice &c : choices)
            buttons |= c.button;
        box.setStandardButtons(buttons);
        box.setDefaultButton(choices.first().button);
        int clicked = QMessageBox::NoButton;
        if (!sessionEnding()) {
            openBoxes().append(&box);
            clicked = box.exec();
            openBoxes().removeAll(&box);
        }
        for (const Choice &c : choices)
            if (c.button == clicked)
                return c.result;
        // Closed with Escape or the close box: the cancelling answer where there is one.
        for (const Choice &c : choices)
            if (c.result == vbCancel || c.result == vbNo)
                return c.result;
        return choices.first().result;
    }
};

Service<MessageBoxService> &service()
{
    static Service<MessageBoxService> boxes([] { return std::make_shared<QtMessageBoxes>(); });
    return boxes;
}

} // namespace

MessageBoxService &MessageBoxService::instance() { return service().get(); }

std::shared_ptr<MessageBoxService> MessageBoxService::setInstance(std::shared_ptr<MessageBoxService> service)
{
    return vb::service().set(std::move(service));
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
    switch (request.buttons & 0x0F) {
    case vbAbortRetryIgnore: return vbAbort;
    case vbYesNoCancel:
    case vbYesNo: return vbYes;
    case vbRetryCancel: return vbRetry;
    default: return vbOK;
    }
}

} // namespace vb
