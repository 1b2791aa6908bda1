/*
 * Each call appends one Request to requests, the url for openUrl or the program fields for
 * startProgram, and returns succeeds as set.
 */
#include "platform/shell/ShellLauncherStandIn.h"

bool RecordingShellLauncher::openUrl(const QUrl &url)
{
    Request request;
    request.url = url;
    requests.append(request);
    return succeeds;
}

bool RecordingShellLauncher::startProgram(const QString &hostProgram, const QStringList &arguments,
                                          const QString &hostWorkingFolder)
{
    requests.append({QUrl(), hostProgram, arguments, hostWorkingFolder});
    return succeeds;
}
