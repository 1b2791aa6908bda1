#pragma once

#include <QString>

#include <functional>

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
    // "file" or "file,index": an image (.png, .svg, .xpm), or a program whose
    // icon is the image beside it under its name with .png (App.exe: App.png).
    QString IconLocation;
    QString TargetPath;
    int WindowStyle = 1;
    QString WorkingDirectory;

    const QString &FullName() const { return fullName_; }
    // Creates or overwrites the link file; false when it cannot be written.
    // A link path without a drive ("\Name.lnk", "Name.lnk") is refused: it
    // would land at the host's root or in whatever folder is current.
    bool Save() const;

    // Test seam: sees the link path of every Save before it is checked or
    // written (nullptr removes it), so a test can tell which links were asked for.
    static void setSaveWatcher(std::function<void(const QString &linkPath)> watcher);

private:
    QString fullName_;
};

// WScript.Shell's CreateShortcut.
ShellLink CreateShortcut(const QString &linkPath);
