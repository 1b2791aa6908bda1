/*
 * Wraps the shell's callback message in a custom Qt event type shared by every instance.
 */
#include "platform/shell/NotifyIconMessage.h"

NotifyIconMessage::NotifyIconMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
    : QEvent(eventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type NotifyIconMessage::eventType()
{
    // The function-local static registers the type only once.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
