#pragma once

#include "app/design/containers/VTAlert.h"
#include "app/review/HistoryListModel.h"
#include "app/review/HistorySessionMetrics.h"
#include "app/review/HistoryTexts.h"
#include "app/review/SessionExportFlow.h"

#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HistorySessionList;
class ModelContext;
class PageHeader;
class PersistentModel;
class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;
class SessionManager;
class StudySession;
class VTButton;
class VTMenuButton;
class VTMetric;
class VTTextBlock;
class WallClockProviding;

// What the history reaches besides its inputs.
struct HistoryViewServices
{
    SessionManager& sessionManager;
    // Change signals of the store: rows and figures follow edits of the
    // listed sessions. Also where a row's timeline is read from.
    ModelContext* modelContext = nullptr;
    // Saving a session to a file; without one the export items stay disabled.
    SessionExporting* exporter = nullptr;
    // Where an export failure is reported (the session manager's error text).
    std::function<void(const QString&)> reportFailure;
    // Without one: the system clock.
    const WallClockProviding* wallClock = nullptr;
    // Read anew for every evaluation; without one: the user's current calendar.
    std::function<AnalyticsCalendar()> calendar;
    QLocale locale = QLocale();
    // The sessions' figures, kept across pages; without one the page keeps
    // its own.
    std::shared_ptr<HistorySessionMetrics> metrics;
};

// The History destination: every stored session in date sections, with the
// page header and its selection actions, the summary of the matching
// sessions, the toolbar (search, filter and sort menus, "Clear"), the empty
// states, single and bulk deletion with their confirmations, the row menu
// with receipt, export and the metadata editor. The list is virtual: rows
// exist only on screen. State lives as long as the view.
class HistoryView : public QWidget
{
    Q_OBJECT

public:
    using DateFilter = HistoryListModel::DateFilter;
    using StatusFilter = HistoryListModel::StatusFilter;
    using SortOrder = HistoryListModel::SortOrder;
    using SessionList = HistoryListModel::SessionList;
    using SessionAction = std::function<void(const std::shared_ptr<StudySession>&)>;
    enum class State { noSessions, nothingMatches, list };

    static constexpr int maximumWidth = 1240;
    static constexpr int margin = 40;
    // At most this many matching sessions whose figures the store does not
    // keep are worked out before the page is shown; with more, the rows on
    // screen work out their own and the rest follow in slices.
    static constexpr std::size_t workedOutBeforeShowingAtMost = 32;

    HistoryView(HistoryViewServices services, SessionList sessions, SessionAction onOpenReplay,
        QWidget* parent = nullptr);
    ~HistoryView() override;

    // A new list from the store. When its identifiers differ from the last
    // ones, the selection and the subject filter are reconciled.
    void setSessions(SessionList sessions);
    const HistoryListModel& model() const { return m_model; }

    // ---- state changes (each updates the screen) -------------------------------
    void setSearchText(const QString& text);
    void setDateFilter(DateFilter filter);
    void setSubjectFilter(const QString& subject);
    void setStatusFilter(StatusFilter filter);
    void setSortOrder(SortOrder order);
    void clearFilters();
    void enterSelectionMode();
    void exitSelectionMode();
    void selectAll();
    // A click on a row: toggles it while selecting, else opens the review.
    void activate(const std::shared_ptr<StudySession>& session);
    void requestBulkDeletion();
    void confirmBulkDeletion();
    // The Delete key: in selection mode asks for the bulk deletion only under
    // its guard; outside it, with the list's current row, asks about that row.
    void deleteCommand();
    void requestDeletion(const std::shared_ptr<StudySession>& session);
    void confirmSingleDeletion();
    void cancelSingleDeletion();
    void createReceipt(const std::shared_ptr<StudySession>& session);
    void editSession(const std::shared_ptr<StudySession>& session);
    void startExport(const std::shared_ptr<StudySession>& session, SessionExporting::Format format);
    void showToday();
    // Evaluates everything again (the time or the calendar moved on). Rows
    // on screen are read again when their session is among `changed`.
    void refresh(const QSet<QUuid>& changed = {});
    // A new search, filter or sort: the list shown from its top.
    void refreshFromTop();

