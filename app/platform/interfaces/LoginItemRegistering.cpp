/*
 * Converts login item states to text and back; the way back compares against the forward mapping,
 * so the two cannot disagree.
 */
#include "app/platform/interfaces/LoginItemRegistering.h"

namespace platform {

QString toRawValue(LoginItemState state)
{
    switch (state) {
    case LoginItemState::registered:
        return QStringLiteral("registered");
    case LoginItemState::notRegistered:
        return QStringLiteral("notRegistered");
    case LoginItemState::approvalRequired:
        return QStringLiteral("approvalRequired");
    case LoginItemState::unavailable:
        return QStringLiteral("unavailable");
    }
    return {};
}

std::optional<LoginItemState> loginItemStateFromRawValue(const QString& raw)
{
    // A state missing from this list would never be read back; matching is exact, so "Registered"
    // gives nothing.
    for (auto state : {LoginItemState::registered, LoginItemState::notRegistered,
             LoginItemState::approvalRequired, LoginItemState::unavailable})
        if (toRawValue(state) == raw)
            return state;
    return std::nullopt;
}

} // namespace platform
