// A program for the application object's tests: says "ready", waits for a
// line on its input (its file may be replaced meanwhile), then tells the
// folder and name it takes itself for. Nothing has asked for them before.
// With the argument "instance" it first tells whether another instance of it
// runs (taking the instance lock when none does) and whether a program of its
// name runs, as anyone asking would see it, then says "ready".
#include "platform/runtime/App.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "instance")
        std::cout << "PrevInstance=" << vb::App::PrevInstance()
                  << "\nRunning=" << vb::App::InstanceRunning(vb::App::EXEName()) << std::endl;
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    std::cout << "Path=" << vb::App::Path().toStdString() << "\nEXEName=" << vb::App::EXEName().toStdString()
              << std::endl;
    return 0;
}