    // ---- what is shown ------------------------------------------------------------
    State state() const { return m_state; }
    // The summary waits for figures still being worked out.
    bool figuresPending() const { return m_figuresPending; }
    const SessionList& filtered() const { return m_filtered; }
    const std::optional<QString>& exportMessage() const { return m_exportMessage; }
    const std::optional<QUuid>& pendingDeletionID() const { return m_pendingDeletion; }
    HistorySessionList* list() const { return m_list; }
    QMenu* filterMenu() const { return m_filterMenu; }
    QMenu* sortMenu() const { return m_sortMenu; }
    // The row menu of a session as it would open (null for an active one).
    QMenu* makeRowMenu(const std::shared_ptr<StudySession>& session);
    // The header actions folded into one menu button ("Actions" / "Selection").
    bool actionsFolded() const;
    VTAlert* singleDeleteConfirmation() const { return m_singleConfirmation; }
    VTAlert* bulkDeleteConfirmation() const { return m_bulkConfirmation; }
    QDialog* editorSheet() const { return m_editorSheet; }
    QDialog* receiptSheet() const { return m_receiptSheet; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape leaves selection mode, as Done does.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeHeaderBlock();
    QWidget* makeSelectionBar();
    QWidget* makeSummary();
    QWidget* makeToolbar();
    QWidget* makeEmptyState(bool noSessions);
    void rebuildFilterMenu();
    void rebuildSortMenu();
    void rebuildActionsMenu();
    void updateSelectionControls(bool selectionChanged = true);
    void updateActionsFold();
    // Without metrics: the figures are still being worked out.
    void updateSummary(const std::optional<ReceiptMetrics>& metrics);
    // One slice of working out the matching sessions' figures that the
    // store did not keep; the summary follows once all are known.
    void fillFigures();
    void updateToolbar();
    // Fonts, colours and symbols that follow the appearance.
    void applyAppearance();
    void updateExportLine();
    void recordChanged(PersistentModel* record);
    void scheduleRowRefresh();
    std::shared_ptr<StudySession> sessionWithID(const QUuid& id) const;
    HistoryRowValues rowValues(const StudySession& session) const;

    HistoryViewServices m_services;
    std::unique_ptr<WallClockProviding> m_ownClock;
    HistoryListModel m_model;
    // The listed sessions' metrics, forgotten as each session changes.
    std::shared_ptr<HistorySessionMetrics> m_metrics;
    SessionAction m_onOpenReplay;
    SessionList m_filtered;
    std::vector<QUuid> m_ids;
    State m_state = State::list;
    QStringList m_subjectOptions;
    std::optional<HistorySummaryValues> m_summaryValues;

    std::optional<QUuid> m_pendingDeletion;
    std::optional<QUuid> m_editingSession;
    std::optional<QUuid> m_receiptSource;
    std::optional<QString> m_exportMessage;
    QSet<QUuid> m_changedSessions;
    bool m_rowRefreshPending = false;
    bool m_figuresPending = false;
    bool m_painted = false;
    // Where the next slice of fillFigures() starts in m_filtered.
    std::size_t m_fillNext = 0;
    QTimer* m_fill = nullptr;

    QWidget* m_headerBlock = nullptr;
    PageHeader* m_pageHeader = nullptr;
    QWidget* m_actionsHost = nullptr;
    QWidget* m_selectionBar = nullptr;
    VTButton* m_selectButton = nullptr;
    QLabel* m_selectionCount = nullptr;
    VTButton* m_selectAllButton = nullptr;
    VTButton* m_deleteSelectedButton = nullptr;
    VTButton* m_doneButton = nullptr;
    QToolButton* m_actionsButton = nullptr;
    QMenu* m_actionsMenu = nullptr;
    QWidget* m_summary = nullptr;
    VTMetric* m_studyTime = nullptr;
    VTMetric* m_sessionCount = nullptr;
    VTMetric* m_focusScore = nullptr;
    QWidget* m_toolbar = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_clearSearch = nullptr;
    VTMenuButton* m_filterButton = nullptr;
    QMenu* m_filterMenu = nullptr;
    QToolButton* m_sortButton = nullptr;
    QMenu* m_sortMenu = nullptr;
    VTButton* m_clearFiltersLink = nullptr;
    VTTextBlock* m_exportLine = nullptr;
    QStackedWidget* m_body = nullptr;
    HistorySessionList* m_list = nullptr;
    QWidget* m_noSessions = nullptr;
    QWidget* m_nothingMatches = nullptr;

    QPointer<VTAlert> m_singleConfirmation;
    QPointer<VTAlert> m_bulkConfirmation;
    QPointer<QDialog> m_editorSheet;
    QPointer<QDialog> m_receiptSheet;
};
