#pragma once

#include <QString>

// True when the dotted version strOrg is newer than strTest. The first
// components compare as whole numbers, later ones like decimal fractions
// (1.2.4 is newer than 1.2.33, 1.9 newer than 1.10); a version with more
// components is not newer than its own prefix. Unusual input gives false.
bool VersionLargerThan(const QString &strOrg, const QString &strTest);
