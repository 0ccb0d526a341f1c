/*
 * Shows the weekly analytics page and keeps it in step with its sources. The view model supplies
 * the selected week, the dismissal store says which insights are hidden, and the session list's
 * revision tells when to load again. Changes in the model or the store lead to rebuildContent,
 * which updates the weekly screen in place, builds it anew or shows the empty state. User actions
 * on the screen travel back through callbacks into the model and the store, whose signals then
 * refresh the page. The menu opens the review sheet and the weekly receipt.
 */
#include "app/shell/InsightsDestinationView.h"

#include "app/design/containers/PageHeader.h"
#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/SectionCard.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsSessionSource.h"
#include "app/insights/WeeklyAnalyticsViewModel.h"
#include "app/insights/dismissals/FileInsightDismissalRepository.h"
#include "app/insights/dismissals/InsightDismissalStore.h"
#include "app/insights/facts/LocalInsightEngine.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "app/receipts/preview/ReceiptPreviewPresenter.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/shell/LiveSessionList.h"
#include "app/shell/ShellSheet.h"
#include "app/shell/ShellText.h"
#include "common/time/WallClockProviding.h"

#include <QDialog>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The "More actions" button: the "ellipsis.circle" symbol in 24 by 24 points.
class MoreActionsButton final : public QToolButton
{
public:
    explicit MoreActionsButton(QWidget* parent = nullptr)
        : QToolButton(parent)
    {
        setFixedSize(24, 24);
        setAutoRaise(true);
        // The menu opens on the press itself, so the button has no click action of its own.
        setPopupMode(QToolButton::InstantPopup);
        setToolTip(QStringLiteral("More actions"));
        setAccessibleName(QStringLiteral("More actions"));
        vtFollowAppearance(this);
        VTFocusRing::track(this);
    }

protected:
    // Replaces the tool button's own drawing entirely: no frame or menu arrow appears unless it is
    // painted here. The colour is resolved on each paint, so a repaint after an appearance change
    // picks up the new one.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        VTSymbol::paint(
            p, QRectF(rect()), QStringLiteral("ellipsis.circle"), VTPalette::secondaryText.resolved(), 20);
        if (VTFocusRing::isVisible(this))
            VTFocusRing::paint(p, QRectF(rect()), height() / 2.0);
    }
};

} // namespace

InsightsDestinationView::InsightsDestinationView(const Environment& environment, QWidget* parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("page.insights"));
    m_analytics = std::make_unique<WeeklyAnalyticsViewModel>(
        std::make_shared<StoredAnalyticsSessions>(environment.modelContext, environment.programNaming),
        environment.wallClock.now(), AnalyticsCalendar::system(), environment.wallClock);
    // The explicit optional type is needed because std::nullopt and a QString have no common type
    // for the conditional expression.
    m_dismissals = std::make_unique<InsightDismissalStore>(
        std::make_shared<FileInsightDismissalRepository>(environment.wallClock,
            environment.dismissalFile.isEmpty() ? std::nullopt
                                                : std::optional<QString>(environment.dismissalFile)));

    auto* more = new MoreActionsButton;
    more->setObjectName(QStringLiteral("insights.moreActions"));
    // Parented to the button because setMenu does not take ownership; this way the menu is deleted
    // along with it.
    m_menu = new QMenu(more);
    m_menu->setObjectName(QStringLiteral("insights.moreActionsMenu"));
    QAction* review = m_menu->addAction(QStringLiteral("Review Unclassified…"));
    review->setObjectName(QStringLiteral("insights.reviewUnclassified"));
    connect(review, &QAction::triggered, this, &InsightsDestinationView::presentReviewUnclassified);
    m_receiptAction = m_menu->addAction(QStringLiteral("Weekly Receipt"));
    m_receiptAction->setObjectName(QStringLiteral("insights.weeklyReceipt"));
    connect(m_receiptAction, &QAction::triggered, this, &InsightsDestinationView::presentWeeklyReceipt);
    more->setMenu(m_menu);

    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(32);
    columnLayout->addWidget(new PageHeader(QStringLiteral("Insights"),
        QStringLiteral("How your study time has actually gone, worked out on this computer."), more));
    auto* contentHolder = new QWidget;
    m_contentLayout = new QVBoxLayout(contentHolder);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(contentHolder);
    columnLayout->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QuellmarchPage(column));

    // Four signals share one slot, so rebuildContent may run several times for a single action and
    // has to give the same result each time.
    connect(m_analytics.get(), &WeeklyAnalyticsViewModel::selectedChanged, this,
        &InsightsDestinationView::rebuildContent);
    connect(m_dismissals.get(), &InsightDismissalStore::recordsChanged, this,
        &InsightsDestinationView::rebuildContent);
    connect(m_dismissals.get(), &InsightDismissalStore::lastErrorChanged, this,
        &InsightsDestinationView::rebuildContent);
    connect(m_dismissals.get(), &InsightDismissalStore::isReadOnlyChanged, this,
        &InsightsDestinationView::rebuildContent);
    connect(&environment.sessions, &LiveSessionList::revisionChanged, this,
        &InsightsDestinationView::revisionChanged);

    // Recorded before loading, so that a later signal carrying this same revision does not load
    // the analytics a second time.
    m_loadedRevision = environment.sessions.revision();
    load();
}

