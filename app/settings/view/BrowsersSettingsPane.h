#pragma once

#include "app/diagnostics/BrowserDiagnosticsViewModel.h"
#include "app/diagnostics/SetupDiagnosticsViewModel.h"
#include "app/settings/view/SettingsNotice.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class BrowserDiagnosticsView;
class BrowsersPaneModel;
class SessionManager;
class StatusBadge;
class VTDisclosure;
class VTTextBlock;

// Whether browser tracking through Google Chrome is ready, above the
// Tracking settings: Chrome's row with a badge and a sentence, the last
// bridge error while the row needs attention, and the "Advanced and
// troubleshooting" disclosure holding the browser diagnostics screen (made
// when first opened). It refreshes while shown, every two seconds and when
// the app becomes active (BrowsersPaneModel); nothing runs while hidden.
class BrowsersSettingsPane final : public QWidget
{
    Q_OBJECT
public:
    // `diagnostics` absent: the disclosure holds no diagnostics screen;
    // `setupTest` absent: that screen runs no setup test.
    BrowsersSettingsPane(BrowserTrackingCoordinator& coordinator, SessionManager& sessionManager,
        std::optional<BrowserDiagnosticsViewModel::Environment> diagnostics,
        std::optional<SetupDiagnosticsViewModel::Environment> setupTest, QWidget* parent = nullptr);
    ~BrowsersSettingsPane() override;

    BrowsersPaneModel& model() const { return *m_model; }
    StatusBadge* badge() const { return m_badge; }
    VTTextBlock* rowTexts() const { return m_texts; }
    // The bridge warning while shown; null otherwise.
    SettingsNotice* bridgeWarning() const { return m_warning; }
    VTDisclosure* disclosure() const { return m_disclosure; }
    BrowserDiagnosticsView* diagnosticsView() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshRow();
    void ensureDiagnosticsView();

    BrowsersPaneModel* m_model;
    std::optional<BrowserDiagnosticsViewModel::Environment> m_diagnostics;
    std::optional<SetupDiagnosticsViewModel::Environment> m_setupTest;
    QWidget* m_row;
    VTTextBlock* m_texts;
    StatusBadge* m_badge;
    QWidget* m_warningSlot;
    QPointer<SettingsNotice> m_warning;
    VTDisclosure* m_disclosure;
    QPointer<BrowserDiagnosticsView> m_diagnosticsView;
};
