/*
 * Shows the recorded sessions as a searchable, filterable and sortable list with summary figures,
 * and lets the user open, select, edit, export or delete them. Choices are written to m_model, and
 * refresh() then carries the model's state to the list, summary, toolbar and selection controls,
 * so widgets follow the model and not the other way round. Costly figures are worked out up to a
 * limit at once and the rest in timer slices after the first paint. Changes in the store are
 * gathered and shown in one refresh on the next turn of the event loop. Deletion asks for
 * confirmation before it reaches the session manager.
 */
#include "app/review/view/HistoryView.h"

#include "app/design/containers/PageHeader.h"
#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTMenu.h"
#include "app/design/controls/VTMenuButton.h"
#include "app/design/controls/VTMetric.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "app/receipts/SessionReceiptInput.h"
#include "app/receipts/preview/ReceiptPreviewPresenter.h"
#include "app/receipts/preview/ReceiptPreviewServices.h"
#include "app/review/HistoryMetricsWarmUp.h"
#include "app/review/view/HistorySessionList.h"
#include "app/review/view/HistorySessionRow.h"
#include "app/review/view/ReviewSheet.h"
#include "app/review/view/SessionMetadataEditor.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/templates/view/SheetParts.h"
#include "app/visuals/AttentionTimeline.h"
#include "app/visuals/AttentionTimelineInput.h"
#include "common/time/SystemWallClock.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A bare container with a box layout and no margins. Its layout really is a QBoxLayout, which the
// callers that cast layout() rely on.
QWidget* box(QBoxLayout::Direction direction, int spacing, QWidget* parent = nullptr)
{
    auto* w = new QWidget(parent);
    auto* layout = new QBoxLayout(direction, w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return w;
}

// The divider between the summary's first figure and the others.
class SummaryDivider final : public VTWidget
{
public:
    SummaryDivider() { setFixedSize(1, 46); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::divider.resolved());
    }
};

// The summary's pieces side by side when they fit, else stacked.
class SummaryBox final : public QWidget
{
public:
    SummaryBox()
    {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(24);
    }
    QBoxLayout* boxLayout() const { return m_layout; }
    // The width needed side by side. It adds 24 after every child, the last included, and passes
    // over the stretch, which has no widget: children of 200, 1, 90 and 110 need 401 + 96 = 497.
    // The 24 is fixed here and not read from the layout, so the answer is the same in either
    // direction.
    int rowWidth() const
    {
        int w = 0;
        for (int i = 0; i < m_layout->count(); ++i) {
            if (QWidget* child = m_layout->itemAt(i)->widget())
                w += child->sizeHint().width() + 24;
        }
        return w;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const bool row = width() >= rowWidth();
        const auto direction = row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Touches the layout only when the direction flips, so an ordinary resize doesn't
        // invalidate it again.
        if (m_layout->direction() != direction) {
            m_layout->setDirection(direction);
            m_layout->setSpacing(row ? 24 : 10);
            m_layout->setAlignment(row ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignLeft);
        }
    }

private:
    QBoxLayout* m_layout;
};

// Segments read as values for one session's timeline, without making
// segment records (a row comes and goes as the list scrolls).
std::optional<std::vector<TimelinePiece>> loadPieces(ModelContext* context, StudySession& session)
{
    static const QStringList fields {QStringLiteral("id"), QStringLiteral("startDate"),
        QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("applicationName"),
        QStringLiteral("bundleIdentifier"), QStringLiteral("classificationRawValue"),
        QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue")};
    AttentionTimelineInput input;
    bool found = false;
    // A running or paused session's segments are in memory already (the
    // engine extends them every second); reading them again from the
    // store would cost a query on every tick.
    if (isActive(session.status())) {
        input = AttentionTimelineInput::of(session);
        found = true;
    } else if (context && session.startDate().isFinite()) {
        const Date start = session.startDate();
        // The next representable double after the start makes the window as narrow as it can be,
        // so the query covers this one start time.
        const Date before(
            std::nextafter(start.secondsSinceReferenceDate(), std::numeric_limits<double>::infinity()));
        const QUuid id = session.id();
        const bool read = context->visitSessionsWithSegmentFields(start, before, fields,
            [&](StudySession& stored, const std::vector<ActivitySegmentFields>& segments) {
                // Two sessions can share a start time, so the identifier decides which one's
                // segments are taken.
                if (stored.id() != id)
                    return;
                found = true;
                input.segments.reserve(segments.size());
                for (const auto& values : segments)
                    input.segments.push_back(TimelineSegment::of(values));
            });
        // A failed read counts as not found even if the visitor already ran; the assignment below
        // then replaces whatever it had collected.
        if (!read)
            found = false;
    }
    if (!found)
        input.segments = AttentionTimelineInput::of(session).segments;
    // Tested before the other fields are filled in, since without segments they aren't needed.
    if (input.segments.empty())
        return std::nullopt;
    input.calculationVersion = TrackingCalculationVersion::resolve(session.calculationVersionStorage());
    input.timerDuration = session.timerDuration();
    input.sessionStart = session.startDate();
    input.sessionEnd = session.endDate();
    input.confirmedIntervals = session.confirmedStudyIntervals();
    return AttentionTimeline::pieces(input);
}

VTAlert* confirmation(
    QWidget* parent, const QString& objectName, const QString& title, const QString& message)
{
    return new VTAlert(parent, objectName, title, message);
}

constexpr qreal menuButtonFocusRadius = 6;
// The widest an item of the filter menu's pickers is drawn.
constexpr int filterItemWidth = 320;

// The menu buttons of the header and the toolbar in the app's type and
// colours, with the app's focus ring (the platform style would draw them,
// and their keyboard focus, in its own).
void styleMenuButton(QToolButton* button)
{
    // The colours set here are resolved values that don't follow a change of appearance, so
    // applyAppearance() calls this function again on each change.
    VTFocusRing::drawOver(button, menuButtonFocusRadius);
    button->setFont(VTFont::body());
    QPalette palette = button->palette();
    const QColor text = VTPalette::primaryText.resolved();
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    button->setPalette(palette);
}

} // namespace

