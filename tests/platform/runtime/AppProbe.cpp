// A program for the application object's tests: says "ready", waits for a
// line on its input (its file may be replaced meanwhile), then tells the
// folder and name it takes itself for. Nothing has asked for them before.
#include "platform/runtime/App.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    std::cout << "Path=" << vb::App::Path().toStdString() << "\nEXEName=" << vb::App::EXEName().toStdString()
              << std::endl;
    return 0;
}
