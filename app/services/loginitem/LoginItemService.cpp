/*
 * Passes the switch on to the platform registration, then publishes the state that the
 * registration reports, not the one asked for. Signals go out only when the state or message
 * differs from the stored one.
 */
#include "app/services/loginitem/LoginItemService.h"

LoginItemService::LoginItemService(platform::LoginItemRegistering& loginItem, QObject* parent)
    : QObject(parent)
    , m_loginItem(loginItem)
{ }

LoginItemService::~LoginItemService() = default;

QString LoginItemService::failureMessage()
{
    return QStringLiteral("Vantorelle could not update its autostart entry. Check the startup applications "
                          "in the desktop's settings.");
}

void LoginItemService::refresh()
{
    const LoginItemState state = m_loginItem.state();
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void LoginItemService::setEnabled(bool enabled)
{
    const bool changed = enabled ? m_loginItem.registerItem() : m_loginItem.unregisterItem();
    // Set before refresh(), so a receiver of stateChanged already finds the message of this
    // attempt.
    setMessage(changed ? std::nullopt : std::optional<QString>(failureMessage()));
    refresh();
}

void LoginItemService::setMessage(const std::optional<QString>& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged(message);
}
