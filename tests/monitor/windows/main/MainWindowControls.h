#pragma once

#include "monitor/windows/main/FormDesign.h"

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

// A control of the main window, found as a user finds it: by its name in the
// form, which is its object name ("lblBytesReceived"), with the index of a
// control array ("Text2", 7 finds "Text2(7)"). A missing control fails the
// test (the exception ends it with a message) rather than crashing it.
template <typename T> T *control(const QObject &form, const QString &name)
{
    T *found = form.findChild<T *>(name);
    if (!found)
        throw std::runtime_error("the main window has no control " + name.toStdString());
    return found;
}

template <typename T> T *control(const QObject &form, const char *name, int index)
{
    return control<T>(form, formdesign::indexed(name, index));
}
