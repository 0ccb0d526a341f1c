#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

// The outcome of the hot key's last registration attempt. `unavailable`
// carries the text the settings show; two unavailable states are equal when
// their texts are.
class GlobalHotkeyRegistrationState
{
public:
    enum class Kind { unavailable, disabled, registered };

    GlobalHotkeyRegistrationState() = default;

    static GlobalHotkeyRegistrationState unavailable(QString text)
    {
        return GlobalHotkeyRegistrationState(Kind::unavailable, std::move(text));
    }
    static GlobalHotkeyRegistrationState disabled()
    {
        return GlobalHotkeyRegistrationState(Kind::disabled, {});
    }
    static GlobalHotkeyRegistrationState registered()
    {
        return GlobalHotkeyRegistrationState(Kind::registered, {});
    }

    Kind kind() const { return m_kind; }
    // The text of an unavailable state; nothing for the other two.
    std::optional<QString> unavailableText() const
    {
        return m_kind == Kind::unavailable ? std::optional<QString>(m_text) : std::nullopt;
    }

    friend bool operator==(const GlobalHotkeyRegistrationState&, const GlobalHotkeyRegistrationState&)
        = default;

private:
    GlobalHotkeyRegistrationState(Kind kind, QString text)
        : m_kind(kind)
        , m_text(std::move(text))
    { }

    Kind m_kind = Kind::disabled;
    QString m_text; // empty unless unavailable
};

Q_DECLARE_METATYPE(GlobalHotkeyRegistrationState)
