#include "platform/files/PendingMoves.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/MessageBoxes.h"
#include "setup/frmWizard.h"
#include "setup/modMyWizard.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // This system's restart: replacements that waited for it happen before
    // anything is opened, and a replaced setup program starts anew as itself.
    winfile::RunPendingMovesAtStart(argv);
    vb::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    vb::installMessageBoxes();
    setup::modMyWizard::Globals globals;
    setup::frmWizard form(globals);
    form.Form_Load();
    if (form.Ended())
        return 0;
    form.show();
    return vb::RunMessageLoop();
}
