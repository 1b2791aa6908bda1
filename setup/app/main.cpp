#include "platform/runtime/App.h"
#include "platform/runtime/widgets/MessageBoxes.h"
#include "setup/frmWizard.h"

#include <QApplication>

int main(int argc, char **argv)
{
    vb::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    vb::installMessageBoxes();
    setup::frmWizard form;
    form.Form_Load();
    if (form.Ended())
        return 0;
    form.show();
    return QApplication::exec();
}
