#pragma once

#include <QString>

namespace platform {

// Which bundle identifiers name one program. A program is recorded under the
// identifier its window gives it; where its desktop entry gives it another,
// rules and activity stored under that one (by earlier builds, or brought
// back from their backups) belong to the same program. Both answer with one
// identifier, and the program goes by the name its entry gives it now.
class ApplicationIdentityProviding
{
public:
    virtual ~ApplicationIdentityProviding() = default;

    // The identifier that every identifier of the same program answers
    // with; the identifier itself when nothing joins it to another.
    virtual QString programIdentifier(const QString& bundleIdentifier) = 0;
    // The name the desktop gives the program now; empty when nothing names it.
    virtual QString programName(const QString& bundleIdentifier) = 0;
};

} // namespace platform
