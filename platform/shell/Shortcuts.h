#pragma once

#include <QString>

// Shortcuts as the Windows Script Host's shell object makes them: ask for the
// shortcut of a link path, set its properties, Save. A link X.lnk is saved as
// the freedesktop desktop entry X.desktop (so it shows in the desktop's menus
// and on its desktop); an internet shortcut X.url as an InternetShortcut file.
class ShellLink final {
public:
    explicit ShellLink(const QString &linkPath) : fullName_(linkPath) {}

    QString Arguments;
    QString Description;
    QString Hotkey;
    QString IconLocation; // "file" or "file,index"
    QString TargetPath;
    int WindowStyle = 1;
    QString WorkingDirectory;

    const QString &FullName() const { return fullName_; }
    // Creates or overwrites the link file; false when it cannot be written.
    bool Save() const;

private:
    QString fullName_;
};

// WScript.Shell's CreateShortcut.
ShellLink CreateShortcut(const QString &linkPath);
