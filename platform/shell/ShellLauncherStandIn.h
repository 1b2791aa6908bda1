#pragma once

#include "platform/shell/ShellExecute.h"

// Stand-in for tests: records what the shell was asked to open or start and
// answers with `succeeds`; nothing is opened or started.
class RecordingShellLauncher final : public ShellLauncher {
public:
    struct Request {
        QUrl url;        // set for an opened address, document or folder
        QString program; // set for a started program (host path)
        QStringList arguments;
        QString workingFolder; // host path
    };

    bool openUrl(const QUrl &url) override;
    bool startProgram(const QString &hostProgram, const QStringList &arguments,
                      const QString &hostWorkingFolder) override;

    QList<Request> requests;
    bool succeeds = true;
};
