// The setup as a user runs it, in a process of its own: the real wizard, real
// message boxes, the real end of the session. The probe goes through the
// wizard as a user would: it presses Next once a page is shown, ticks the
// agreement, fills the feedback form when asked to (--reason) and answers
// every box with its first button. When a box or a caption of the wizard
// begins with the text of --stop-at, it writes "at" on its output and does
// nothing more, the box left open, for the test to do what it tests there
// (send a signal). With --hold-in-copy, it stops in the middle of a copy
// whose caption begins with that text, halfway through the file: it writes
// "at" and holds the copy there, letting events run, until the process ends.
#include "controls/xp_progressbar/Xp_ProgressBarSetup.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/MessageBoxes.h"
#include "setup/frmWizard.h"
#include "setup/modMyWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

QString option(const QStringList &arguments, const QString &name)
{
    for (const QString &argument : arguments)
        if (argument.startsWith("--" + name + "="))
            return argument.mid(name.size() + 3);
    return QString();
}

bool showsText(const setup::frmWizard &form, const QString &text)
{
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        return box->text().startsWith(text);
    for (const QLabel *label : form.findChildren<QLabel *>())
        if (label->isVisible() && label->text().startsWith(text))
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    vb::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    vb::installMessageBoxes();
    const QStringList arguments = QCoreApplication::arguments();
    const QString stopAt = option(arguments, "stop-at");
    const QString reason = option(arguments, "reason");
    const QString holdInCopy = option(arguments, "hold-in-copy");

    setup::modMyWizard::Globals globals;
    setup::frmWizard form(globals);

    if (!holdInCopy.isEmpty()) {
        QObject::connect(form.Xp_ProgressBar1, &Xp_ProgressBarBase::PropertyChanged, [&](const QString &name) {
            if (name != QLatin1String("Value") || form.Xp_ProgressBar1->Value() != 25 ||
                !form.Label3[9]->text().startsWith(holdInCopy))
                return;
            std::printf("at\n");
            std::fflush(stdout);
            for (;;) {
                vb::DoEvents();
                QThread::msleep(5);
            }
        });
    }

    bool stopped = false;
    bool pressing = false; // Next is pressed and its step runs
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (stopped)
            return;
        if (!stopAt.isEmpty() && showsText(form, stopAt)) {
            stopped = true;
            std::printf("at\n");
            std::fflush(stdout);
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            box->defaultButton()->click();
            return;
        }
        if (pressing)
            return;
        if (form.CurrentStep != form.ShownStep || !form.cmdNext->isEnabled()) {
            if (form.Check1->isVisible() && !form.Check1->isChecked())
                form.Check1->click();
            return;
        }
        if (!reason.isEmpty() && form.Text2->isVisible() && form.Text2->toPlainText().isEmpty()) {
            form.Text2->setPlainText(reason);
            form.Text3->setText(QStringLiteral("user@example.org"));
        }
        // Pressed as an event of its own, as a click comes: this timer's
        // handler would otherwise hold the timer while the step runs.
        pressing = true;
        QTimer::singleShot(0, &form, [&] {
            form.cmdNext->click();
            pressing = false;
        });
    });
    user.start(20);
    // A box of the start is answered too.
    form.Form_Load();
    if (form.Ended())
        return 0;
    form.show();
    return vb::RunMessageLoop();
}
