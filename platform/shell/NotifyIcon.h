#pragma once

#include <QIcon>

#include <cstdint>

class QWidget;

// The shell's notification area in the Windows style. An icon is known by its
// owner window and its identifier; the shell sends the owner the record's
// callback message with the identifier as wParam and the mouse message as
// lParam (see NotifyIconMessage).

constexpr std::uint32_t NIM_ADD = 0;
constexpr std::uint32_t NIM_MODIFY = 1;
constexpr std::uint32_t NIM_DELETE = 2;

constexpr std::uint32_t NIF_MESSAGE = 1;
constexpr std::uint32_t NIF_ICON = 2;
constexpr std::uint32_t NIF_TIP = 4;

constexpr std::uint32_t WM_MOUSEMOVE = 512;
constexpr std::uint32_t WM_LBUTTONDOWN = 513;
constexpr std::uint32_t WM_LBUTTONUP = 514;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 515;
constexpr std::uint32_t WM_RBUTTONDOWN = 516;
constexpr std::uint32_t WM_RBUTTONUP = 517;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 518;

// The record in its 8-bit character form. The window handle is the owner
// widget and the icon handle the icon itself (a null icon is handle 0).
struct NOTIFYICONDATA {
    std::uint32_t cbSize = 0;
    QWidget *hWnd = nullptr;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    char szTip[64] = {};
};

// The size the record has in the system's 8-bit form.
constexpr std::uint32_t NOTIFYICONDATA_SIZE = 88;

// Adds, modifies or deletes an icon. Returns false when the shell refuses:
// no notification area (a headless session), an icon added twice, or a
// modify or delete of an icon that is not shown.
bool Shell_NotifyIconA(std::uint32_t dwMessage, NOTIFYICONDATA *lpData);

// Brings the top-level window of hWnd to the front and activates it. Returns
// false when there is no window or it is hidden.
bool SetForegroundWindow(QWidget *hWnd);
