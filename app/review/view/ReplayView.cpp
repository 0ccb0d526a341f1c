/*
 * Shows one recorded session as a scrolling page and keeps it current. Changes in the model are
 * gathered by scheduleRefresh into a single refresh, which derives the figures anew and then
 * either runs the registered update functions in place or, when the page's shape differs, rebuilds
 * the sections. What the user has chosen, such as the selected segment and the activity mode,
 * lives in members rather than in widgets, so it outlasts a rebuild. Keyboard focus and scroll
 * position are taken before widgets are replaced and given back afterwards. Sheets and the delete
 * dialog open one of a kind at a time.
 */
#include "app/review/view/ReplayView.h"

#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/controls/VTButton.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "app/receipts/SessionReceiptInput.h"
#include "app/receipts/preview/ReceiptPreviewPresenter.h"
#include "app/review/view/GroupedActivityList.h"
#include "app/review/view/LocalPDFLabelEditor.h"
#include "app/review/view/RawLogTable.h"
#include "app/review/view/ReviewSheet.h"
#include "app/review/view/SessionMetadataEditor.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/templates/view/SheetParts.h"
#include "app/visuals/view/AttentionTimelineView.h"
#include "common/time/WallClockProviding.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

ReplayView::ReplayView(ReplayViewServices services, std::shared_ptr<StudySession> session,
    SessionList sessions, SessionAction onSelect, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_session(std::move(session))
    , m_sessions(std::move(sessions))
    , m_onSelect(std::move(onSelect))
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("page.replay"));
    setWindowTitle(QStringLiteral("Session review"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new QuellmarchPage(nullptr);
    layout->addWidget(m_page);

    // The context may be null; then the page refreshes by itself only when the active session
    // changes.
    if (m_services.modelContext) {
        connect(m_services.modelContext, &ModelContext::recordChanged, this,
            [this](PersistentModel* record, const char*) { recordChanged(record); });
        connect(m_services.modelContext, &ModelContext::didRollback, this, &ReplayView::scheduleRefresh);
        connect(m_services.modelContext, &ModelContext::didSave, this, [this] {
            // A deletion shows as a save in which the session went away.
            if (m_session && m_session->isDeleted())
                scheduleRefresh();
        });
    }
    connect(&m_services.sessionManager, &SessionManager::activeSessionChanged, this,
        &ReplayView::scheduleRefresh);
    // Comes last because refresh builds into m_page, which must exist by then. With no session it
    // builds the empty state.
    refresh();
}

ReplayView::~ReplayView()
{
    // Sheets belong to the window, not to this page: close what hangs on it.
    for (QDialog* dialog : {m_editorSheet.data(), m_pdfLabelSheet.data(), m_receiptSheet.data()}) {
        if (dialog)
            dialog->close();
    }
    if (m_deleteConfirmation)
        m_deleteConfirmation->deleteLater();
}

void ReplayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VTPalette::contentBackground.resolved());
}

namespace {
// Written by keptPageState and read by setKeptPageState, which must agree on them.
constexpr QLatin1StringView keptSession("session");
constexpr QLatin1StringView keptMode("activityMode");
constexpr QLatin1StringView keptDetails("activityDetails");
constexpr QLatin1StringView keptMethod("methodDetail");
constexpr QLatin1StringView keptSegment("selectedSegment");
constexpr QLatin1StringView keptRawRow("rawLogRow");
constexpr QLatin1StringView keptScrollValue("scroll");
} // namespace

QVariant ReplayView::keptPageState() const
{
    if (!m_session)
        return {};
    QVariantMap state;
    state.insert(keptSession, m_session->id());
    state.insert(keptMode, int(m_activityMode));
    state.insert(keptDetails, m_showsActivityDetails);
    state.insert(keptMethod, m_showsMethodDetail);
    // A missing key stands for no selection; setKeptPageState tests for the key before it reads
    // it.
    if (m_selectedSegmentID)
        state.insert(keptSegment, *m_selectedSegmentID);
    if (m_rawLog && m_rawLog->focusedSegment())
        state.insert(keptRawRow, *m_rawLog->focusedSegment());
    // A position still waiting to be applied wins over the scroll bar: a page that is kept again
    // before it was shown would otherwise store the bar's present value and lose the user's place.
    state.insert(keptScrollValue, m_keptScroll.value_or(m_page->verticalScrollBar()->value()));
    return state;
}

