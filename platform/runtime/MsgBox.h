#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vb {

// Buttons and icons of a message box (combine one of each with +).
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};

// The answer: which button closed the box.
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct MessageBoxRequest {
    QString prompt;
    int buttons = vbOKOnly;
    QString title;
};

// The answers of a box's buttons, left to right (vbYesNo: vbYes, vbNo).
QList<int> MsgBoxAnswers(int buttons);
// The answer of a box closed without a button: Cancel where it has one, else
// No, else its only or first button (OK, Abort).
int MsgBoxDismissed(int buttons);

// The one service through which every message box of the programs is shown.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int show(const MessageBoxRequest &request) = 0;
    // Closes every box of this service that is on the screen as if it had
    // been dismissed, so that each show() waiting on one returns
    // MsgBoxDismissed. A service whose boxes never stay open has nothing to do.
    virtual void closeAll() {}

    // The service in use: the real one unless a test installed its own.
    static MessageBoxService &instance();
    // Installs a service (nullptr restores the real one); returns the previous.
    static std::shared_ptr<MessageBoxService> setInstance(std::shared_ptr<MessageBoxService> service);

    // Makes the factory's service the real one. Until a program installs one
    // (the windowed programs install QMessageBoxes at start, see
    // platform/runtime/widgets/MessageBoxes.h) the real service has no window
    // to show: it writes the title and text to stderr and answers as a box
    // closed without a button, so that no question is answered Yes or Retry
    // unasked. nullptr brings that one back.
    static void setReal(std::function<std::shared_ptr<MessageBoxService>()> factory);

    // Tells watcher of every box once it is on the screen and waits for its
    // answer (the real boxes of a windowed program tell it); an empty watcher,
    // the default, is told nothing.
    static void watchBoxesOnScreen(std::function<void(const MessageBoxRequest &)> watcher);
    // Called by a service once its box is on the screen.
    static void boxOnScreen(const MessageBoxRequest &request);
};

// Shows a message box; an empty title means the application's title.
//
// Qt fires no timer again while its own handler runs, so a box opened inside
// a timer's handler would stop that timer for as long as it is open. A box
// with an OK button alone, raised while the handler of a running timer is
// under way (Timer::handlerHoldsTimer), is therefore shown once the handlers
// have returned, as an event of its own, and MsgBox answers vbOK at once: its
// answer could not change anything. Such a box is not shown again while the
// same one waits or is open; boxes that wait when the program quits are shown
// then. Every other box is shown at once and answered by the user.
int MsgBox(const QString &prompt, int buttons = vbOKOnly, const QString &title = QString());

// Ends the message boxes for good, when the program ends and nobody may be
// left to answer (the session ends, another program asks it to close): every
// box on the screen is closed as if dismissed (Cancel, No or OK: the answer
// that changes nothing), so the code waiting on it goes on to its orderly end
// instead of holding the program; from then on MsgBox shows no box and
// answers every one as dismissed; and the boxes that wait to be shown (see
// MsgBox) are not shown at the quit. What is no longer shown is written to the
// error output. The ending lasts for the rest of the process, whichever
// service is installed later.
void EndMessageBoxes();
// Closes every box on the screen as if dismissed, as EndMessageBoxes does,
// when the user ends the program; boxes raised after it are shown as usual.
void CloseMessageBoxes();
// Whether EndMessageBoxes has run.
bool MessageBoxesEnded();
// Shows at once the boxes that wait to be shown (see MsgBox), as the quit
// does, for a program that ends without returning to its loop (EndProgram).
void ShowWaitingMessageBoxes();

// Stand-in for tests: records every box shown and answers from a script.
// Without a scripted answer it returns the box's first button (OK, Yes, Abort, Retry).
class ScriptedMessageBoxes final : public MessageBoxService {
public:
    int show(const MessageBoxRequest &request) override;
    void setNextAnswer(int answer) { answers_.append(answer); }
    const QList<MessageBoxRequest> &shown() const { return shown_; }
    void clear()
    {
        shown_.clear();
        answers_.clear();
    }

private:
    QList<MessageBoxRequest> shown_;
    QList<int> answers_;
};

} // namespace vb