// Builds the page in dependency order: the model gets its metrics source and sessions, then the
// widgets are made, and refresh() comes last because it writes to nearly all of them. m_ownClock
// is created only when the services bring no clock, and a metrics object likewise only when none
// is shared.
HistoryView::HistoryView(
    HistoryViewServices services, SessionList sessions, SessionAction onOpenReplay, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_ownClock(m_services.wallClock ? nullptr : std::make_unique<SystemWallClock>())
    , m_model(
          m_services.wallClock ? *m_services.wallClock : *m_ownClock,
          m_services.calendar ? m_services.calendar : [] { return AnalyticsCalendar::system(); },
          m_services.locale)
    , m_metrics(m_services.metrics ? m_services.metrics
                                   : std::make_shared<HistorySessionMetrics>(m_services.modelContext))
    , m_onOpenReplay(std::move(onOpenReplay))
{
    setObjectName(QStringLiteral("page.history"));
    setWindowTitle(QString());
    m_model.setMetricsSource([this](const StudySession& s) { return m_metrics->of(s); });
    // Single-shot, so each slice of figures has to ask for the next one, and stopping it is enough
    // to end the work.
    m_fill = new QTimer(this);
    m_fill->setSingleShot(true);
    connect(m_fill, &QTimer::timeout, this, &HistoryView::fillFigures);
    m_model.setSessions(std::move(sessions));
    // Remembers the identifiers so that setSessions() can tell a changed set of sessions from the
    // same one handed in again.
    for (const auto& s : m_model.sessions())
        m_ids.push_back(s->id());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeaderBlock());

    m_body = new QStackedWidget;
    HistorySessionList::Callbacks callbacks;
    // The list reports what happened and this page decides what it means; the same click opens a
    // session or toggles its selection.
    callbacks.clicked = [this](const std::shared_ptr<StudySession>& s) { activate(s); };
    callbacks.contextMenu = [this](const std::shared_ptr<StudySession>& s, const QPoint& at) {
        // A running or paused session has no menu, and makeRowMenu() then returns null.
        if (QMenu* menu = makeRowMenu(s))
            menu->popup(at);
    };
    callbacks.createReceipt = [this](const std::shared_ptr<StudySession>& s) { createReceipt(s); };
    callbacks.loadPieces = [context = m_services.modelContext](const StudySession& s) {
        return loadPieces(context, const_cast<StudySession&>(s));
    };
    callbacks.values = [this](const StudySession& s) { return rowValues(s); };
    m_list = new HistorySessionList(std::move(callbacks));
    // The list reaches down to the pane's rounded bottom corners.
    QuellmarchPage::keepScrollBarClearOfCorners(m_list, Qt::AlignBottom);
    m_noSessions = makeEmptyState(true);
    m_nothingMatches = makeEmptyState(false);
    // The three pages share one stack. refresh() picks the one to show and keeps m_state in step
    // with it.
    m_body->addWidget(m_list);
    m_body->addWidget(m_noSessions);
    m_body->addWidget(m_nothingMatches);
    layout->addWidget(m_body, 1);

    auto* deleteKey = new QShortcut(QKeySequence::Delete, this);
    deleteKey->setObjectName(QStringLiteral("history.deleteShortcut"));
    // The shortcut works while the keyboard is in this page or one of its children, so Delete
    // elsewhere in the window is left alone.
    deleteKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteKey, &QShortcut::activated, this, &HistoryView::deleteCommand);
    // A click on the page's background gives it the keyboard (so the Delete
    // key reaches it); Tab passes it by, to the controls it holds.
    setFocusPolicy(Qt::ClickFocus);

    if (m_services.modelContext) {
        connect(m_services.modelContext, &ModelContext::recordChanged, this,
            [this](PersistentModel* record, const char*) { recordChanged(record); });
        // Records a rollback takes back may have changed any session's figures.
        connect(m_services.modelContext, &ModelContext::didRollback, this, [this] { scheduleRowRefresh(); });
    }
    connect(&VTAppearance::instance(), &VTAppearance::changed, this, [this] {
        applyAppearance();
        update();
    });
    // These calls need the widgets made above: the first styles the buttons, the second fills the
    // filter menu from the model, and the third shows the sessions.
    applyAppearance();
    rebuildFilterMenu();
    refresh();
}

HistoryView::~HistoryView() = default;

// ---- composition ------------------------------------------------------------------

QWidget* HistoryView::makeHeaderBlock()
{
    auto* outer = new QWidget;
    auto* outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(margin, margin, margin, 16);
    m_headerBlock = box(QBoxLayout::TopToBottom, 16);
    m_headerBlock->setObjectName(QStringLiteral("history.header"));
    m_headerBlock->setMaximumWidth(maximumWidth);
    outerLayout->addWidget(m_headerBlock, 1);
    outerLayout->addStretch(0);

    // The host holds both forms of the actions, the bar of buttons and the single menu button.
    // updateActionsFold() shows one and hides the other; the menu button starts hidden.
    m_actionsHost = box(QBoxLayout::LeftToRight, 0);
    m_actionsHost->layout()->addWidget(makeSelectionBar());
    m_actionsButton = new VTMenuButton;
    m_actionsButton->setObjectName(QStringLiteral("history.actionsMenuButton"));
    m_actionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_actionsMenu = new VTMenu(m_actionsButton);
    m_actionsMenu->setObjectName(QStringLiteral("history.actionsMenu"));
    m_actionsButton->setMenu(m_actionsMenu);
    // Filled as it opens, so its entries match the selection at that moment.
    connect(m_actionsMenu, &QMenu::aboutToShow, this, &HistoryView::rebuildActionsMenu);
    m_actionsHost->layout()->addWidget(m_actionsButton);
    m_actionsButton->hide();

    m_pageHeader = new PageHeader(
        QStringLiteral("History"), QStringLiteral("Every session recorded on this computer."), m_actionsHost);
    m_pageHeader->setObjectName(QStringLiteral("history.pageHeader"));
    m_headerBlock->layout()->addWidget(m_pageHeader);
    m_headerBlock->layout()->addWidget(makeSummary());
    m_headerBlock->layout()->addWidget(makeToolbar());

    VTTextLine line = VTTextLine::of(QString(), VTFont::caption(), VTPalette::green);
    m_exportLine = new VTTextBlock;
    m_exportLine->setObjectName(QStringLiteral("history.exportMessage"));
    m_exportLine->hide();
    m_headerBlock->layout()->addWidget(m_exportLine);
    return outer;
}

