#pragma once

#include "app/platform/interfaces/ApplicationIdentityProviding.h"

#include <QHash>
#include <QStringList>

namespace platform {

// Programs joined by hand: each set of identifiers answers with its first.
class FakeApplicationIdentity final : public ApplicationIdentityProviding
{
public:
    QString programIdentifier(const QString& bundleIdentifier) override
    {
        return m_program.value(bundleIdentifier, bundleIdentifier);
    }
    QString programName(const QString& bundleIdentifier) override
    {
        return m_names.value(programIdentifier(bundleIdentifier));
    }

    // `identifiers` name one program, called `name` (empty: nothing names it).
    void join(const QStringList& identifiers, const QString& name = {})
    {
        for (const QString& identifier : identifiers)
            m_program.insert(identifier, identifiers.front());
        if (!name.isEmpty())
            m_names.insert(identifiers.front(), name);
    }
    // The desktop entry went: each identifier is a program of its own again.
    void clear()
    {
        m_program.clear();
        m_names.clear();
    }

private:
    QHash<QString, QString> m_program;
    QHash<QString, QString> m_names;
};

} // namespace platform
