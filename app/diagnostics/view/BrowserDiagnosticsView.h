#pragma once

#include "app/design/containers/VTAlert.h"
#include "app/diagnostics/BrowserDiagnosticsViewModel.h"
#include "app/diagnostics/SetupDiagnosticsViewModel.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class ApplicationIconCache;
class BrowserDiagnosticsRow;
class BusyIndicator;
class QDialog;
class QVBoxLayout;
class VTButton;
class VTTextBlock;

// The browser diagnostics screen of the settings' Browsers pane: one
// collapsible row for Google Chrome with its readiness, the verdict on the
// last browser event and the last connection test, per-row controls, and a
// bottom row that runs the setup test, refreshes, copies a summary and shows
// the model's last sentence. It refreshes each time it is shown and keeps no
// timer; all it shows comes from its model, which it owns.
//
// "Run Setup Test" asks for the setup test through setupTestRequested().
// Once enableSetupTest() has given the screen what the test reads, the screen
// runs it itself: the results sheet opens at once and the run follows; the
// sheet's actions repair the host registration, open Chrome's extensions
// page or ask for notifications, and run the test again.
class BrowserDiagnosticsView final : public QWidget
{
    Q_OBJECT

public:
    BrowserDiagnosticsView(BrowserTrackingCoordinator& coordinator,
        BrowserDiagnosticsViewModel::Environment environment, QWidget* parent = nullptr,
        ApplicationIconCache* icons = nullptr);
    ~BrowserDiagnosticsView() override;

    BrowserDiagnosticsViewModel& viewModel() const { return *m_model; }
    std::optional<bridge::SupportedBrowser> registrationToRemove() const { return m_registrationToRemove; }
    bool isSetupTestRunning() const { return m_setupTestRunning; }

    // The rows shown, in order (Google Chrome's only).
    QList<BrowserDiagnosticsRow*> rows() const;
    QWidget* firstLoadRow() const { return m_firstLoadRow; }
    VTButton* runSetupTestButton() const { return m_runSetupTest; }
    VTButton* refreshButton() const { return m_refresh; }
    VTButton* copySummaryButton() const { return m_copySummary; }
    BusyIndicator* busyIndicator() const { return m_busy; }
    VTTextBlock* messageLine() const { return m_messageLine; }
    // The screen's setup test model, created from the screen's coordinator;
    // owned by the screen. Call once.
    SetupDiagnosticsViewModel& enableSetupTest(SetupDiagnosticsViewModel::Environment environment);
    SetupDiagnosticsViewModel* setupViewModel() const { return m_setupModel; }
    // The results sheet while it is shown.
    QDialog* setupTestSheet() const { return m_setupTestSheet; }
    // Carries out the sheet's recommended action.
    void performSetupAction(SetupTestAction action);

    // The removal question while it is asked.
    VTAlert* removalConfirmation() const { return m_removalConfirmation; }

public slots:
    void setSetupTestRunning(bool running);
    // Reads the model again; "Last valid event" is measured from now.
    void updateFromModel();

signals:
    void setupTestRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void askToRemove(bridge::SupportedBrowser browser);
    void runSetupTest();
    void answerRemoval(bool remove);

    BrowserDiagnosticsViewModel* m_model;
    ApplicationIconCache* m_icons;
    std::optional<bridge::SupportedBrowser> m_registrationToRemove;
    bool m_setupTestRunning = false;
    QWidget* m_firstLoadRow;
    QVBoxLayout* m_rowsLayout;
    QList<BrowserDiagnosticsRow*> m_rows;
    VTButton* m_runSetupTest;
    VTButton* m_refresh;
    BusyIndicator* m_busy;
    VTButton* m_copySummary;
    VTTextBlock* m_messageLine;
    QPointer<VTAlert> m_removalConfirmation;
    SetupDiagnosticsViewModel* m_setupModel = nullptr;
    QPointer<QDialog> m_setupTestSheet;
};
