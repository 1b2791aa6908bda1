#include "platform/runtime/widgets/MessageBoxes.h"

#include "platform/runtime/MsgBox.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace vb {

namespace {

QMessageBox::StandardButton buttonOf(int answer)
{
    switch (answer) {
    case vbOK:
        return QMessageBox::Ok;
    case vbCancel:
        return QMessageBox::Cancel;
    case vbAbort:
        return QMessageBox::Abort;
    case vbRetry:
        return QMessageBox::Retry;
    case vbIgnore:
        return QMessageBox::Ignore;
    case vbYes:
        return QMessageBox::Yes;
    case vbNo:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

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
        QMessageBox box;
        box.setWindowTitle(request.title);
        // A prompt is text, whatever it holds: a server's status line or a
        // file name must never be taken for markup (bold text, live links).
        // Line breaks are CR LF or CR alone, as the programs write them.
        box.setTextFormat(Qt::PlainText);
        QString text = request.prompt;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        box.setText(text);
        switch (request.buttons & 0xF0) {
        case vbCritical:
            box.setIcon(QMessageBox::Critical);
            break;
        case vbQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case vbExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case vbInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        const QList<int> answers = MsgBoxAnswers(request.buttons);
        QMessageBox::StandardButtons buttons;
        for (const int answer : answers)
            buttons |= buttonOf(answer);
        box.setStandardButtons(buttons);
        box.setDefaultButton(buttonOf(answers.first()));
        openBoxes().append(&box);
        // Once the box waits for its answer, whoever watches the screen is told.
        QTimer::singleShot(0, &box, [request] { MessageBoxService::boxOnScreen(request); });
        const int clicked = box.exec();
        openBoxes().removeAll(&box);
        for (const int answer : answers)
            if (buttonOf(answer) == clicked)
                return answer;
        // Closed with Escape or the close box.
        return MsgBoxDismissed(request.buttons);
    }

    // Each box is closed as with Escape; its exec() returns once the code
    // that ended the boxes has returned to the box's event loop.
    void closeAll() override
    {
        for (const QPointer<QMessageBox> &open : openBoxes())
            if (open)
                open->reject();
    }
};

} // namespace

void installMessageBoxes()
{
    MessageBoxService::setReal([] { return std::make_shared<QtMessageBoxes>(); });
}

} // namespace vb
