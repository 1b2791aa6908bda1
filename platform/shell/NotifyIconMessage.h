#pragma once

#include <QEvent>

#include <cstdint>

// The message the shell sends to an icon's owner window: the record's
// callback message, with the icon's identifier as wParam and the mouse message
// (WM_LBUTTONDOWN ...) as lParam. It is sent, so it is handled before
// the sender goes on.
class NotifyIconMessage final : public QEvent {
public:
    NotifyIconMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);

    static QEvent::Type eventType();

    std::uint32_t message() const { return m_message; }
    std::uint32_t wParam() const { return m_wParam; }
    std::uint32_t lParam() const { return m_lParam; }

private:
    std::uint32_t m_message = 0;
    std::uint32_t m_wParam = 0;
    std::uint32_t m_lParam = 0;
};
