#pragma once

#include "common/RawText.h"

#include <QString>

namespace platform {

// Whether the app opens at login. The raw values are the case names.
enum class LoginItemState { registered, notRegistered, approvalRequired, unavailable };

} // namespace platform

template<> struct RawValueTraits<platform::LoginItemState>
{
    using E = platform::LoginItemState;
    static constexpr std::array cases {E::registered, E::notRegistered, E::approvalRequired, E::unavailable};
    static constexpr std::array<std::string_view, 4> rawValues {
        "registered", "notRegistered", "approvalRequired", "unavailable"};
};

namespace platform {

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
