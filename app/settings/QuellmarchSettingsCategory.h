#pragma once

#include "common/RawText.h"

#include <QString>
#include <optional>

// The nine categories of the settings, in the order of the sidebar. Stored
// and compared by their case names.
enum class QuellmarchSettingsCategory {
    general,
    tracking,
    classifications,
    notifications,
    privacy,
    shortcuts,
    appearance,
    data,
    about
};

template<> struct RawValueTraits<QuellmarchSettingsCategory>
{
    using E = QuellmarchSettingsCategory;
    static constexpr std::array cases {E::general, E::tracking, E::classifications, E::notifications,
        E::privacy, E::shortcuts, E::appearance, E::data, E::about};
    static constexpr std::array<std::string_view, 9> rawValues {"general", "tracking", "classifications",
        "notifications", "privacy", "shortcuts", "appearance", "data", "about"};
};

namespace settingsCategory {

QString title(QuellmarchSettingsCategory category);
// The sidebar symbol's name.
QString systemImage(QuellmarchSettingsCategory category);
// Absent for about.
std::optional<QString> subtitle(QuellmarchSettingsCategory category);

} // namespace settingsCategory
