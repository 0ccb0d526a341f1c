#pragma once

#include <QObject>
#include <functional>
#include <optional>

enum class VTColorScheme { light, dark };

// The look the design kit draws with: light or dark (from the app's
// appearance setting or the system), reduced motion and increased contrast.
// Components read it at paint time and repaint on `changed`, so switching the
// appearance recolours every open view without rebuilding it.
//
// Qt 6.4 reports none of the three system settings, so each comes from an
// injectable source with an honest default:
// - the system's colour scheme: a provider function; by default the lightness
//   of the application palette's window colour (the desktop's platform theme
//   sets that palette), re-read whenever the application palette changes;
// - reduce motion: off until someone who can read the desktop's setting
//   states it. (Qt's general UI-effects flag is no stand-in: Qt's own
//   platform themes never set it, so it would switch every animation off.)
// - increased contrast: off.
class VTAppearance : public QObject
{
    Q_OBJECT

public:
    // The app's appearance setting.
    enum class Mode { system, light, dark };

    using SystemSchemeProvider = std::function<std::optional<VTColorScheme>()>;

    static VTAppearance& instance();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // The system's scheme as the provider reports it; absent when it states none.
    std::optional<VTColorScheme> systemScheme() const;
    // A null provider restores the palette-based default.
    void setSystemSchemeProvider(SystemSchemeProvider provider);
    // Asks the provider again (for providers that learn of changes themselves).
    void refreshSystemScheme();

    // Light or dark as drawn: the mode, or for `system` the system's scheme,
    // light when it states none.
    VTColorScheme effectiveScheme() const;
    bool isDark() const { return effectiveScheme() == VTColorScheme::dark; }

    bool reduceMotion() const;
    // An explicit value (the desktop's setting, where the shell can read it);
    // absent restores the default, off.
    void setReduceMotion(std::optional<bool> reduceMotion);

    bool increasedContrast() const { return m_increasedContrast; }
    void setIncreasedContrast(bool increased);

    // The palette-based guess at the system's scheme.
    static std::optional<VTColorScheme> schemeFromApplicationPalette();

signals:
    // Any of the values above changed; views repaint.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VTAppearance();
    void watchApplication();

    Mode m_mode = Mode::system;
    SystemSchemeProvider m_provider;
    std::optional<VTColorScheme> m_systemScheme;
    std::optional<bool> m_reduceMotion;
    bool m_increasedContrast = false;
    bool m_watching = false;
};
