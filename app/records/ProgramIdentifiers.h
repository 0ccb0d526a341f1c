#pragma once

#include <QHash>
#include <QString>

namespace platform {
class ApplicationIdentityProviding;
}

// The program each bundle identifier names, asked of the desktop once per
// identifier: one pass over the store meets the same few identifiers in
// thousands of segments. Without the desktop's answers every identifier is a
// program of its own.
class ProgramIdentifiers
{
public:
    explicit ProgramIdentifiers(platform::ApplicationIdentityProviding* identity)
        : m_identity(identity)
    { }

    // The identifier that all of the program's identifiers answer with.
    const QString& of(const QString& bundleIdentifier);
    // Whether two identifiers name one program; an empty one names none.
    bool same(const QString& a, const QString& b);
    // The name the desktop gives the program now; empty when nothing names it.
    const QString& currentName(const QString& bundleIdentifier);
    // The name to show for activity recorded under `bundleIdentifier` and
    // `recordedName`: the one the program goes by now, else the recorded one.
    const QString& shownName(const QString& bundleIdentifier, const QString& recordedName);

private:
    platform::ApplicationIdentityProviding* m_identity;
    QHash<QString, QString> m_programs;
    QHash<QString, QString> m_names;
};
