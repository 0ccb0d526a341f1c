/*
 * Maps each settings category to what the user sees of it: a title, a symbol name and, for all but
 * one, a subtitle. The three functions are independent lookups without shared state, and the same
 * category passed to each gives the parts of one entry. The texts are for display only; the names
 * used for storage are the raw values beside the enum, so rewording a title here leaves stored
 * values valid.
 */
#include "app/settings/QuellmarchSettingsCategory.h"

using namespace Qt::StringLiterals;

namespace settingsCategory {

QString title(QuellmarchSettingsCategory category)
{
    // No default label, so compilers can warn when a new category lacks a title; the same holds
    // for the two switches below.
    switch (category) {
    case QuellmarchSettingsCategory::general:
        return u"General"_s;
    case QuellmarchSettingsCategory::tracking:
        return u"Tracking"_s;
    case QuellmarchSettingsCategory::classifications:
        return u"Classifications"_s;
    case QuellmarchSettingsCategory::notifications:
        return u"Notifications"_s;
    case QuellmarchSettingsCategory::privacy:
        return u"Privacy"_s;
    case QuellmarchSettingsCategory::shortcuts:
        return u"Shortcuts"_s;
    case QuellmarchSettingsCategory::appearance:
        return u"Appearance"_s;
    case QuellmarchSettingsCategory::data:
        return u"Data"_s;
    case QuellmarchSettingsCategory::about:
        return u"About"_s;
    }
    // Only a value outside the enumerators gets here, and it yields a null string.
    return {};
}

QString systemImage(QuellmarchSettingsCategory category)
{
    switch (category) {
    case QuellmarchSettingsCategory::general:
        return u"gearshape"_s;
    case QuellmarchSettingsCategory::tracking:
        return u"scope"_s;
    case QuellmarchSettingsCategory::classifications:
        return u"tag"_s;
    case QuellmarchSettingsCategory::notifications:
        return u"bell"_s;
    case QuellmarchSettingsCategory::privacy:
        return u"lock.shield"_s;
    case QuellmarchSettingsCategory::shortcuts:
        return u"keyboard"_s;
    case QuellmarchSettingsCategory::appearance:
        return u"circle.lefthalf.filled"_s;
    case QuellmarchSettingsCategory::data:
        return u"externaldrive"_s;
    case QuellmarchSettingsCategory::about:
        return u"info.circle"_s;
    }
    // As with the title, a null string stands for a value outside the enumerators.
    return {};
}

std::optional<QString> subtitle(QuellmarchSettingsCategory category)
{
    switch (category) {
    case QuellmarchSettingsCategory::general:
        return u"How Vantorelle starts up, and what a new session begins with."_s;
    case QuellmarchSettingsCategory::tracking:
        return u"What Vantorelle watches while a session is running."_s;
    case QuellmarchSettingsCategory::classifications:
        return u"What counts as focused, distracting, or neither."_s;
    case QuellmarchSettingsCategory::notifications:
        return u"Optional alerts when a session finishes."_s;
    case QuellmarchSettingsCategory::privacy:
        return u"What is recorded, and what never is."_s;
    case QuellmarchSettingsCategory::shortcuts:
        return u"Run Vantorelle from the keyboard."_s;
    case QuellmarchSettingsCategory::appearance:
        return u"How Vantorelle looks on this computer."_s;
    case QuellmarchSettingsCategory::data:
        return u"Export, back up, restore, or delete."_s;
    // About has no subtitle at all, which callers can tell apart from an empty one.
    case QuellmarchSettingsCategory::about:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace settingsCategory
