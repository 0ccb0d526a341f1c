/*
 * Answers from two caches, one of program identifiers and one of names, each entry filled on the
 * first question and kept for this object's lifetime.
 */
#include "app/records/ProgramIdentifiers.h"

#include "app/platform/interfaces/ApplicationIdentityProviding.h"

const QString& ProgramIdentifiers::of(const QString& bundleIdentifier)
{
    if (!m_identity || bundleIdentifier.isEmpty())
        return bundleIdentifier;
    auto it = m_programs.constFind(bundleIdentifier);
    if (it == m_programs.constEnd())
        it = m_programs.insert(bundleIdentifier, m_identity->programIdentifier(bundleIdentifier));
    return *it;
}

bool ProgramIdentifiers::same(const QString& a, const QString& b)
{
    // Checked before the comparison, or two empty identifiers would count as one program.
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a == b || of(a) == of(b);
}

const QString& ProgramIdentifiers::currentName(const QString& bundleIdentifier)
{
    static const QString none;
    if (!m_identity || bundleIdentifier.isEmpty())
        return none;
    // An empty name is cached as well, so an unnamed program is not asked about again.
    auto it = m_names.constFind(bundleIdentifier);
    if (it == m_names.constEnd())
        it = m_names.insert(bundleIdentifier, m_identity->programName(bundleIdentifier));
    return *it;
}

const QString& ProgramIdentifiers::shownName(const QString& bundleIdentifier, const QString& recordedName)
{
    // The result may be recordedName itself, so it must not outlive that argument.
    const QString& current = currentName(bundleIdentifier);
    return current.isEmpty() ? recordedName : current;
}
