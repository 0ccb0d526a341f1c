// The Appearance category: the theme.
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/VTSegmentedControl.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/preferences/PreferencesStore.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/view/SettingsSectionsFrame.h"

using namespace Qt::StringLiterals;

namespace {

// Gives the position in allCases, which is also the segment's index: the second case yields 1. A
// value missing from the list yields the list's size, one past the last segment.
int indexOf(QuellmarchAppearance appearance)
{
    const auto cases = allCases<QuellmarchAppearance>();
    return static_cast<int>(std::find(cases.begin(), cases.end(), appearance) - cases.begin());
}

} // namespace

// The store holds the choice and the control only mirrors it, so the store must outlive the
// control.
void SettingsSectionsFrame::buildAppearance()
{
    PreferencesStore* p = &m_state.preferences();
    addGroup([p] {
        auto* section = new VTSettingsSection(u"Appearance"_s, std::nullopt);
        section->setObjectName(u"settings.group.appearance"_s);
        // One segment per case, in case order, named after the case.
        QStringList titles;
        for (QuellmarchAppearance appearance : allCases<QuellmarchAppearance>()) {
            QString name = toRawValue(appearance);
            // Needs a raw value that is not empty. For example, "light" would become "Light".
            name[0] = name[0].toUpper();
            titles << name;
        }
        auto* theme = new VTSegmentedControl(titles);
        theme->setObjectName(u"settings.theme"_s);
        theme->setAccessibleName(u"Theme"_s);
        theme->setFixedWidth(240);
        // Set before the connection below, so the starting selection cannot reach the handler.
        theme->setCurrentIndex(indexOf(p->appearance()));
        QObject::connect(theme, &VTSegmentedControl::activated, theme, [p](int index) {
            const auto cases = allCases<QuellmarchAppearance>();
            // Guards the array access that follows, as the index comes from the control as a plain
            // int.
            if (index < 0 || index >= static_cast<int>(cases.size()))
                return;
            const QuellmarchAppearance chosen = cases[static_cast<std::size_t>(index)];
            // Picking the theme already in force writes nothing.
            if (chosen != p->appearance())
                p->setAppearance(chosen);
        });
        // Changes made elsewhere move the segment too.
        QObject::connect(p, &PreferencesStore::appearanceChanged, theme,
            [theme](QuellmarchAppearance appearance) { theme->setCurrentIndex(indexOf(appearance)); });
        section->addRow(new VTSettingsRow(
            u"Theme"_s, u"System follows the current desktop Light or Dark setting."_s, QString(), theme));
        return section;
    });
}