// Holds the controls of both modes in one bar: Select for ordinary use, the count and the other
// buttons while selecting. updateSelectionControls() switches between them. The spacing of 9 is
// counted again in updateActionsFold() and must match it there.
QWidget* HistoryView::makeSelectionBar()
{
    m_selectionBar = box(QBoxLayout::LeftToRight, 9);
    m_selectionBar->setObjectName(QStringLiteral("history.selectionBar"));
    static_cast<QBoxLayout*>(m_selectionBar->layout())->setAlignment(Qt::AlignVCenter);
    // Takes any callable as the action, and adds the button to the bar at once, so the order of
    // the calls below is the order on screen.
    auto button = [this](VTButton::Kind kind, const QString& text, const QString& name, auto action) {
        auto* b = new VTButton(kind, text);
        b->setObjectName(name);
        connect(b, &QAbstractButton::clicked, this, action);
        m_selectionBar->layout()->addWidget(b);
        return b;
    };
    m_selectButton = button(VTButton::Kind::secondary, QStringLiteral("Select"),
        QStringLiteral("history.select"), [this] { enterSelectionMode(); });
    m_selectButton->setSystemImage(QStringLiteral("checkmark.circle"));
    m_selectionCount = new QLabel;
    m_selectionCount->setObjectName(QStringLiteral("history.selectionCount"));
    m_selectionCount->setTextFormat(Qt::PlainText);
    m_selectionCount->setFont(VTFont::body());
    m_selectionBar->layout()->addWidget(m_selectionCount);
    m_selectAllButton = button(VTButton::Kind::secondary, QStringLiteral("Select All"),
        QStringLiteral("history.selectAll"), [this] { selectAll(); });
    m_deleteSelectedButton = button(VTButton::Kind::destructive, QStringLiteral("Delete Selected"),
        QStringLiteral("history.deleteSelected"), [this] { requestBulkDeletion(); });
    m_doneButton = button(VTButton::Kind::secondary, QStringLiteral("Done"), QStringLiteral("history.done"),
        [this] { exitSelectionMode(); });
    return m_selectionBar;
}

// The figures are made without values; updateSummary() fills them in. m_summary keeps the box so
// that refresh() can hide it when there are no sessions.
QWidget* HistoryView::makeSummary()
{
    auto* summary = new SummaryBox;
    summary->setObjectName(QStringLiteral("history.summary"));
    m_summary = summary;
    m_studyTime = new VTMetric(QStringLiteral("Study time"), QString(), VTMetricProminence::hero);
    m_studyTime->setObjectName(QStringLiteral("history.summary.studyTime"));
    m_sessionCount = new VTMetric(QStringLiteral("Sessions"), QString(), VTMetricProminence::primary);
    m_sessionCount->setObjectName(QStringLiteral("history.summary.sessions"));
    m_focusScore = new VTMetric(QStringLiteral("Focus score"), QString(), VTMetricProminence::primary);
    m_focusScore->setObjectName(QStringLiteral("history.summary.focusScore"));
    summary->boxLayout()->addWidget(m_studyTime);
    summary->boxLayout()->addWidget(new SummaryDivider);
    summary->boxLayout()->addWidget(m_sessionCount);
    summary->boxLayout()->addWidget(m_focusScore);
    summary->boxLayout()->addStretch(1);
    summary->boxLayout()->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return summary;
}

QWidget* HistoryView::makeToolbar()
{
    m_toolbar = box(QBoxLayout::LeftToRight, 10);
    m_toolbar->setObjectName(QStringLiteral("history.toolbar"));
    auto* layout = static_cast<QBoxLayout*>(m_toolbar->layout());

    m_search = vtInputField(new QLineEdit);
    m_search->setObjectName(QStringLiteral("history.search"));
    m_search->setPlaceholderText(QStringLiteral("Search subject or goal"));
    m_search->setAccessibleName(QStringLiteral("Search session subject or goal"));
    m_search->setMinimumWidth(180);
    m_search->setMaximumWidth(340);
    m_search->setFixedWidth(280);
    // Added first because applyAppearance() gives the magnifying glass to the field's first
    // action.
    auto* magnifier = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    magnifier->setObjectName(QStringLiteral("history.searchSymbol"));
    m_clearSearch = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clearSearch->setObjectName(QStringLiteral("history.clearSearch"));
    m_clearSearch->setToolTip(QStringLiteral("Clear search"));
    m_clearSearch->setText(QStringLiteral("Clear search"));
    connect(m_clearSearch, &QAction::triggered, this, [this] { setSearchText(QString()); });
    // textEdited reports typing but not setText(), so when updateToolbar() writes the model's text
    // into the field it doesn't come back here.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { setSearchText(text); });
    // Escape in the field clears it, as its clear button does.
    m_search->installEventFilter(this);
    layout->addWidget(m_search);

    m_filterButton = new VTMenuButton;
    m_filterButton->setObjectName(QStringLiteral("history.filterMenuButton"));
    m_filterButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_filterButton->setAccessibleName(QStringLiteral("Filter sessions"));
    // A chosen subject may be longer than the row has room for: the label
    // then ends in "…" and the chevron stays.
    m_filterButton->setElidesLabel(true);
    m_filterMenu = new VTMenu(m_filterButton);
    m_filterMenu->setObjectName(QStringLiteral("history.filterMenu"));
    m_filterButton->setMenu(m_filterMenu);
    // The subjects follow the list; the menu is filled again when it opens.
    connect(m_filterMenu, &QMenu::aboutToShow, this, &HistoryView::rebuildFilterMenu);
    layout->addWidget(m_filterButton);

    m_sortButton = new VTMenuButton;
    m_sortButton->setObjectName(QStringLiteral("history.sortMenuButton"));
    m_sortButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sortButton->setAccessibleName(QStringLiteral("Sort sessions"));
    m_sortMenu = new VTMenu(m_sortButton);
    m_sortMenu->setObjectName(QStringLiteral("history.sortMenu"));
    m_sortButton->setMenu(m_sortMenu);
    // The sort orders are fixed, so this menu is filled once and updateToolbar() moves its check
    // mark. The filter menu is rebuilt instead, as its subjects change.
    rebuildSortMenu();
    layout->addWidget(m_sortButton);

    m_clearFiltersLink = new VTButton(VTButton::Kind::link, QStringLiteral("Clear"));
    m_clearFiltersLink->setObjectName(QStringLiteral("history.clearFilters"));
    m_clearFiltersLink->setTint(VTPalette::amber);
    m_clearFiltersLink->setAccessibleName(QStringLiteral("Clear all filters"));
    connect(m_clearFiltersLink, &QAbstractButton::clicked, this, &HistoryView::clearFilters);
    layout->addWidget(m_clearFiltersLink);
    layout->addStretch(1);
    return m_toolbar;
}

