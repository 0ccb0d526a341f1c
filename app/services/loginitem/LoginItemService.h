#pragma once

#include "app/platform/interfaces/LoginItemRegistering.h"

#include <QObject>
#include <QString>
#include <optional>

using LoginItemState = platform::LoginItemState;

// Whether the app opens at login, and the switch that changes it. A failed
// change shows one fixed sentence and still re-reads the state, so `state`
// always reflects the system afterwards. The registration must outlive the
// service.
class LoginItemService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoginItemState state READ state NOTIFY stateChanged)
    Q_PROPERTY(std::optional<QString> message READ message NOTIFY messageChanged)
public:
    explicit LoginItemService(platform::LoginItemRegistering& loginItem, QObject* parent = nullptr);
    ~LoginItemService() override;

    // notRegistered until the first refresh.
    LoginItemState state() const { return m_state; }
    // The failure text of the last change; nothing after a successful one.
    std::optional<QString> message() const { return m_message; }

    void refresh();
    void setEnabled(bool enabled);

    // "Vantorelle could not update its autostart entry. Check the startup applications in the desktop's
    // settings."
    static QString failureMessage();

signals:
    void stateChanged(LoginItemState state);
    void messageChanged(const std::optional<QString>& message);

private:
    void setMessage(const std::optional<QString>& message);

    platform::LoginItemRegistering& m_loginItem;
    LoginItemState m_state = LoginItemState::notRegistered;
    std::optional<QString> m_message;
};
