#pragma once

#include "platform/types/WinTypes.h"

#include <cstdint>

// The system's folders, short names and free space, as the kernel's calls give
// them. Paths are Windows paths in the system's 8-bit code page. A call whose
// buffer is too small fills nothing and returns the size it needs (NUL counted);
// otherwise it returns the length it wrote (NUL not counted).

// "C:\Windows\System32" (the folder exists after the call).
DWORD GetSystemDirectoryA(char *lpBuffer, DWORD uSize);
// The user's temp folder "C:\Windows\Temp\", ending in "\" (it exists after the call).
DWORD GetTempPathA(DWORD nBufferLength, char *lpBuffer);
// The host keeps no 8.3 names: an existing path is its own short form; a path
// that does not exist gives 0.
DWORD GetShortPathNameA(const char *lpszLongPath, char *lpszShortPath, DWORD cchBuffer);
// Free space of the drive that lpRootPathName begins with ("C:" or "C:\"), in
// clusters of 8 sectors of 512 bytes. Returns 0 for a drive that does not exist.
int GetDiskFreeSpaceA(const char *lpRootPathName, DWORD *lpSectorsPerCluster, DWORD *lpBytesPerSector,
                      DWORD *lpNumberOfFreeClusters, DWORD *lpTotalNumberOfClusters);
