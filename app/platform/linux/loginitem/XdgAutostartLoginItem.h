#pragma once

#include "app/platform/interfaces/LoginItemRegistering.h"

#include <QString>

namespace platform {

// An XDG autostart entry, "$XDG_CONFIG_HOME/autostart/<id>.desktop", that runs
// the app's executable. Registered when the entry that the session would run
// (the user's, else one in $XDG_CONFIG_DIRS) is present, not Hidden, not
// switched off and names an executable program. Unregistering removes the
// user's entry and, when a system-wide one exists, hides it with a Hidden
// entry of the same name.
class XdgAutostartLoginItem final : public LoginItemRegistering
{
public:
    // Empty `executablePath` means the running program.
    explicit XdgAutostartLoginItem(QString executablePath = {},
        QString desktopId = QStringLiteral("com.quellmarch.Quellmarch"),
        QString name = QStringLiteral("Vantorelle"));

    LoginItemState state() override;
    bool registerItem() override;
    bool unregisterItem() override;

    // Where the user's entry lives (follows $XDG_CONFIG_HOME at each call).
    QString userEntryPath() const;

private:
    QString systemEntryPath() const;
    bool writeUserEntry(const QByteArray& contents);

    QString m_executablePath;
    QString m_desktopId;
    QString m_name;
};

} // namespace platform