void ReplayView::setKeptPageState(const QVariant& kept)
{
    const QVariantMap state = kept.toMap();
    // State kept for another session is ignored, since its segment ids and scroll position mean
    // nothing here. An empty variant gives an empty map and a null id, and is turned away in the
    // same manner.
    if (!m_session || state.value(keptSession).toUuid() != m_session->id())
        return;
    m_activityMode = replay::ActivityMode(state.value(keptMode).toInt());
    m_showsActivityDetails = state.value(keptDetails).toBool();
    m_showsMethodDetail = state.value(keptMethod).toBool();
    if (state.contains(keptSegment))
        m_selectedSegmentID = state.value(keptSegment).toUuid();
    // Runs after the members above are set, because the sections are built from them, and before
    // the raw log's row is restored, because it replaces the raw log.
    rebuild();
    if (m_rawLog && state.contains(keptRawRow))
        m_rawLog->setFocusedSegment(state.value(keptRawRow).toUuid());
    m_keptScroll = state.value(keptScrollValue).toInt();
    // A visible page gets no further show event, so the handler is run by hand; the null event
    // makes it skip the base class and only schedule the scrolling.
    if (isVisible())
        showEvent(nullptr);
}

void ReplayView::showEvent(QShowEvent* event)
{
    if (event)
        QWidget::showEvent(event);
    if (!m_keptScroll)
        return;
    // Once the page has its size and its sections their heights: before
    // that the place would be clamped to what a page laid out short holds.
    QTimer::singleShot(0, this, [this] {
        // Looked at again because the page may have been hidden in the meantime; the position then
        // stays stored for the next show. When two timers were queued, the second finds the
        // position already used.
        if (!m_keptScroll || !isVisible())
            return;
        // Handling one layout request can post another for the widget around it, so nested
        // sections settle over several passes. The fixed count keeps this from running without
        // end.
        for (int round = 0; round < 8; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Emptied as it is used, so that a later show does not throw the user back to this
        // position.
        m_page->verticalScrollBar()->setValue(*std::exchange(m_keptScroll, std::nullopt));
    });
}

void ReplayView::setSession(std::shared_ptr<StudySession> session, SessionList sessions)
{
    // Read before m_session is overwritten below. Comparing ids rather than pointers keeps the
    // selection and the open details when the same session is handed in again.
    const auto oldID = m_session ? std::optional<QUuid>(m_session->id()) : std::nullopt;
    const auto newID = session ? std::optional<QUuid>(session->id()) : std::nullopt;
    m_session = std::move(session);
    m_sessions = std::move(sessions);
    if (oldID != newID) {
        m_selectedSegmentID.reset();
        m_activityMode = replay::ActivityMode::grouped;
        m_showsActivityDetails = false;
        m_showsMethodDetail = false;
        m_exportMessage.reset();
    }
    refresh();
}

void ReplayView::refresh()
{
    // Lowered first, so that a timer queued by scheduleRefresh does nothing if refresh was called
    // directly before it fired.
    m_refreshPending = false;
    if (m_session && m_session->isDeleted()) {
        // Sheets and dialogs of a session deleted meanwhile store nothing and close.
        for (QDialog* dialog : {m_editorSheet.data(), m_pdfLabelSheet.data(), m_receiptSheet.data()}) {
            if (dialog)
                dialog->close();
        }
        // The box is closed only if it asks about this session; it may have been opened for one
        // shown earlier.
        if (m_deleteConfirmation && m_pendingDeletion == m_session->id())
            m_deleteConfirmation->close();
        // Nothing is derived from a deleted record; the sections stay as they were built until
        // setSession brings another session.
        return;
    }
    if (m_session)
        m_derivation = std::make_shared<const ReplayDerivation>(
            ReplayDerivation::of(*m_session, m_services.sessionManager.programNaming()));
    else
        m_derivation.reset();
    // The running session changes every second: while the page keeps its
    // sections, only the figures in them change.
    if (m_column && m_session && !m_shape.isEmpty() && pageShape() == m_shape) {
        for (const auto& update : m_figureUpdates)
            update();
        for (const auto& update : m_activityFigureUpdates)
            update();
        return;
    }
    rebuild();
}

// Files an update under the part of the page being built. The two lists are separate so that
// rebuildActivitySection can drop the functions that refer to its old widgets while those of the
// other sections remain in use.
void ReplayView::onFigures(std::function<void()> update)
{
    (m_buildingActivity ? m_activityFigureUpdates : m_figureUpdates).push_back(std::move(update));
}

// Gathers a burst of changes: ten records changed in one turn of the event loop raise the flag
// once and lead to one refresh. Having this page as its context, the timer dies with it.
void ReplayView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending)
            refresh();
    });
}

