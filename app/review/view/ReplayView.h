#pragma once

#include "app/design/containers/VTAlert.h"
#include "app/review/ReplayDerivation.h"
#include "app/review/ReplayTexts.h"
#include "app/review/SessionExportFlow.h"
#include "app/review/view/GroupedActivityList.h"
#include "app/review/view/RawLogTable.h"
#include "app/visuals/view/AttentionTimelineView.h"

#include <QComboBox>
#include <QDialog>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ModelContext;
class PersistentModel;
class PreferencesStore;
class QuellmarchPage;
class QVBoxLayout;
class SessionManager;
class StudySession;
class VTButton;
class VTDisclosure;
class VTSegmentedControl;
class WallClockProviding;

// What the review reaches besides its inputs.
struct ReplayViewServices
{
    SessionManager& sessionManager;
    PreferencesStore& preferences;
    // Change signals of the store: the page derives again when its session
    // or one of its records changes. Without it the page derives only when
    // asked (refresh()).
    ModelContext* modelContext = nullptr;
    // Saving a session to a file; without one the export items stay disabled.
    SessionExporting* exporter = nullptr;
    // Where an export failure is reported: the session manager's published
    // error text, which the main window's banner shows.
    std::function<void(const QString&)> reportFailure;
    // "Show in Browser" of a local PDF: pdf, browser bundle, session.
    std::function<void(const QUuid&, const QString&, const QUuid&)> showLocalPDFInBrowser;
    const WallClockProviding* wallClock = nullptr;
    QLocale locale = QLocale();
    QTimeZone timeZone = QTimeZone::systemTimeZone();
};

// The session review: one stored session in full (header with actions,
// picker, score tiles, study breakdown with the calculation method, the
// attention timeline with its selection card, time away, activity details
// grouped or raw, notes) and the sheets and dialog its actions open; an
// empty state without a session. Everything shown is derived once per change
// of the session or its records and shared by all sections. The main window
// owns which session is reviewed; this page only asks (onSelect, onBack).
class ReplayView : public QWidget
{
    Q_OBJECT
    // How the student left the page (see vtKeptPageStateProperty): a page
    // built anew for the same session opens its details, chooses its rows
    // and scrolls as the old one was.
    Q_PROPERTY(QVariant vtKeptPageState READ keptPageState WRITE setKeptPageState)

public:
    using SessionList = std::vector<std::shared_ptr<StudySession>>;
    using SessionAction = std::function<void(const std::shared_ptr<StudySession>&)>;

    ReplayView(ReplayViewServices services, std::shared_ptr<StudySession> session, SessionList sessions,
        SessionAction onSelect, std::function<void()> onBack, QWidget* parent = nullptr);
    ~ReplayView() override;

    // Another session (or none) comes under review: the selection, the
    // activity mode and both disclosures and the export message reset.
    void setSession(std::shared_ptr<StudySession> session, SessionList sessions);
    const std::shared_ptr<StudySession>& session() const { return m_session; }
    const SessionList& sessions() const { return m_sessions; }
    // The figures as last derived; null without a session.
    const ReplayDerivation* derivation() const { return m_derivation.get(); }
    // Derives again from the stored records and updates every section.
    void refresh();

    // ---- view state ----------------------------------------------------------
    const std::optional<QUuid>& selectedSegmentID() const { return m_selectedSegmentID; }
    void selectSegment(const std::optional<QUuid>& id);
    void clearSelection() { selectSegment(std::nullopt); }
    replay::ActivityMode activityMode() const { return m_activityMode; }
    void setActivityMode(replay::ActivityMode mode);
    bool showsActivityDetails() const { return m_showsActivityDetails; }
    void setShowsActivityDetails(bool shown);
    bool showsMethodDetail() const { return m_showsMethodDetail; }
    void setShowsMethodDetail(bool shown);
    const std::optional<QString>& exportMessage() const { return m_exportMessage; }
    QVariant keptPageState() const;
    // Takes over a state of a page of the same session; any other is ignored.
    void setKeptPageState(const QVariant& state);

    // ---- actions ---------------------------------------------------------------
    bool canCreateReceipt() const;
    bool isSessionActive() const;
    void createReceipt();
    void editDetails();
    void requestDeletion();
    void deleteSession();
    void cancelDeletion();
    void startExport(SessionExporting::Format format);
    void showToday();
    void editPDFLabel(const QUuid& segmentID);

