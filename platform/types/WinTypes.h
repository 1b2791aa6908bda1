#pragma once

#include <cstdint>

// The Windows integer and handle types of the emulated system's calls, in
// their sizes on 32-bit Windows, for every platform layer and its callers.
using BYTE = unsigned char;
using UCHAR = std::uint8_t;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using HANDLE = void *;

// The system error code more than one layer answers with.
constexpr LONG ERROR_INVALID_PARAMETER = 87;