// Builds either empty page: one leads to starting a session, the other to clearing the filters.
// The content sits in a scroll area, so it can still be reached in a low window.
QWidget* HistoryView::makeEmptyState(bool noSessions)
{
    auto* action = new VTButton(VTButton::Kind::primary,
        noSessions ? QStringLiteral("Start a session") : QStringLiteral("Clear Filters"));
    QuellmarchEmptyState* empty = nullptr;
    if (noSessions) {
        action->setObjectName(QStringLiteral("history.startSession"));
        action->setSystemImage(QStringLiteral("play.fill"));
        connect(action, &QAbstractButton::clicked, this, &HistoryView::showToday);
        empty = new QuellmarchEmptyState(QStringLiteral("No sessions yet"),
            QStringLiteral("Every session you finish is kept here."), std::nullopt, true, action, nullptr);
        empty->setObjectName(QStringLiteral("history.noSessions"));
    } else {
        action->setObjectName(QStringLiteral("history.clearFiltersButton"));
        connect(action, &QAbstractButton::clicked, this, &HistoryView::clearFilters);
        empty = new QuellmarchEmptyState(QStringLiteral("Nothing matches"),
            QStringLiteral("Try a different search, or clear the filters."),
            QStringLiteral("line.3.horizontal.decrease.circle"), false, action, nullptr);
        empty->setObjectName(QStringLiteral("history.nothingMatches"));
    }
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(margin, 0, margin, margin);
    holderLayout->addWidget(empty, 0, Qt::AlignTop);
    holderLayout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(holder);
    QuellmarchPage::keepScrollBarClearOfCorners(scroll, Qt::AlignBottom);
    // A frame, not a control: Tab goes to the action it holds.
    vtRevealKeyboardFocus(scroll);
    // The page paints its own background in both appearances; setWidget
    // would have the holder fill with the platform's window colour.
    scroll->viewport()->setAutoFillBackground(false);
    holder->setAutoFillBackground(false);
    return scroll;
}

// ---- menus ------------------------------------------------------------------------------

void HistoryView::rebuildFilterMenu()
{
    // Rebuilds the three pickers from the model, so the check marks are right without being
    // updated elsewhere. Each picker owns its items and its action group, and deleting the old
    // picker removes them with it.
    m_subjectOptions = m_model.subjectOptions();
    m_filterMenu->clear();
    // The pickers are menus of their own, which clearing leaves behind.
    qDeleteAll(m_filterMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    auto picker = [this](const QString& title, const QString& name) {
        auto* sub = new VTMenu(m_filterMenu);
        sub->setTitle(title);
        m_filterMenu->addMenu(sub);
        sub->setObjectName(name);
        // A name shortened to the menu's width shows whole in its tooltip.
        sub->setToolTipsVisible(true);
        auto* group = new QActionGroup(sub);
        // An exclusive group keeps one choice checked, so picking an entry unchecks the one before
        // it.
        group->setExclusive(true);
        return std::pair {sub, group};
    };
    auto add = [this](QMenu* menu, QActionGroup* group, const QString& text, bool checked, auto action) {
        // A long subject would make the menu as wide as the screen, over the
        // menu it opened from: it is shortened at its end.
        const QString shown = menu->fontMetrics().elidedText(text, Qt::ElideRight, filterItemWidth);
        QAction* item = menu->addAction(sheetparts::literalMenuText(shown));
        item->setToolTip(shown == text ? QString() : text);
        item->setCheckable(true);
        item->setChecked(checked);
        // The data keeps the whole text, because the visible one may be shortened and escaped for
        // the menu.
        item->setData(text);
        group->addAction(item);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    auto [dates, dateGroup] = picker(QStringLiteral("Date"), QStringLiteral("history.filter.date"));
    for (const DateFilter filter : allCases<DateFilter>())
        add(dates, dateGroup, toRawValue(filter), m_model.dateFilter == filter,
            [this, filter] { setDateFilter(filter); });
    auto [subjects, subjectGroup]
        = picker(QStringLiteral("Subject"), QStringLiteral("history.filter.subject"));
    // The subject is copied into the action's handler, since m_subjectOptions is replaced on the
    // next rebuild.
    for (const QString& subject : m_subjectOptions)
        add(subjects, subjectGroup, subject, m_model.subjectFilter == subject,
            [this, subject] { setSubjectFilter(subject); });
    auto [statuses, statusGroup] = picker(QStringLiteral("Status"), QStringLiteral("history.filter.status"));
    for (const StatusFilter filter : allCases<StatusFilter>())
        add(statuses, statusGroup, toRawValue(filter), m_model.statusFilter == filter,
            [this, filter] { setStatusFilter(filter); });
}

void HistoryView::rebuildSortMenu()
{
    m_sortMenu->clear();
    // The picker's heading as an item of its own, in an item's height: the
    // style's section draws its text in the height of a line alone, against
    // the menu's edge.
    QAction* heading = m_sortMenu->addAction(QStringLiteral("Sort"));
    heading->setObjectName(QStringLiteral("history.sort.heading"));
    heading->setEnabled(false);
    m_sortMenu->addSeparator();
    auto* group = new QActionGroup(m_sortMenu);
    group->setExclusive(true);
    for (const SortOrder order : allCases<SortOrder>()) {
        QAction* item = m_sortMenu->addAction(toRawValue(order));
        item->setCheckable(true);
        item->setChecked(m_model.sortOrder == order);
        // updateToolbar() compares this string with the current order to find the item to check,
        // so it must stay the raw value.
        item->setData(toRawValue(order));
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, order] { setSortOrder(order); });
    }
}