    // ---- what is on screen -----------------------------------------------------
    QDialog* editorSheet() const { return m_editorSheet; }
    QDialog* pdfLabelSheet() const { return m_pdfLabelSheet; }
    QDialog* receiptSheet() const { return m_receiptSheet; }
    VTAlert* deleteConfirmation() const { return m_deleteConfirmation; }
    QMenu* actionsMenu() const { return m_actionsMenu; }
    QComboBox* picker() const { return m_picker; }
    AttentionTimelineView* timeline() const { return m_timeline; }
    RawLogTable* rawLog() const { return m_rawLog; }
    GroupedActivityList* groupedList() const { return m_groupedList; }
    QuellmarchPage* page() const { return m_page; }
    const std::optional<QUuid>& pendingDeletionID() const { return m_pendingDeletion; }

    static constexpr int pickerIdealWidth = 300;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Sections (ReplayViewSections.cpp).
    QWidget* makeEmptyState();
    QWidget* makeHeader();
    QWidget* makeActionsBar();
    QWidget* makePickerRow();
    QWidget* makeExportLine();
    QWidget* makeScoreOverview();
    QWidget* makeStudyBreakdown();
    QWidget* makeMethodSection();
    QWidget* makeTimelineSection();
    QWidget* makeSelectionCard();
    QWidget* makeNoInputPeriodsSlot();
    QWidget* makeActivityDetails();
    QWidget* makeActivityContent();
    QWidget* makeNotes();

    void rebuild();
    // Only the activity details, for a change of their mode or disclosure.
    void rebuildActivitySection();
    // What decides which widgets the page holds; while it stays the same,
    // new figures go into the widgets there are instead of new ones.
    QString pageShape() const;
    // Registers how a section takes new figures of the same session in place.
    void onFigures(std::function<void()> update);
    void rebuildSelectionCard();
    void rebuildActivityContent();
    void rebuildExportLine();
    void fillActionsMenu();
    void recordChanged(PersistentModel* record);
    // Where the keyboard was in a part of the page that is built anew, so
    // that the same control of the new part gets it back.
    struct FocusPlace
    {
        QString name;
        int ordinal = -1;
        std::optional<QUuid> rawRow;
    };
    std::optional<FocusPlace> takeFocusFrom(QWidget* part);
    void giveFocusBack(const std::optional<FocusPlace>& place, QWidget* part);
    // Runs `change` and scrolls the page so that `anchor` stays where it is
    // on screen, whatever grew or shrank above it.
    void keepInPlace(QWidget* anchor, const std::function<void()>& change);
    void scheduleRefresh();
    void choosePickerIndex(int index);

    ReplayViewServices m_services;
    std::shared_ptr<StudySession> m_session;
    SessionList m_sessions;
    SessionAction m_onSelect;
    std::function<void()> m_onBack;
    std::shared_ptr<const ReplayDerivation> m_derivation;

    std::optional<QUuid> m_editingSession;
    std::optional<QUuid> m_pendingDeletion;
    std::optional<QUuid> m_receiptSource;
    replay::ActivityMode m_activityMode = replay::ActivityMode::grouped;
    bool m_showsActivityDetails = false;
    bool m_showsMethodDetail = false;
    std::optional<QUuid> m_selectedSegmentID;
    std::optional<QString> m_exportMessage;
    bool m_refreshPending = false;

    QuellmarchPage* m_page = nullptr;
    QPointer<QComboBox> m_picker;
    QPointer<AttentionTimelineView> m_timeline;
    QPointer<QWidget> m_cardSlot;
    QPointer<QWidget> m_exportSlot;
    QPointer<QWidget> m_activitySlot;
    QPointer<RawLogTable> m_rawLog;
    QPointer<GroupedActivityList> m_groupedList;
    QPointer<QWidget> m_column;
    QPointer<QWidget> m_activitySection;
    QString m_shape;
    std::vector<std::function<void()>> m_figureUpdates;
    std::vector<std::function<void()>> m_activityFigureUpdates;
    bool m_buildingActivity = false;
    // Where a kept state scrolls the page to once it is shown and laid out.
    std::optional<int> m_keptScroll;
    QPointer<QMenu> m_actionsMenu;
    QPointer<QDialog> m_editorSheet;
    QPointer<QDialog> m_pdfLabelSheet;
    QPointer<QDialog> m_receiptSheet;
    QPointer<VTAlert> m_deleteConfirmation;
};
