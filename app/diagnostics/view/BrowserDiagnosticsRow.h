/*
 * Declares the two widgets that make up one browser's entry on the diagnostics screen: a clickable
 * header line and the collapsible row around it. Data comes in through present(), and the user's
 * choices go out as signals, so the row needs no knowledge of the model behind the screen. The
 * view builds and deletes rows as the list of records changes, so a pointer taken from a row
 * should not be kept across an update.
 */
#pragma once

#include "app/diagnostics/BrowserConnectionTestResult.h"
#include "app/diagnostics/BrowserDiagnosticStatus.h"
#include "common/values/Date.h"

#include <QAbstractButton>
#include <QWidget>
#include <optional>

// This header only needs pointers to these types. A file that calls into one of them through an
// accessor must include that type's own header.
class ActivityIconView;
class ApplicationIconCache;
class InlineOrStackedLayout;
class LabelledValueList;
class QMenu;
class StatusBadge;
class VTButton;
class VTTextBlock;

// The clickable label line of a browser row: a chevron, the browser's icon,
// its name over the row sentence, and the readiness badge.
class BrowserDiagnosticsRowHeader final : public QAbstractButton
{
    Q_OBJECT

public:
    BrowserDiagnosticsRowHeader(
        bridge::SupportedBrowser browser, ApplicationIconCache* icons, QWidget* parent);
    void setState(const QString& sentence, BrowserDiagnosticRowState state);
    void setExpanded(bool expanded);

    VTTextBlock* texts() const { return m_texts; }
    StatusBadge* badge() const { return m_badge; }
    ActivityIconView* icon() const { return m_icon; }

    static constexpr int chevronWidth = 14;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bridge::SupportedBrowser m_browser;
    ActivityIconView* m_icon;
    VTTextBlock* m_texts;
    StatusBadge* m_badge;
    // The row below has a flag of the same name. A change of expansion has to reach both, or the
    // header and the row disagree.
    bool m_expanded = false;
};

// One collapsible browser row of the diagnostics screen, collapsed at
// first. It only shows what it is given and reports the user's choices.
class BrowserDiagnosticsRow final : public QWidget
{
    Q_OBJECT

public:
    // Mind the order: the parent comes before the icon cache here, the reverse of the header's
    // constructor. Both may be left out.
    explicit BrowserDiagnosticsRow(
        bridge::SupportedBrowser browser, QWidget* parent = nullptr, ApplicationIconCache* icons = nullptr);

    // `now` dates "Last valid event"; `testing` disables "Test Connection".
    void present(const BrowserDiagnosticStatus& status, std::optional<BrowserConnectionTestResult> testResult,
        bool testing, Date now);

    bridge::SupportedBrowser browser() const { return m_browser; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    BrowserDiagnosticsRowHeader* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    LabelledValueList* statusValues() const { return m_values; }
    QWidget* liveBlock() const { return m_liveBlock; }
    LabelledValueList* liveValues() const { return m_liveValues; }
    LabelledValueList* lastValidEvent() const { return m_lastValid; }
    VTTextBlock* issueLine() const { return m_issueLine; }
    VTTextBlock* testResultLine() const { return m_testResultLine; }
    VTButton* testConnectionButton() const { return m_testConnection; }
    VTButton* extensionsPageButton() const { return m_extensionsPage; }
    VTButton* nativeHostButton() const { return m_nativeHost; }
    QMenu* nativeHostMenu() const { return m_nativeHostMenu; }
    InlineOrStackedLayout* controlsLayout() const { return m_controlsLayout; }

signals:
    // Connected straight to the model's testConnection(), so the two signatures must stay
    // compatible.
    void testConnectionRequested(bridge::SupportedBrowser browser);
    void extensionsPageRequested(bridge::SupportedBrowser browser);
    // Carries no browser, unlike its neighbours: the view answers it with the model's refresh().
    void checkRegistrationRequested();
    void repairRegistrationRequested(bridge::SupportedBrowser browser);
    // Only a request: the view asks the user to confirm first, whereas a repair request goes to
    // the model at once.
    void removeRegistrationRequested(bridge::SupportedBrowser browser);

private:
    // There is no setter, so a row stays with the browser it was built for. The view reuses rows
    // by position and relies on this.
    bridge::SupportedBrowser m_browser;
    bool m_expanded = false;
    BrowserDiagnosticsRowHeader* m_header;
    QWidget* m_content;
    LabelledValueList* m_values;
    QWidget* m_liveBlock;
    LabelledValueList* m_liveValues;
    LabelledValueList* m_lastValid;
    VTTextBlock* m_issueLine;
    VTTextBlock* m_testResultLine;
    VTButton* m_testConnection;
    VTButton* m_extensionsPage;
    VTButton* m_nativeHost;
    QMenu* m_nativeHostMenu;
    InlineOrStackedLayout* m_controlsLayout;
};