InsightsDestinationView::~InsightsDestinationView() = default;

void InsightsDestinationView::load()
{
    ++m_loadCount;
    m_analytics->load();
    // Called directly instead of relying on selectedChanged, so the first content appears and the
    // values drawn from the session list are refreshed even if the model sends no signal.
    rebuildContent();
}

void InsightsDestinationView::revisionChanged()
{
    const std::uint64_t revision = m_environment.sessions.revision();
    // With revision 7 loaded, a signal that still reads 7 is ignored, while one that reads 8
    // stores 8 and reloads. Storing first also stops a nested signal for the same revision from
    // loading again.
    if (revision == m_loadedRevision)
        return;
    m_loadedRevision = revision;
    load();
}

InsightsAvailability InsightsDestinationView::availability(const SessionList& sessions, Date now)
{
    // Stops reading once three study days are found: the page only asks
    // whether that many exist, and below three the counts are exact.
    return InsightsAvailability::countUntilReady(sessions, now, AnalyticsCalendar::system());
}

// Gathers a snapshot of values plus callbacks for one showing of the screen. The callbacks borrow
// the model, the store and this view through plain pointers, so they may be called only while this
// view is alive. Since the values are copies of the moment, each rebuild has to produce fresh
// inputs.
WeeklyAnalyticsScreenInputs InsightsDestinationView::weeklyInputs(const WeeklyAnalytics& selected)
{
    WeeklyAnalyticsScreenInputs inputs;
    inputs.analytics = selected;
    inputs.comparison = m_analytics->comparison();
    inputs.localInsights = LocalInsightEngine::weeklyInsights(
        selected, m_analytics->previous(), m_dismissals->dismissedKeys(), m_analytics->calendar(), QLocale());
    inputs.availability = availability(m_environment.sessions.sessions(), m_environment.wallClock.now());
    inputs.preferences = &m_environment.preferences;
    inputs.canGoNext = m_analytics->canGoNext();
    WeeklyAnalyticsViewModel* model = m_analytics.get();
    inputs.onPrevious = [model] { model->moveWeek(-1); };
    inputs.onNext = [model] { model->moveWeek(+1); };
    inputs.onReviewUnclassified = [this] { presentReviewUnclassified(); };
    InsightDismissalStore* store = m_dismissals.get();
    const WallClockProviding* clock = &m_environment.wallClock;
    // A store that refuses every dismissal offers none.
    if (!store->isReadOnly()) {
        // The time is read when the user dismisses the insight, not when the inputs were gathered,
        // which may be much earlier. While the store is read-only the callback stays unset; a
        // change of that state triggers a rebuild, so the offer follows it.
        inputs.onDismissInsight
            = [store, clock](const LocalInsightFact& fact) { store->dismiss(fact, clock->now()); };
    }
    inputs.calendar = m_analytics->calendar();
    return inputs;
}

void InsightsDestinationView::updateDismissalError()
{
    // The block exists only next to the weekly screen; with the empty state there is nowhere to
    // show an error.
    if (!m_dismissalError)
        return;
    const auto& error = m_dismissals->lastError();
    if (error) {
        VTTextLine line = VTTextLine::of(*error, VTFont::caption(), VTPalette::gold);
        line.systemImage = QStringLiteral("exclamationmark.triangle");
        m_dismissalError->setLines({line});
    }
    // Without an error the block is hidden and keeps its old line, which is replaced before it is
    // shown again.
    m_dismissalError->setVisible(error.has_value());
}

