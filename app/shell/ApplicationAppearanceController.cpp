/*
 * Carries the stored appearance setting to the design kit's shared mode, once at construction and
 * again on each later change. Both paths go through deliver, which remembers the last value and
 * drops repeats before apply touches the shared mode.
 */
#include "app/shell/ApplicationAppearanceController.h"

#include "app/design/tokens/VTAppearance.h"
#include "app/preferences/PreferencesStore.h"

ApplicationAppearanceController::ApplicationAppearanceController(
    PreferencesStore& preferences, QObject* parent)
    : QObject(parent)
{
    // Subscribes before reading the current value, so no change can slip between the two.
    m_subscription = connect(
        &preferences, &PreferencesStore::appearanceChanged, this, &ApplicationAppearanceController::deliver);
    deliver(preferences.appearance());
}

ApplicationAppearanceController::~ApplicationAppearanceController()
{
    disconnect(m_subscription);
}

void ApplicationAppearanceController::deliver(QuellmarchAppearance appearance)
{
    // m_last starts empty and an empty optional equals no value, so the first delivery gets
    // through whatever the setting is.
    if (m_last == appearance)
        return;
    m_last = appearance;
    apply(appearance);
}

void ApplicationAppearanceController::apply(QuellmarchAppearance appearance)
{
    switch (appearance) {
    case QuellmarchAppearance::system:
        VTAppearance::instance().setMode(VTAppearance::Mode::system);
        break;
    case QuellmarchAppearance::light:
        VTAppearance::instance().setMode(VTAppearance::Mode::light);
        break;
    case QuellmarchAppearance::dark:
        VTAppearance::instance().setMode(VTAppearance::Mode::dark);
        break;
    }
}
