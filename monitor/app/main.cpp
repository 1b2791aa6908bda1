#include "monitor/core/Module1.h"
#include "monitor/windows/main/frmMain.h"
#include "platform/files/PendingMoves.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/MessageBoxes.h"
#include "platform/runtime/widgets/SessionEnd.h"

#include <QApplication>
#include <QThreadPool>

#include <malloc.h>

int main(int argc, char **argv)
{
    // Pictures the size of a window or a graph page are replaced now and then
    // (a resize, a new scale). Left to itself the allocator raises its
    // threshold for mapping blocks after the first such block is freed and
    // keeps the later ones in its heap, where their memory stays with the
    // process; a fixed threshold hands every one of them back when it is freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A replaced program file that was in use during an update takes its
    // place now, before this program's files are opened by anyone; when it is
    // this program's own file, the new program starts here instead.
    winfile::RunPendingMovesAtStart(argv);
    QApplication app(argc, argv);
    vb::installMessageBoxes();
    app.setQuitOnLastWindowClosed(false); // the program lives on in the notification area
    // The painting engine hands large fills to the shared thread pool. For
    // the few small windows of this program one helper thread is plenty; a
    // thread per core only adds stacks, wake-ups and hand-overs.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    vb::setCommandLine(argc, argv);

    Module1::Globals globals;
    frmMain form(globals);
    // Logging off or shutting down ends the program through its orderly exit;
    // a signal that arrives during start-up is handled once the loop runs.
    vb::onSessionEnd(&form, [&form] {
        bool cancel = false;
        form.Form_QueryUnload(cancel, 2);
    });
    if (!form.Form_Load())
        return 0;
    if (form.exited()) // the session ended while the monitor was starting
        return 0;
    return vb::RunMessageLoop();
}