// Tries the in-place update first. It falls through to a full rebuild when no week is selected, no
// weekly screen exists yet, no update function was supplied, or that function returns false.
void InsightsDestinationView::rebuildContent()
{
    const auto& selected = m_analytics->selected();
    // The weekly screen stays the same widget across weeks and dismissals,
    // so that what the user opened on it stays open.
    if (selected && m_weekly && m_environment.pages.updateWeeklyAnalytics
        && m_environment.pages.updateWeeklyAnalytics(m_weekly, weeklyInputs(*selected))) {
        // The update covers just the weekly widget, so the error line and the menu, which lie
        // outside it, are refreshed separately before returning.
        updateDismissalError();
        updateMenu();
        return;
    }
    // This can run inside a click on the very content being replaced: dismissing an insight
    // changes the store, whose signal leads here. Deletion therefore waits for the event loop,
    // while hiding and unparenting take the old widget off the page at once. The weekly screen and
    // the error block live inside the content, so their pointers are cleared with it.
    if (m_content) {
        m_contentLayout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        m_content = nullptr;
        m_weekly = nullptr;
        m_dismissalError = nullptr;
    }
    if (!selected) {
        auto* start = new VTButton(VTButton::Kind::primary, QStringLiteral("Start a session"));
        start->setObjectName(QStringLiteral("insights.startSession"));
        // Posts a navigation command to the bus, so this page needs no link to the main window;
        // the click itself starts no session.
        connect(start, &QAbstractButton::clicked, this,
            [] { CommandBus::instance().post(QString(CommandNames::navigateToday)); });
        auto* empty = new QuellmarchEmptyState(QStringLiteral("Not enough study days yet"),
            QStringLiteral(
                "Insights compare weeks against each other, so they need a few days of study before they "
                "can say anything true."),
            QStringLiteral("chart.xyaxis.line"), false, start, nullptr);
        m_content = new SectionCard(
            std::nullopt, std::nullopt, QString(), SectionCard::Style::primary, nullptr, empty);
        m_content->setObjectName(QStringLiteral("insights.empty"));
    } else {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // This factory is called without a check, so the environment must supply it, whereas the
        // update function above may be absent.
        m_weekly = m_environment.pages.weeklyAnalytics(weeklyInputs(*selected));
        layout->addWidget(m_weekly);
        m_dismissalError = new VTTextBlock;
        m_dismissalError->setObjectName(QStringLiteral("insights.dismissalError"));
        layout->addWidget(m_dismissalError);
        updateDismissalError();
        m_content = content;
    }
    m_contentLayout->addWidget(m_content);
    updateMenu();
}

// Runs at both exits of rebuildContent, so the action follows the selected week. A week with 0
// completed sessions disables the receipt and one with 1 enables it, provided the monotonic clock
// is there.
void InsightsDestinationView::updateMenu()
{
    const auto& selected = m_analytics->selected();
    m_receiptAction->setEnabled(
        selected && selected->completedSessionCount > 0 && m_environment.monotonicClock != nullptr);
}

void InsightsDestinationView::presentReviewUnclassified()
{
    presentSheet(
        this, m_environment.pages.reviewUnclassified(), QStringLiteral("sheet.reviewUnclassifiedDialog"));
}

void InsightsDestinationView::presentWeeklyReceipt()
{
    const auto& selected = m_analytics->selected();
    // The sheet pointer is a QPointer that turns null when the dialog is deleted, so a second
    // request is ignored as long as the first dialog exists.
    if (!selected || !m_environment.monotonicClock || m_receiptSheet)
        return;
    // Kept in a member so that receiptSource() can report the week on show. It is filled from the
    // week selected now, and a later change of week does not alter it.
    m_receiptSource = WeeklyReceiptSource {WeeklyReceiptInput::fromAnalytics(*selected)};
    const ReceiptPreviewServices services {.defaults = m_environment.preferences.defaults(),
        .wallClock = m_environment.wallClock,
        .monotonicClock = *m_environment.monotonicClock};
    // The guarded pointer lets the callback arrive after this page has been destroyed; in that
    // case there is no source left to clear.
    m_receiptSheet
        = ReceiptPreviewPresenter::present(this, *m_receiptSource, services, [self = QPointer(this)] {
              if (self)
                  self->m_receiptSource.reset();
          });
    m_receiptSheet->setObjectName(QStringLiteral("sheet.weeklyReceiptDialog"));
}
