#pragma once

#include <QLatin1StringView>
#include <array>

// The names the menu commands post on the CommandBus. The main window
// receives the navigation and session-control names, the session setup
// "Quellmarch.NewSession" and the Today screen "Quellmarch.ReviewUnclassified".
namespace CommandNames {

inline constexpr QLatin1StringView navigateToday {"Quellmarch.Navigate.Today"};
inline constexpr QLatin1StringView navigateReplay {"Quellmarch.Navigate.Replay"};
inline constexpr QLatin1StringView navigateHistory {"Quellmarch.Navigate.History"};
inline constexpr QLatin1StringView navigateInsights {"Quellmarch.Navigate.Insights"};
inline constexpr QLatin1StringView navigateSettings {"Quellmarch.Navigate.Settings"};
inline constexpr QLatin1StringView newSession {"Quellmarch.NewSession"};
inline constexpr QLatin1StringView reviewUnclassified {"Quellmarch.ReviewUnclassified"};
inline constexpr QLatin1StringView startPassiveStudy {"Quellmarch.StartPassiveStudy"};
inline constexpr QLatin1StringView returnToComputerStudy {"Quellmarch.ReturnToComputerStudy"};
inline constexpr QLatin1StringView togglePause {"Quellmarch.TogglePause"};
inline constexpr QLatin1StringView endSession {"Quellmarch.EndSession"};

inline constexpr std::array all {navigateToday, navigateReplay, navigateHistory, navigateInsights,
    navigateSettings, newSession, reviewUnclassified, startPassiveStudy, returnToComputerStudy, togglePause,
    endSession};

} // namespace CommandNames
