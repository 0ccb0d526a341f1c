/*
 * Stores each hand-set value before emitting its signal, so a directly connected slot already
 * reads the new state.
 */
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"

namespace platform {

void FakeFrontmostApplicationProvider::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit availabilityChanged(available);
}

void FakeFrontmostApplicationProvider::activate(const FrontmostApplication& application)
{
    // An empty m_current equals no application, so the first activation after clear() emits even
    // for the same application.
    if (m_current == application)
        return;
    m_current = application;
    emit frontmostApplicationChanged(application);
}

void FakeFrontmostApplicationProvider::activate(const QString& name, const QString& bundleIdentifier)
{
    FrontmostApplication application;
    application.name = name;
    application.bundleIdentifier = bundleIdentifier;
    activate(application);
}

} // namespace platform
