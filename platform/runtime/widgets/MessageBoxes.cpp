#include "platform/runtime/widgets/MessageBoxes.h"

#include "platform/runtime/MsgBox.h"

#include <QMessageBox>

namespace vb {

namespace {

QMessageBox::StandardButton buttonOf(int answer)
{
    switch (answer) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

class QtMessageBoxes final : public MessageBoxService {
public:
    int show(const MessageBoxRequest &request) override
    {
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
        const QList<int> answers = MsgBoxAnswers(request.buttons);
        QMessageBox::StandardButtons buttons;
        for (const int answer : answers)
            buttons |= buttonOf(answer);
        box.setStandardButtons(buttons);
        box.setDefaultButton(buttonOf(answers.first()));
        const int clicked = box.exec();
        for (const int answer : answers)
            if (buttonOf(answer) == clicked)
                return answer;
        // Closed with Escape or the close box.
        return MsgBoxDismissed(request.buttons);
    }
};

} // namespace

void installMessageBoxes()
{
    MessageBoxService::setReal([] { return std::make_shared<QtMessageBoxes>(); });
}

} // namespace vb
