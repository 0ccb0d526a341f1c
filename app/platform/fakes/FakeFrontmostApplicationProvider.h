#pragma once

#include "app/platform/interfaces/FrontmostApplicationProviding.h"

namespace platform {

// A frontmost application set by hand.
class FakeFrontmostApplicationProvider final : public FrontmostApplicationProviding
{
    Q_OBJECT
public:
    using FrontmostApplicationProviding::FrontmostApplicationProviding;

    bool isAvailable() const override { return m_available; }
    std::optional<FrontmostApplication> frontmostApplication() const override
    {
        return m_available ? m_current : std::nullopt;
    }

    void setAvailable(bool available);
    // Sets the application and emits frontmostApplicationChanged when it differs.
    void activate(const FrontmostApplication& application);
    void activate(const QString& name, const QString& bundleIdentifier);
    void clear() { m_current.reset(); }

    // Counts the calls; what secondsSinceLatestChange() answers is set by hand.
    void deliverPendingChanges() override { ++m_deliveries; }
    double secondsSinceLatestChange() const override { return m_lateBy; }
    void setSecondsSinceLatestChange(double seconds) { m_lateBy = seconds; }
    int deliveries() const { return m_deliveries; }

private:
    int m_deliveries = 0;
    double m_lateBy = 0.0;
    bool m_available = true;
    std::optional<FrontmostApplication> m_current;
};

} // namespace platform
