/*
 * Works out whether to draw light or dark, and tells views when a value they draw with has
 * changed. The system's scheme comes from the provider or, without one, from the application
 * palette; it is cached in m_systemScheme, and the mode then overrides it or lets it through.
 * Palette changes reach the cache through an event filter on the application object.
 */
#include "app/design/tokens/VTAppearance.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

VTAppearance& VTAppearance::instance()
{
    // Lives for the whole process, like the application's own appearance.
    static VTAppearance* appearance = new VTAppearance;
    // Repeated on each call because the first may come before the application object exists; once
    // the filter is installed this returns at once.
    appearance->watchApplication();
    return *appearance;
}

VTAppearance::VTAppearance()
{
    m_systemScheme = schemeFromApplicationPalette();
}

void VTAppearance::watchApplication()
{
    if (m_watching || !QCoreApplication::instance())
        return;
    m_watching = true;
    QCoreApplication::instance()->installEventFilter(this);
    m_systemScheme = systemScheme();
}

bool VTAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        refreshSystemScheme();
    return QObject::eventFilter(watched, event);
}

void VTAppearance::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    // Compared by result, not by mode: going from system to dark on a dark desktop changes nothing
    // drawn, so no signal goes out.
    const VTColorScheme before = effectiveScheme();
    m_mode = mode;
    if (effectiveScheme() != before)
        emit changed();
}

std::optional<VTColorScheme> VTAppearance::systemScheme() const
{
    return m_provider ? m_provider() : schemeFromApplicationPalette();
}

void VTAppearance::setSystemSchemeProvider(SystemSchemeProvider provider)
{
    m_provider = std::move(provider);
    refreshSystemScheme();
}

void VTAppearance::refreshSystemScheme()
{
    const auto scheme = systemScheme();
    if (scheme == m_systemScheme)
        return;
    // Under an explicit light or dark mode both results are equal, yet the new scheme is still
    // stored so that a later return to system mode uses it.
    const VTColorScheme before = effectiveScheme();
    m_systemScheme = scheme;
    if (effectiveScheme() != before)
        emit changed();
}

VTColorScheme VTAppearance::effectiveScheme() const
{
    switch (m_mode) {
    case Mode::light:
        return VTColorScheme::light;
    case Mode::dark:
        return VTColorScheme::dark;
    case Mode::system:
        break;
    }
    return m_systemScheme.value_or(VTColorScheme::light);
}

bool VTAppearance::reduceMotion() const
{
    // Motion stays on unless it was asked off: Qt 6.4 exposes no desktop
    // setting for it.
    return m_reduceMotion.value_or(false);
}

void VTAppearance::setReduceMotion(std::optional<bool> reduceMotion)
{
    // Absent and false read the same, so moving between them is silent.
    const bool before = this->reduceMotion();
    m_reduceMotion = reduceMotion;
    if (this->reduceMotion() != before)
        emit changed();
}

void VTAppearance::setIncreasedContrast(bool increased)
{
    if (m_increasedContrast == increased)
        return;
    m_increasedContrast = increased;
    emit changed();
}

std::optional<VTColorScheme> VTAppearance::schemeFromApplicationPalette()
{
    // A plain core application, or none yet, has no palette to read; the cast gives null and the
    // scheme stays unstated.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    // Light text on a dark window is the only sign of a dark desktop that Qt 6.4 gives.
    return window.lightnessF() < text.lightnessF() ? VTColorScheme::dark : VTColorScheme::light;
}