void HistoryView::rebuildActionsMenu()
{
    m_actionsMenu->clear();
    auto add = [this](const QString& text, const QString& name, auto action) {
        QAction* item = m_actionsMenu->addAction(text);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    // Offers the same steps as the selection bar for the folded header: one entry outside
    // selection mode, three within it. The enabled state of "Delete Selected" is read once here,
    // so updateSelectionControls() rebuilds the menu when told that the selection changed.
    if (!m_model.isSelecting) {
        QAction* select = add(QStringLiteral("Select Sessions"), QStringLiteral("history.menu.select"),
            [this] { enterSelectionMode(); });
        select->setIcon(
            VTSymbol::icon(QStringLiteral("checkmark.circle"), VTPalette::primaryText.resolved()));
        return;
    }
    add(QStringLiteral("Select All"), QStringLiteral("history.menu.selectAll"), [this] { selectAll(); });
    QAction* remove = add(QStringLiteral("Delete Selected"), QStringLiteral("history.menu.deleteSelected"),
        [this] { requestBulkDeletion(); });
    remove->setEnabled(m_model.canDeleteSelection());
    VTMenu::markDestructive(remove);
    add(QStringLiteral("Cancel Selection"), QStringLiteral("history.menu.cancelSelection"),
        [this] { exitSelectionMode(); });
}

// Returns null for no session or one that is running or paused, so callers must check the result.
// The menu deletes itself when it closes, so nobody should keep the pointer.
QMenu* HistoryView::makeRowMenu(const std::shared_ptr<StudySession>& session)
{
    if (!session || isActive(session->status()))
        return nullptr;
    auto* menu = new VTMenu(this);
    menu->setObjectName(QStringLiteral("history.rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QUuid id = session->id();
    // The entries hold the session's identifier and look it up again when chosen. A session that
    // has left the model while the menu was open is then not found, and the entry does nothing.
    auto withSession = [this, id](auto action) {
        return [this, id, action] {
            if (auto s = sessionWithID(id))
                action(s);
        };
    };
    const QColor iconColor = VTPalette::primaryText.resolved();
    QAction* receipt = menu->addAction(
        VTSymbol::icon(QStringLiteral("receipt"), iconColor), QStringLiteral("Create Receipt"));
    receipt->setObjectName(QStringLiteral("history.row.createReceipt"));
    connect(receipt, &QAction::triggered, this, withSession([this](const auto& s) { createReceipt(s); }));
    auto* exportMenu = new VTMenu(menu);
    exportMenu->setTitle(QStringLiteral("Export"));
    menu->addMenu(exportMenu);
    exportMenu->setObjectName(QStringLiteral("history.row.export"));
    QAction* json = exportMenu->addAction(QStringLiteral("Session as JSON"));
    json->setObjectName(QStringLiteral("history.row.exportJSON"));
    QAction* csv = exportMenu->addAction(QStringLiteral("Detailed CSV"));
    csv->setObjectName(QStringLiteral("history.row.exportCSV"));
    // Saving to a file waits for the export service behind the seam.
    json->setEnabled(m_services.exporter != nullptr);
    csv->setEnabled(m_services.exporter != nullptr);
    connect(json, &QAction::triggered, this,
        withSession([this](const auto& s) { startExport(s, SessionExporting::Format::json); }));
    connect(csv, &QAction::triggered, this,
        withSession([this](const auto& s) { startExport(s, SessionExporting::Format::segmentsCSV); }));
    QAction* edit = menu->addAction(
        VTSymbol::icon(QStringLiteral("pencil"), iconColor), QStringLiteral("Edit Session"));
    edit->setObjectName(QStringLiteral("history.row.edit"));
    connect(edit, &QAction::triggered, this, withSession([this](const auto& s) { editSession(s); }));
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete Session"));
    remove->setObjectName(QStringLiteral("history.row.delete"));
    VTMenu::markDestructive(remove);
    connect(remove, &QAction::triggered, this, withSession([this](const auto& s) { requestDeletion(s); }));
    return menu;
}

// ---- evaluation -------------------------------------------------------------------------

HistoryRowValues HistoryView::rowValues(const StudySession& session) const
{
    return HistoryRowValues::make(session, m_metrics->of(session), m_model.calendar(), m_services.locale);
}

// Brings the whole page in line with the model. m_filtered comes first, because the summary, the
// sections and the slices of fillFigures() all read it. The identifiers in changed are passed to
// the list as the sessions whose records changed.
void HistoryView::refresh(const QSet<QUuid>& changed)
{
    // "Highest focus" orders by every matching session's figures: those not
    // known yet are worked out together first.
    if (m_model.sortOrder == SortOrder::focus)
        m_metrics->prepare(m_model.sessions());
    m_filtered = m_model.filteredSessions();
    // The summary adds up the figures of every matching session. When many
    // are neither known nor kept (after a restore, or the first launch of a
    // build whose calculation changed), the page is shown first: the rows on
    // screen work out their own, the rest follow in slices after the first
    // paint, and the summary once all are known.
    m_figuresPending = !m_metrics->prepareAtMost(m_filtered, workedOutBeforeShowingAtMost);
    // The position belongs to the m_filtered just replaced, so the work starts over from its
    // beginning.
    m_fillNext = 0;
    // Three cases: nothing is missing and the timer stops; figures are missing and the page was
    // painted, so it starts now; or the page hasn't been painted yet and paintEvent() starts it.
    if (!m_figuresPending)
        m_fill->stop();
    else if (m_painted)
        m_fill->start(0);
    const bool any = !m_model.sessions().empty();
    // An empty store and a filter without matches are told apart here: with 12 sessions and none
    // matching the page offers to clear the filters, with 0 sessions to start one.
    m_state = !any ? State::noSessions : m_filtered.empty() ? State::nothingMatches : State::list;
    m_summary->setVisible(any);
    m_toolbar->setVisible(any);
    // Without a full set of figures the summary gets no metrics and shows its pending form;
    // fillFigures() replaces it later.
    if (any)
        updateSummary(m_figuresPending ? std::nullopt : std::optional(m_model.metrics(m_filtered)));
    updateToolbar();
    // Passes false because a refresh doesn't change the selection mode; the actions menu and the
    // fold are left as they are.
    updateSelectionControls(false);
    updateExportLine();
    switch (m_state) {
    case State::noSessions:
        // The list is emptied although another page covers it, so it keeps no rows of sessions
        // that no longer match.
        m_list->setSections({}, m_model.isSelecting, m_model.selectedIDs);
        m_body->setCurrentWidget(m_noSessions);
        break;
    case State::nothingMatches:
        m_list->setSections({}, m_model.isSelecting, m_model.selectedIDs);
        m_body->setCurrentWidget(m_nothingMatches);
        break;
    case State::list:
        m_list->setSections(
            m_model.dateSections(m_filtered), m_model.isSelecting, m_model.selectedIDs, changed);
        m_body->setCurrentWidget(m_list);
        break;
    }
}

void HistoryView::refreshFromTop()
{
    // The refresh comes first, since it puts in the new sections before the scroll position is
    // set.
    refresh();
    // A new order or choice is read from its first heading, not from where
    // the list before it was left.
    m_list->verticalScrollBar()->setValue(0);
}

// Works out missing figures for one time slice and remembers in m_fillNext where to go on. A zero
// timer between slices returns to the event loop, so input and painting get their turn.
void HistoryView::fillFigures()
{
    m_fillNext = m_metrics->warmUp(m_filtered, m_fillNext, HistoryMetricsWarmUp::sliceBudget);
    if (m_fillNext < m_filtered.size()) {
        m_fill->start(0);
        return;
    }
    // The slices pass over running and paused sessions, whose figures change
    // with every tick: those are worked out now, with any other a slice
    // could not reach.
    m_metrics->prepareAtMost(m_filtered, std::numeric_limits<std::size_t>::max());
    // Cleared only once nothing is left to work out, and then the summary gets its real figures.
    // With no sessions the summary is hidden and needs none.
    m_figuresPending = false;
    if (!m_model.sessions().empty())
        updateSummary(m_model.metrics(m_filtered));
}

// Takes the count from m_filtered, so that must be up to date before the call. Without metrics the
// count is still shown, and the pending form stands in for the figures.
void HistoryView::updateSummary(const std::optional<ReceiptMetrics>& metrics)
{
    const std::size_t count = m_filtered.size();
    const auto values = metrics ? HistorySummaryValues::make(*metrics, count, m_model.hasActiveFilters())
                                : HistorySummaryValues::pending(count, m_model.hasActiveFilters());
    // A running session's tick changes little of it: only what changed is set.
    if (m_summaryValues == values)
        return;
    m_summaryValues = values;
    m_studyTime->setLabel(values.studyTimeLabel);
    m_studyTime->setValue(values.studyTimeText);
    m_sessionCount->setValue(values.sessionCountText);
    m_focusScore->setValue(values.scoreText);
    m_focusScore->setProminence(
        values.scoreIsSecondary ? VTMetricProminence::secondary : VTMetricProminence::primary);
    m_focusScore->setHelp(values.scoreHelp);
    m_focusScore->setContext(values.scoreContext);
}

// Sets again the colours and icons that were resolved for one appearance. It runs once in the
// constructor and then on each change, and needs the header and toolbar to exist.
void HistoryView::applyAppearance()
{
    const QColor secondary = VTPalette::secondaryText.resolved();
    styleMenuButton(m_filterButton);
    styleMenuButton(m_sortButton);
    styleMenuButton(m_actionsButton);
    m_filterButton->setIcon(VTSymbol::icon(QStringLiteral("line.3.horizontal.decrease.circle"), secondary));
    m_sortButton->setIcon(VTSymbol::icon(QStringLiteral("arrow.up.arrow.down"), secondary));
    m_actionsButton->setIcon(
        VTSymbol::icon(QStringLiteral("ellipsis.circle"), VTPalette::primaryText.resolved()));
    const auto actions = m_search->actions();
    if (!actions.isEmpty())
        actions.front()->setIcon(VTSymbol::icon(QStringLiteral("magnifyingglass"), secondary));
    m_clearSearch->setIcon(VTSymbol::icon(QStringLiteral("xmark.circle.fill"), secondary));
    QPalette palette = m_selectionCount->palette();
    palette.setColor(QPalette::WindowText, secondary);
    m_selectionCount->setPalette(palette);
}

// Writes the model's filters, order and search text into the toolbar. It runs with every refresh,
// so the handlers need only change the model.
void HistoryView::updateToolbar()
{
    const QString summary = m_model.filterSummary();
    m_filterButton->setText(sheetparts::literalMenuText(summary));
    m_filterButton->setAccessibleDescription(summary);
    // The label whole, where the button shortens it.
    m_filterButton->setToolTip(sheetparts::plainToolTip(summary));
    const QString sort = toRawValue(m_model.sortOrder);
    m_sortButton->setText(sort);
    m_sortButton->setAccessibleDescription(sort);
    // The heading and the separator aren't checkable and are passed over. setChecked() doesn't
    // emit triggered, so this doesn't call setSortOrder() again.
    for (QAction* action : m_sortMenu->actions()) {
        if (action->isCheckable())
            action->setChecked(action->data().toString() == sort);
    }
    m_clearFiltersLink->setVisible(m_model.hasActiveFilters());
    // Left alone when equal, because setText() moves the cursor to the end; while someone types in
    // the middle of a word the field already holds the model's text.
    if (m_search->text() != m_model.searchText)
        m_search->setText(m_model.searchText);
    m_clearSearch->setVisible(!m_model.searchText.isEmpty());
}

// Switches the bar between Select and the controls for a running selection. The count and the
// texts are set before the fold is measured, as their widths go into that measurement.
void HistoryView::updateSelectionControls(bool selectionChanged)
{
    const bool selecting = m_model.isSelecting;
    m_selectButton->setVisible(!selecting);
    m_selectionCount->setVisible(selecting);
    m_selectAllButton->setVisible(selecting);
    m_deleteSelectedButton->setVisible(selecting);
    m_doneButton->setVisible(selecting);
    m_selectionCount->setText(
        historyText::selectionCount(static_cast<qsizetype>(m_model.selectedSessions().size())));
    m_deleteSelectedButton->setEnabled(m_model.canDeleteSelection());
    m_actionsButton->setText(selecting ? QStringLiteral("Selection") : QStringLiteral("Actions"));
    // The menu and the fold follow selection changes; a refresh of the list
    // (every keystroke, every tick of a running session) leaves them.
    if (selectionChanged) {
        rebuildActionsMenu();
        updateActionsFold();
    }
}

void HistoryView::updateActionsFold()
{
    if (!m_pageHeader)
        return;
    // The full row when it fits beside the title, else one menu. Measured
    // with the wider selection-mode row, so entering selection mode never
    // moves the actions between the two forms.
    int barWidth = 0;
    int controls = 0;
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_selectionCount, m_selectAllButton, m_deleteSelectedButton, m_doneButton}) {
        barWidth += w->sizeHint().width();
        ++controls;
    }
    // The four controls have three gaps of 9: widths of 80, 90, 130 and 60 make 360 + 27 = 387.
    // With a title 300 wide, 300 + 16 + 387 = 703 are needed, and the actions fold below that.
    barWidth = std::max(barWidth + 9 * (controls - 1), m_selectButton->sizeHint().width());
    const int needed = m_pageHeader->titleBlock()->sizeHint().width() + 16 + barWidth;
    // The header block stops growing at maximumWidth, so a wider window adds no room beyond it.
    const int available = std::min(maximumWidth, width() - 2 * margin);
    const bool fold = available < needed;
    m_selectionBar->setVisible(!fold);
    m_actionsButton->setVisible(fold);
    // Laid out again at once: from resizeEvent the page's layout has already
    // placed the header for the old form, and a request left for later is
    // dropped when it arrives while the header is not on screen.
    m_actionsHost->layout()->activate();
    m_actionsHost->updateGeometry();
    m_pageHeader->fitLayout()->activate();
}

bool HistoryView::actionsFolded() const
{
    // Asks whether the button would show within this page, which gives an answer even while the
    // page itself is hidden.
    return m_actionsButton->isVisibleTo(const_cast<HistoryView*>(this));
}

void HistoryView::updateExportLine()
{
    // No message hides the line and leaves its last text in it; a new message replaces that text.
    m_exportLine->setVisible(m_exportMessage.has_value());
    if (!m_exportMessage)
        return;
    VTTextLine line = VTTextLine::of(*m_exportMessage, VTFont::caption(), VTPalette::green);
    line.systemImage = QStringLiteral("checkmark.circle.fill");
    m_exportLine->setLines({line});
}

// ---- state changes ----------------------------------------------------------------------

void HistoryView::setSessions(SessionList sessions)
{
    std::vector<QUuid> ids;
    ids.reserve(sessions.size());
    for (const auto& s : sessions)
        ids.push_back(s->id());
    m_model.setSessions(std::move(sessions));
    // Only a change of the identifiers reconciles: a rename keeps a subject
    // filter that no longer matches anything.
    if (ids != m_ids) {
        m_ids = std::move(ids);
        m_model.reconcileSelection();
        rebuildFilterMenu();
    }
    refresh();
}

void HistoryView::setSearchText(const QString& text)
{
    // Text equal to the model's ends here, which spares a refresh and keeps the list from jumping
    // back to its top.
    if (m_model.searchText == text)
        return;
    m_model.searchText = text;
    refreshFromTop();
}

void HistoryView::setDateFilter(DateFilter filter)
{
    // The filter and sort setters share one pattern: write the model, then refresh from the top.
    // Setting the model alone would leave the list and the button's label behind.
    m_model.dateFilter = filter;
    refreshFromTop();
}

void HistoryView::setSubjectFilter(const QString& subject)
{
    m_model.subjectFilter = subject;
    refreshFromTop();
}

void HistoryView::setStatusFilter(StatusFilter filter)
{
    m_model.statusFilter = filter;
    refreshFromTop();
}

void HistoryView::setSortOrder(SortOrder order)
{
    m_model.sortOrder = order;
    refreshFromTop();
}

void HistoryView::clearFilters()
{
    // Clearing takes away the control that did it (the Clear link, or the
    // empty state's button): the keyboard stays at the filter rather than
    // starting over from the window's first control.
    if (QWidget* keyboard = window()->focusWidget();
        keyboard && (keyboard == m_clearFiltersLink || m_nothingMatches->isAncestorOf(keyboard)))
        m_filterButton->setFocus(Qt::OtherFocusReason);
    // The focus has moved by now. The refresh hides the link or the empty page, and a hidden
    // control can't keep the keyboard.
    m_model.clearFilters();
    refreshFromTop();
}

void HistoryView::enterSelectionMode()
{
    // The bar's controls take the place of Select: with the keyboard on it,
    // the keyboard goes to the first of them (Qt would hand it on down the
    // window, to the search field).
    const bool fromSelect = window()->focusWidget() == m_selectButton;
    m_model.isSelecting = true;
    if (fromSelect) {
        // Shown before it gets the keyboard, since a hidden widget can't take it, and before
        // updateSelectionControls() hides the focused Select button.
        m_selectAllButton->show();
        vtGiveFocusInPlace(m_selectAllButton);
    }
    updateSelectionControls();
    m_list->setSelection(true, m_model.selectedIDs);
}

void HistoryView::exitSelectionMode()
{
    // And back: from a control of the bar that goes, to Select.
    QWidget* keyboard = window()->focusWidget();
    const bool fromBar = keyboard && keyboard != m_selectButton && m_selectionBar->isAncestorOf(keyboard);
    m_model.exitSelectionMode();
    if (fromBar && m_selectionBar->isVisible()) {
        m_selectButton->show();
        vtGiveFocusInPlace(m_selectButton);
    }
    updateSelectionControls();
    // The identifiers are read after the model has left the mode, so the list gets the selection
    // as the model left it.
    m_list->setSelection(false, m_model.selectedIDs);
}

void HistoryView::selectAll()
{
    m_model.selectAllMatching();
    updateSelectionControls();
    m_list->setSelection(m_model.isSelecting, m_model.selectedIDs);
}

// The one place where a click gets its meaning: in selection mode it toggles the session,
// otherwise it opens the replay if an action for that was given. The list is told the new
// selection without a full refresh.
void HistoryView::activate(const std::shared_ptr<StudySession>& session)
{
    if (!session)
        return;
    if (m_model.isSelecting) {
        m_model.toggleSelection(session->id());
        updateSelectionControls();
        m_list->setSelection(true, m_model.selectedIDs);
        return;
    }
    if (m_onOpenReplay)
        m_onOpenReplay(session);
}

// Does nothing if the model allows no deletion or the question is already on screen, so a repeated
// key press doesn't stack dialogs. Cancel is both default and Escape button, so Return or Escape
// can't delete by accident.
void HistoryView::requestBulkDeletion()
{
    if (!m_model.canDeleteSelection() || (m_bulkConfirmation && m_bulkConfirmation->isVisible()))
        return;
    const auto selected = m_model.selectedSessions();
    const auto count = static_cast<qsizetype>(selected.size());
    VTAlert* dialog = confirmation(this, QStringLiteral("history.bulkDeleteConfirmation"),
        historyText::bulkDeleteTitle, historyText::bulkDeleteMessage(count, m_model.selectedDateRangeText()));
    VTButton* remove = dialog->addButton(historyText::bulkDeleteAction(count), VTAlert::Role::destructive,
        QStringLiteral("history.confirmBulkDelete"));
    VTButton* cancel = dialog->addButton(
        QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("history.cancelBulkDelete"));
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    QPointer<HistoryView> self(this);
    // open() returns at once and the answer comes later through this signal. Any button other than
    // the destructive one leaves the selection as it was.
    connect(dialog, &VTAlert::buttonClicked, this, [self, remove](VTButton* button) {
        if (self && button == remove)
            self->confirmBulkDeletion();
    });
    m_bulkConfirmation = dialog;
    dialog->open();
}

void HistoryView::confirmBulkDeletion()
{
    // Reads the selection again, because the list may have changed while the question was open. If
    // nothing is left, the session manager isn't called.
    const auto selected = m_model.selectedSessions();
    if (!selected.empty())
        m_services.sessionManager.deleteSessions(selected);
    // Selection mode ends whatever the session manager answered.
    exitSelectionMode();
}

// Delete means two things: in selection mode it asks about the selected sessions, otherwise about
// one row, and then only if the list itself has the keyboard. With no current row
// requestDeletion() gets null and returns.
void HistoryView::deleteCommand()
{
    if (m_model.isSelecting) {
        if (m_model.canDeleteSelection())
            requestBulkDeletion();
        return;
    }
    // Outside selection mode the key asks about the list's current row, as
    // its menu's "Delete Session" does.
    if (m_state == State::list && m_list->hasFocus())
        requestDeletion(m_list->currentSession());
}

// Asks before deleting one session. Only its identifier is kept, in m_pendingDeletion, and
// confirmSingleDeletion() looks the session up again, since it may be gone by the time the answer
// comes. Running and paused sessions are refused.
void HistoryView::requestDeletion(const std::shared_ptr<StudySession>& session)
{
    if (!session || isActive(session->status())
        || (m_singleConfirmation && m_singleConfirmation->isVisible()))
        return;
    m_pendingDeletion = session->id();
    VTAlert* dialog
        = confirmation(this, QStringLiteral("history.deleteConfirmation"), historyText::singleDeleteTitle,
            historyText::singleDeleteMessage(session.get(), m_model.calendar(), m_services.locale));
    VTButton* remove = dialog->addButton(QStringLiteral("Delete Session"), VTAlert::Role::destructive,
        QStringLiteral("history.confirmDelete"));
    VTButton* cancel = dialog->addButton(
        QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("history.cancelDelete"));
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    QPointer<HistoryView> self(this);
    connect(dialog, &VTAlert::buttonClicked, this, [self, remove](VTButton* button) {
        if (!self)
            return;
        if (button == remove)
            self->confirmSingleDeletion();
        else
            self->cancelSingleDeletion();
    });
    // Covers a dialog dismissed without a button. If Cancel brings both signals, clearing the
    // pending identifier twice does no harm.
    connect(dialog, &QDialog::rejected, this, [self] {
        if (self)
            self->m_pendingDeletion.reset();
    });
    m_singleConfirmation = dialog;
    dialog->open();
}

void HistoryView::confirmSingleDeletion()
{
    if (!m_pendingDeletion)
        return;
    const auto target = sessionWithID(*m_pendingDeletion);
    // Cleared before the deletion, so a second call finds nothing pending and returns at the top.
    m_pendingDeletion.reset();
    // The session may have been removed meanwhile, from the model or from the store; either way
    // there is nothing left to delete.
    if (target && !target->isDeleted())
        m_services.sessionManager.deleteSessions({target});
}

void HistoryView::cancelSingleDeletion()
{
    m_pendingDeletion.reset();
}

// One sheet at a time: an open m_receiptSheet blocks another, and running or paused sessions are
// refused. m_receiptSource names the session while the sheet is up and is cleared by the
// presenter's closing callback.
void HistoryView::createReceipt(const std::shared_ptr<StudySession>& session)
{
    if (!session || isActive(session->status()) || m_receiptSheet)
        return;
    m_receiptSource = session->id();
    QPointer<HistoryView> self(this);
    SessionManager& manager = m_services.sessionManager;
    const ReceiptPreviewServices services {.defaults = manager.preferences().defaults(),
        .wallClock = manager.wallClock(),
        .monotonicClock = manager.monotonicClock()};
    m_receiptSheet = ReceiptPreviewPresenter::present(
        this, SessionReceiptSource {SessionReceiptInput::fromSession(*session)}, services, [self] {
            if (self)
                self->m_receiptSource.reset();
        });
}

// Allows one editor at a time and refuses running or paused sessions. The editor's finished signal
// closes the sheet that holds it.
void HistoryView::editSession(const std::shared_ptr<StudySession>& session)
{
    if (!session || isActive(session->status()) || m_editorSheet)
        return;
    m_editingSession = session->id();
    auto* editor = new SessionMetadataEditor(m_services.sessionManager, session);
    m_editorSheet = presentReviewSheet(this, editor, QStringLiteral("history.editorSheet"));
    QDialog* sheet = m_editorSheet;
    connect(editor, &SessionMetadataEditor::finished, sheet, &QDialog::close);
    QPointer<HistoryView> self(this);
    // m_editingSession is cleared when the sheet is destroyed, not when it closes, so it stays set
    // as long as the sheet object exists.
    connect(sheet, &QObject::destroyed, this, [self] {
        if (self)
            self->m_editingSession.reset();
    });
}

// Checks the exporter again, though the menu disables its entries without one, because a null here
// would be dereferenced below.
void HistoryView::startExport(const std::shared_ptr<StudySession>& session, SessionExporting::Format format)
{
    if (!session || !m_services.exporter || isActive(session->status()))
        return;
    QPointer<HistoryView> self(this);
    sessionExport::Callbacks callbacks;
    // The export may finish after the page is gone, so the callback checks that the page still
    // exists. An empty message takes the export line away.
    callbacks.setMessage = [self](const std::optional<QString>& message) {
        if (!self)
            return;
        self->m_exportMessage = message;
        self->updateExportLine();
    };
    // Holds its own copy of the reporting function, so a failure can be reported even after this
    // page is gone.
    callbacks.reportError = [report = m_services.reportFailure](const QString& sentence) {
        if (report)
            report(sentence);
    };
    sessionExport::start(*m_services.exporter, *session, format,
        m_services.sessionManager.localPDFFilenameLabelsEnabled(), m_model.now(), callbacks);
}

void HistoryView::showToday()
{
    CommandBus::instance().post(QString(CommandNames::navigateToday));
}

// Searches every session in the model, not just the filtered ones, so an identifier kept from a
// menu or dialog is found even if the filter now hides it. Null means it is no longer there.
std::shared_ptr<StudySession> HistoryView::sessionWithID(const QUuid& id) const
{
    for (const auto& s : m_model.sessions()) {
        if (s->id() == id)
            return s;
    }
    return nullptr;
}

// ---- store changes ----------------------------------------------------------------------

void HistoryView::recordChanged(PersistentModel* record)
{
    // A listed session's fields, or one of its children, changed: the
    // figures (which the metrics forget by themselves) and the rows follow on
    // the next turn of the event loop.
    if (auto* session = dynamic_cast<StudySession*>(record)) {
        m_changedSessions.insert(session->id());
    } else if (auto* segment = dynamic_cast<ActivitySegment*>(record)) {
        if (const auto owner = segment->session())
            m_changedSessions.insert(owner->id());
    } else if (auto* interval = dynamic_cast<ConfirmedNoInputInterval*>(record)) {
        if (const auto owner = interval->session())
            m_changedSessions.insert(owner->id());
    } else {
        return;
    }
    scheduleRowRefresh();
}

// Joins many changes into one refresh: the first schedules it and the following ones only add
// their identifiers. Three segments of one session changed in a row give one refresh with one
// identifier.
void HistoryView::scheduleRowRefresh()
{
    if (m_rowRefreshPending)
        return;
    m_rowRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // Flag and set are both reset before the refresh, so a change reported during it schedules
        // another pass instead of being lost.
        m_rowRefreshPending = false;
        const QSet<QUuid> changed = std::exchange(m_changedSessions, {});
        // The old pieces have to go before the refresh, or the rows could show the timeline from
        // before the change.
        m_list->forgetPieces(changed);
        refresh(changed);
    });
}

// ---- events -----------------------------------------------------------------------------

void HistoryView::paintEvent(QPaintEvent*)
{
    // Figures still missing are worked out once the first page is on screen.
    if (!std::exchange(m_painted, true) && m_figuresPending)
        m_fill->start(0);
    QPainter painter(this);
    painter.fillRect(rect(), VTPalette::contentBackground.resolved());
}

void HistoryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The page's width decides whether the actions fit beside the title, so it is checked again on
    // each resize.
    updateActionsFold();
}

bool HistoryView::eventFilter(QObject* watched, QEvent* event)
{
    // Escape is consumed only while the field holds text, so clearing a search doesn't also end
    // selection mode. In an empty field the key goes on its usual way.
    if (watched == m_search && event->type() == QEvent::KeyPress && !m_search->text().isEmpty()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            setSearchText(QString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryView::keyPressEvent(QKeyEvent* event)
{
    // Ends selection mode on a plain Escape that no child has handled. Outside selection mode the
    // key goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_model.isSelecting) {
        exitSelectionMode();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the destination ends selection mode; filters stay.
    if (!event->spontaneous() && m_model.isSelecting)
        exitSelectionMode();
}