void ReplayView::recordChanged(PersistentModel* record)
{
    if (!m_session || !record)
        return;
    if (record == m_session.get()) {
        scheduleRefresh();
        return;
    }
    std::shared_ptr<StudySession> owner;
    // Each cast relies on the record type naming the record's actual class; a new case needs the
    // matching one. Records of other types do not touch this page.
    switch (record->recordType()) {
    case RecordType::activitySegment:
        owner = static_cast<ActivitySegment*>(record)->session();
        break;
    case RecordType::confirmedNoInputInterval:
        owner = static_cast<ConfirmedNoInputInterval*>(record)->session();
        break;
    case RecordType::localPDFIdentity:
        owner = static_cast<LocalPDFIdentity*>(record)->session();
        break;
    default:
        return;
    }
    // A record without an owner cannot be ruled out as one that belonged here, so it refreshes
    // too; only a record owned by another session is passed over.
    if (!owner || owner == m_session)
        scheduleRefresh();
}

namespace {

// A widget's name, or its type for one without a name (a disclosure's header).
QString placeName(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The widgets of `part` that go by `name`, in the order they were made.
QList<QWidget*> widgetsNamed(const QWidget* part, const QString& name)
{
    QList<QWidget*> named;
    for (QWidget* widget : part->findChildren<QWidget*>()) {
        if (placeName(widget) == name)
            named << widget;
    }
    return named;
}

} // namespace

// Notes which widget in `part` has the keyboard, in terms that still hold once the widgets are
// made anew: a name and a position among those of that name. Gives nothing when the focus is
// outside `part` or on `part` itself.
std::optional<ReplayView::FocusPlace> ReplayView::takeFocusFrom(QWidget* part)
{
    // The window's own: while another window is active (a menu that has
    // just closed, or another program) the application has none, and the
    // rebuilt part would come back without the keyboard.
    QWidget* focus = part ? part->window()->focusWidget() : nullptr;
    if (!part || !focus || !part->isAncestorOf(focus))
        return std::nullopt;
    FocusPlace place;
    place.name = placeName(focus);
    // With three unnamed buttons of one class, the last gets ordinal 2, and giveFocusBack looks
    // for the third such button in the new part.
    place.ordinal = static_cast<int>(widgetsNamed(part, place.name).indexOf(focus));
    if (focus == m_rawLog)
        place.rawRow = m_rawLog->focusedSegment();
    // Let go now: a control hidden with the keyboard on it hands it to the
    // next one in the window, which the page would then scroll to.
    focus->clearFocus();
    return place;
}

void ReplayView::giveFocusBack(const std::optional<FocusPlace>& place, QWidget* part)
{
    if (!place || !part)
        return;
    const QList<QWidget*> named = widgetsNamed(part, place->name);
    if (named.isEmpty())
        return;
    // If fewer widgets now bear the name, the first one takes over: ordinal 2 among two widgets
    // falls back to the one at 0.
    QWidget* target = named.value(place->ordinal, named.constFirst());
    if (!target->isEnabled() || !(target->focusPolicy() & Qt::TabFocus))
        return;
    // The raw log is one widget with many rows, so its row is restored separately, before the
    // keyboard returns to it.
    if (target == m_rawLog)
        m_rawLog->setFocusedSegment(place->rawRow);
    vtGiveFocusInPlace(target);
}

// Runs `change` and then scrolls so that `anchor` stays at the same height in the viewport.
void ReplayView::keepInPlace(QWidget* anchor, const std::function<void()>& change)
{
    QWidget* viewport = m_page->viewport();
    // The change may delete the anchor; the guarded pointer then reads null and the scroll
    // position is left alone.
    QPointer<QWidget> kept(anchor);
    const bool placed = anchor && anchor->isVisible() && viewport->isAncestorOf(anchor);
    const int before = placed ? anchor->mapTo(viewport, QPoint()).y() : 0;
    change();
    if (!placed || !kept || !kept->isVisible())
        return;
    // The sections take their new heights now rather than at the next turn
    // of the event loop, so that nothing is painted out of place meanwhile.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = m_page->verticalScrollBar();
    // An anchor at 120 that moves to 200 while the bar stands at 300 gives 300 + 200 - 120 = 380,
    // which brings it back to 120. The bar clamps values outside its range.
    bar->setValue(bar->value() + kept->mapTo(viewport, QPoint()).y() - before);
}

void ReplayView::rebuild()
{
    const int scroll = m_page->verticalScrollBar()->value();
    // Must come before m_rawLog is cleared below, since takeFocusFrom compares the focused widget
    // with it to note the row.
    const std::optional<FocusPlace> focus = takeFocusFrom(m_page->content());
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // These point into the old sections. Cleared here, they stay null for a section that is not
    // built this time, and the callers that test them skip it.
    m_timeline = nullptr;
    m_rawLog = nullptr;
    m_groupedList = nullptr;
    m_activitySection = nullptr;
    m_figureUpdates.clear();
    m_activityFigureUpdates.clear();
    m_column = column;
    // An empty shape makes refresh rebuild, so the empty state is never treated as a page whose
    // figures can be updated in place.
    m_shape.clear();
    if (!m_session) {
        layout->addWidget(makeEmptyState());
    } else {
        layout->setSpacing(32);
        layout->addWidget(makeHeader());
        layout->addWidget(makePickerRow());
        layout->addWidget(makeExportLine());
        layout->addWidget(makeScoreOverview());
        layout->addWidget(makeStudyBreakdown());
        layout->addWidget(makeTimelineSection());
        layout->addWidget(makeNoInputPeriodsSlot());
        m_activitySection = makeActivityDetails();
        layout->addWidget(m_activitySection);
        if (replay::showsNotes(m_session->notesStorage()))
            layout->addWidget(makeNotes());
        layout->addStretch(1);
        // Taken once the sections stand; refresh compares later shapes with this one to decide
        // between updating figures and rebuilding.
        m_shape = pageShape();
    }
    // The old sections go at the next turn of the event loop; they must not
    // show under the new ones until then.
    if (QWidget* old = m_page->content())
        old->hide();
    m_page->setContent(column);
    // A widget added to a shown page shows only at the next turn of the event
    // loop, and a layout run before that leaves it out: the page, shorter,
    // would clamp the place to its top part. Shown now, the page stays where
    // the user was.
    column->show();
    m_page->verticalScrollBar()->setValue(scroll);
    giveFocusBack(focus, column);
}

void ReplayView::selectSegment(const std::optional<QUuid>& id)
{
    if (m_selectedSegmentID == id)
        return;
    // Stored before the timeline and the log are told, so that a call back from either with the
    // same id ends at the test above instead of going round.
    m_selectedSegmentID = id;
    if (m_timeline && m_timeline->selection() != id)
        m_timeline->setSelection(id);
    if (m_rawLog)
        m_rawLog->setSelectedSegment(id);
    rebuildSelectionCard();
}

void ReplayView::setActivityMode(replay::ActivityMode mode)
{
    if (m_activityMode == mode)
        return;
    m_activityMode = mode;
    rebuildActivitySection();
}

void ReplayView::setShowsActivityDetails(bool shown)
{
    if (m_showsActivityDetails == shown)
        return;
    m_showsActivityDetails = shown;
    rebuildActivitySection();
}

void ReplayView::rebuildActivitySection()
{
    // With no section to replace, for instance while the empty state is shown, the whole page is
    // built instead.
    if (!m_session || !m_column || !m_activitySection) {
        rebuild();
        return;
    }
    // A new section, so that its disclosure measures its new content; the
    // other sections stay as they are.
    QWidget* old = m_activitySection;
    const std::optional<FocusPlace> focus = takeFocusFrom(old);
    m_activityFigureUpdates.clear();
    QWidget* fresh = makeActivityDetails();
    // replaceWidget hands back the layout item that held the old widget, and the caller owns it.
    // Deleting the item leaves the widget itself alive for the steps below.
    delete m_column->layout()->replaceWidget(old, fresh);
    // Shown at once, as a new page is: measured hidden, the disclosure would
    // keep the height of its header alone.
    if (m_column->isVisible())
        fresh->show();
    old->hide();
    // Deferred, since the click that led here may come from a control inside the old section,
    // which must outlive its own signal.
    old->deleteLater();
    m_activitySection = fresh;
    // Brought up to date with the new mode and details; against an outdated shape the next refresh
    // could rebuild the whole page for a change already made.
    m_shape = pageShape();
    giveFocusBack(focus, fresh);
}

void ReplayView::setShowsMethodDetail(bool shown)
{
    if (m_showsMethodDetail == shown)
        return;
    m_showsMethodDetail = shown;
    // Builds the whole page, unlike the two activity setters, which replace only their own
    // section.
    rebuild();
}

bool ReplayView::canCreateReceipt() const
{
    // False without a session, because refresh then drops the derivation.
    return m_derivation && replay::canCreateReceipt(m_derivation->accounting);
}

bool ReplayView::isSessionActive() const
{
    return m_session && replay::isActive(m_session->status());
}

void ReplayView::createReceipt()
{
    if (!m_session || isSessionActive() || !canCreateReceipt() || m_receiptSheet)
        return;
    m_receiptSource = m_session->id();
    // The closing callback may run after the page is gone, so it holds a guarded pointer instead
    // of `this`.
    QPointer<ReplayView> self(this);
    const ReceiptPreviewServices services {.defaults = m_services.preferences.defaults(),
        .wallClock = m_services.sessionManager.wallClock(),
        .monotonicClock = m_services.sessionManager.monotonicClock()};
    m_receiptSheet = ReceiptPreviewPresenter::present(
        this, SessionReceiptSource {SessionReceiptInput::fromSession(*m_session)}, services, [self] {
            if (self)
                self->m_receiptSource.reset();
        });
}

void ReplayView::editDetails()
{
    if (!m_session || isSessionActive() || m_editorSheet)
        return;
    m_editingSession = m_session->id();
    auto* editor = new SessionMetadataEditor(m_services.sessionManager, m_session);
    m_editorSheet = presentReviewSheet(this, editor, QStringLiteral("review.editorSheet"));
    // The connection is tied to this very sheet, not to whatever the member points to later.
    QDialog* sheet = m_editorSheet;
    connect(editor, &SessionMetadataEditor::finished, sheet, &QDialog::close);
}

// Unlike editDetails, this also opens while the session is running.
void ReplayView::editPDFLabel(const QUuid& segmentID)
{
    if (!m_session || m_pdfLabelSheet)
        return;
    auto* editor = new LocalPDFLabelEditor(m_services.sessionManager, m_session, segmentID);
    m_pdfLabelSheet = presentReviewSheet(this, editor, QStringLiteral("review.pdfLabelSheet"));
    QDialog* sheet = m_pdfLabelSheet;
    connect(editor, &LocalPDFLabelEditor::finished, sheet, &QDialog::close);
}

void ReplayView::requestDeletion()
{
    if (!m_session || isSessionActive() || m_deleteConfirmation)
        return;
    // The id is kept because the page may move to another session while the box is open;
    // deleteSession then still finds the one the question was about.
    m_pendingDeletion = m_session->id();
    auto* box
        = new VTAlert(this, QStringLiteral("review.deleteConfirmation"), QStringLiteral("Delete Session?"),
            replay::deleteConfirmationMessage(m_session->subject(), m_session->startDate(),
                m_session->timerDuration(), m_services.locale, m_services.timeZone));
    VTButton* remove = box->addButton(
        QStringLiteral("Delete Session"), VTAlert::Role::destructive, QStringLiteral("review.confirmDelete"));
    VTButton* cancel = box->addButton(
        QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("review.cancelDelete"));
    // Cancel answers both Return and Escape, so deleting takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QPointer<ReplayView> self(this);
    connect(box, &VTAlert::buttonClicked, this, [self, remove](VTButton* button) {
        if (!self)
            return;
        if (button == remove)
            self->deleteSession();
        else
            self->cancelDeletion();
    });
    connect(box, &QDialog::rejected, this, [self] {
        if (self)
            self->m_pendingDeletion.reset();
    });
    m_deleteConfirmation = box;
    // Returns at once; the answer arrives through the connections above, which therefore have to
    // be made first.
    box->open();
}

void ReplayView::deleteSession()
{
    if (m_pendingDeletion) {
        std::shared_ptr<StudySession> target;
        // The session under review is tried first, then the list. If neither has the id, nothing
        // is deleted.
        if (m_session && m_session->id() == *m_pendingDeletion)
            target = m_session;
        for (const auto& candidate : m_sessions) {
            if (!target && candidate->id() == *m_pendingDeletion)
                target = candidate;
        }
        // Reset before the deletion, so that a refresh caused by it no longer finds this session
        // pending.
        m_pendingDeletion.reset();
        if (target && !target->isDeleted())
            m_services.sessionManager.deleteSessions({target});
    }
    m_pendingDeletion.reset();
}

void ReplayView::cancelDeletion()
{
    m_pendingDeletion.reset();
}

void ReplayView::startExport(SessionExporting::Format format)
{
    if (!m_session || !m_services.exporter || isSessionActive())
        return;
    QPointer<ReplayView> self(this);
    // Held by value, so that a late answer can be matched against the session on the page at that
    // time.
    const QUuid sessionID = m_session->id();
    sessionExport::Callbacks callbacks;
    callbacks.setMessage = [self, sessionID](const std::optional<QString>& message) {
        // The answer of an export of a session no longer under review is not shown.
        if (!self || !self->m_session || self->m_session->id() != sessionID) {
            if (self)
                self->m_exportMessage.reset();
            return;
        }
        self->m_exportMessage = message;
        self->rebuildExportLine();
    };
    // Copies the reporting function instead of going through the page, so a failure is still
    // reported after the page has closed.
    callbacks.reportError = [report = m_services.reportFailure](const QString& sentence) {
        if (report)
            report(sentence);
    };
    // Without an injected clock, the system's time in UTC is used.
    const Date now = m_services.wallClock ? m_services.wallClock->now()
                                          : Date::fromQDateTime(QDateTime::currentDateTimeUtc());
    sessionExport::start(*m_services.exporter, *m_session, format,
        m_services.sessionManager.localPDFFilenameLabelsEnabled(), now, callbacks);
}

void ReplayView::showToday()
{
    CommandBus::instance().post(QString(CommandNames::navigateToday));
}

void ReplayView::choosePickerIndex(int index)
{
    // A combo box gives -1 when nothing is chosen. Valid indexes follow the order of m_sessions,
    // so the picker must list the sessions in that order.
    if (index < 0 || index >= static_cast<int>(m_sessions.size()))
        return;
    const auto& chosen = m_sessions[static_cast<std::size_t>(index)];
    // Only tells the owner; the page itself keeps its session until setSession is called.
    if (m_onSelect && chosen)
        m_onSelect(chosen);
}
