#pragma once

#include <QString>
#include <optional>

namespace platform {

// Whether the app opens at login. The raw values are the case names.
enum class LoginItemState { registered, notRegistered, approvalRequired, unavailable };

QString toRawValue(LoginItemState state);
std::optional<LoginItemState> loginItemStateFromRawValue(const QString& raw);

// The system's launch-at-login registration of the app itself.
class LoginItemRegistering
{
public:
    virtual ~LoginItemRegistering() = default;
    virtual LoginItemState state() = 0;
    // Each returns false when the system could not be changed.
    virtual bool registerItem() = 0;
    virtual bool unregisterItem() = 0;
};

} // namespace platform
