#pragma once

#include "app/design/controls/StatusBadge.h"
#include "app/design/tokens/VTPalette.h"
#include "app/diagnostics/SetupTestReport.h"

#include <QList>
#include <QWidget>
#include <functional>

class BusyIndicator;
class QDialog;
class QStackedLayout;
class QVBoxLayout;
class SetupDiagnosticsViewModel;
class VTButton;
class VTDisclosure;
class VTFitLayout;
class VTTextBlock;

// The setup test's sheet: "Checking Vantorelle setup…" until the model has a
// report, then the overall verdict, one row per check, the recommended
// action and the privacy statement; "Run Again", "Copy Report" and "Done"
// with the model's last sentence in the footer. It computes nothing of the
// test and keeps no state: it shows the model and forwards the user's
// choices.
class SetupTestResultsView final : public QWidget
{
    Q_OBJECT

public:
    using RunAgain = std::function<void()>;
    using Perform = std::function<void(SetupTestAction)>;

    static inline const QString sheetTitle = QStringLiteral("Vantorelle Setup Test");
    static inline const QString sheetSubtitle
        = QStringLiteral("Checks local readiness without creating a session or recording activity.");
    static inline const QString privacyText = QStringLiteral(
        "The test uses one synthetic in-memory activity sample, checks whether the local data store can be "
        "read, and reads connection metadata. It does not create or change sessions. The copied report "
        "excludes subjects, goals, recorded application names, URLs, hostnames, page titles, paths, typed "
        "text, browsing history, and authentication data.");

    SetupTestResultsView(
        SetupDiagnosticsViewModel& model, RunAgain runAgain, Perform perform, QWidget* parent = nullptr);

    // The sheet over `anchor`'s window, open; it deletes itself when closed.
    static QDialog* present(
        QWidget* anchor, SetupDiagnosticsViewModel& model, RunAgain runAgain, Perform perform);

    static QString symbol(SetupTestStatus status);
    static QuellmarchStatusTone tone(SetupTestStatus status);
    static VTColor tint(SetupTestStatus status);
    static QString symbol(SetupTestKind kind);
    static QString title(SetupTestAction action);
    static QString symbol(SetupTestAction action);

    QWidget* runningState() const { return m_running; }
    QWidget* reportView() const { return m_reportView; }
    // The check rows and the dividers between them, in order.
    const QList<QWidget*>& checkRows() const { return m_rows; }
    const QList<QWidget*>& dividers() const { return m_dividers; }
    QWidget* overallCard() const { return m_overallCard; }
    // Null when the report recommends nothing.
    VTButton* actionButton() const { return m_actionButton; }
    VTDisclosure* privacyDetails() const { return m_privacy; }
    VTButton* runAgainButton() const { return m_runAgain; }
    VTButton* copyReportButton() const { return m_copyReport; }
    VTButton* doneButton() const { return m_done; }
    BusyIndicator* busyIndicator() const { return m_busy; }
    VTTextBlock* messageLine() const { return m_message; }
    VTFitLayout* footerLayout() const { return m_footerLayout; }

signals:
    void doneRequested();

private:
    void update();
    void showReport(const SetupTestReport& report);

    SetupDiagnosticsViewModel& m_model;
    RunAgain m_runAgainCallback;
    Perform m_perform;
    QStackedLayout* m_stack;
    QWidget* m_running;
    QWidget* m_reportView;
    QVBoxLayout* m_reportColumn;
    QWidget* m_reportContent = nullptr;
    std::optional<SetupTestReport> m_shown;
    QList<QWidget*> m_rows;
    QList<QWidget*> m_dividers;
    QWidget* m_overallCard = nullptr;
    VTButton* m_actionButton = nullptr;
    VTDisclosure* m_privacy = nullptr;
    VTButton* m_runAgain;
    VTButton* m_copyReport;
    VTButton* m_done;
    BusyIndicator* m_busy;
    VTTextBlock* m_message;
    VTFitLayout* m_footerLayout;
};
