#pragma once

#include <QMetaType>
#include <QString>

// What the update controller tells the screens. Two cases carry a message:
// configurationRequired (the configuration's error sentence) and failed (the
// failure message of a start or a check). Two statuses are equal when they
// are the same case with the same message.
class VantorelleUpdateStatus
{
public:
    enum class Kind {
        configurationRequired,
        failed,
        disabledForAutomation,
        ready,
        checking,
        updateAvailable,
        upToDate
    };

    VantorelleUpdateStatus() = default;

    static VantorelleUpdateStatus configurationRequired(QString message)
    {
        return VantorelleUpdateStatus(Kind::configurationRequired, std::move(message));
    }
    static VantorelleUpdateStatus failed(QString message)
    {
        return VantorelleUpdateStatus(Kind::failed, std::move(message));
    }
    static VantorelleUpdateStatus disabledForAutomation()
    {
        return VantorelleUpdateStatus(Kind::disabledForAutomation, {});
    }
    static VantorelleUpdateStatus ready() { return VantorelleUpdateStatus(Kind::ready, {}); }
    static VantorelleUpdateStatus checking() { return VantorelleUpdateStatus(Kind::checking, {}); }
    static VantorelleUpdateStatus updateAvailable()
    {
        return VantorelleUpdateStatus(Kind::updateAvailable, {});
    }
    static VantorelleUpdateStatus upToDate() { return VantorelleUpdateStatus(Kind::upToDate, {}); }

    Kind kind() const { return m_kind; }
    // Empty for the cases without a message.
    const QString& message() const { return m_message; }

    friend bool operator==(const VantorelleUpdateStatus&, const VantorelleUpdateStatus&) = default;

private:
    VantorelleUpdateStatus(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    { }

    Kind m_kind = Kind::ready;
    QString m_message;
};

Q_DECLARE_METATYPE(VantorelleUpdateStatus)
