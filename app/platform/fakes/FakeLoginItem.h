#pragma once

#include "app/platform/interfaces/LoginItemRegistering.h"

namespace platform {

// A login item whose state is set by hand; changes can be made to fail.
class FakeLoginItem final : public LoginItemRegistering
{
public:
    LoginItemState state() override { return m_state; }
    bool registerItem() override
    {
        if (m_failChanges)
            return false;
        m_state = LoginItemState::registered;
        return true;
    }
    bool unregisterItem() override
    {
        if (m_failChanges)
            return false;
        m_state = LoginItemState::notRegistered;
        return true;
    }
    void setState(LoginItemState state) { m_state = state; }
    void setFailChanges(bool fail) { m_failChanges = fail; }

private:
    LoginItemState m_state = LoginItemState::notRegistered;
    bool m_failChanges = false;
};

} // namespace platform
