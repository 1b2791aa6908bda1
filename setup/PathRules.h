#pragma once

#include <QString>

// Where the setup may write and delete. Names and folders come from the
// installation description and from the registry, so they are checked before
// they become paths: the setup works only on drive C: (not its root) and in
// the user's desktop and menu folders, and names hold no wildcards and no
// steps out of their folder.
namespace setup::PathRules {

// A file name without folder parts, drive or wildcards ("Vantrel.exe").
bool IsPlainName(const QString &name);

// A path below the root of drive C: whose parts are plain names
// ("C:\Program Files\Vantrel"); a trailing "\" is allowed.
bool IsOnDriveC(const QString &path);

// A folder or file path that lies on drive C: (below its root), in the
// user's desktop folder or in the menu folder, with plain parts only.
bool IsInsideThePlaces(const QString &path);

// Deletes exactly the file the path names (no wildcards, nothing when the
// path is not inside the places). True when it is gone.
bool DeleteFile(const QString &path);

// Removes an empty folder inside the places. True when it is gone.
bool RemoveFolder(const QString &path);

} // namespace setup::PathRules
