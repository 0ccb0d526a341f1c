#pragma once

#include "app/settings/QuellmarchSettingsCategory.h"
#include "app/settings/SettingsSectionsState.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>

class BrowsersSettingsPane;
class PageHeader;
class SettingsSectionsFrame;
class QScrollArea;
class QVBoxLayout;
class VTNavigationRow;

// The settings: a sidebar of the nine categories and a detail column with
// the selected one's header and groups. Shown twice by the app, as the
// Settings window (`embedded` false) and in the main window's Settings
// destination (true); each copy starts on General and keeps its own
// category, shared pane state and login-item service, while both edit the
// same preferences and services, so a change in one shows in the other.
class QuellmarchSettingsView : public QWidget
{
    Q_OBJECT
public:
    QuellmarchSettingsView(
        const SettingsSectionsState::Services& services, bool embedded, QWidget* parent = nullptr);
    ~QuellmarchSettingsView() override;

    bool isEmbedded() const { return m_embedded; }
    QuellmarchSettingsCategory category() const { return m_category; }
    void setCategory(QuellmarchSettingsCategory category);
    // The sidebar row that holds keyboard focus, if any.
    std::optional<QuellmarchSettingsCategory> focusedCategory() const;
    // Puts the keyboard on the selected category's row, as the Settings
    // window opens: left on the control last used, the first arrow key meant
    // for the sidebar would go to that control.
    void focusSelectedCategory();

    SettingsSectionsState& state() { return *m_state; }
    SettingsSectionsFrame* sections() const { return m_sections; }
    // Shown between the header and the groups while Tracking is; made each
    // time Tracking is chosen, and only with browser tracking's coordinator.
    BrowsersSettingsPane* browsersPane() const;
    PageHeader* header() const { return m_header; }
    VTNavigationRow* sidebarRow(QuellmarchSettingsCategory category) const;
    QScrollArea* detailScrollArea() const { return m_detail; }
    // 760 while Tracking is shown, else 680.
    int detailIdealWidth() const;

    // The Settings window's size as it first opens.
    static constexpr int windowOpeningWidth = 880;
    static constexpr int windowOpeningHeight = 520;
    static constexpr int sidebarWidth = 196;
    static constexpr int detailMaximumColumnWidth = 720;
    // Beside the detail column; the trailing one holds the scroll bar of a
    // category that scrolls.
    static constexpr int detailSidePadding = 24;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSidebar(QWidget* sidebar);
    void refreshDetail();

    bool m_embedded;
    QuellmarchSettingsCategory m_category = QuellmarchSettingsCategory::general;
    SettingsSectionsState* m_state;
    std::map<QuellmarchSettingsCategory, VTNavigationRow*> m_rows;
    QScrollArea* m_detail = nullptr;
    QVBoxLayout* m_detailColumn = nullptr;
    PageHeader* m_header = nullptr;
    SettingsSectionsFrame* m_sections = nullptr;
    QPointer<BrowsersSettingsPane> m_browsersPane;
};
