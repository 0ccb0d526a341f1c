#include "app/today/view/ActiveSessionView.h"

#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/shell/VTSessionTimer.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "app/today/BrowserStatusBanner.h"
#include "app/today/view/LiveSessionCardValues.h"
#include "app/today/view/TodayRoundedBox.h"
#include "app/visuals/AttentionTimelineInput.h"
#include "app/visuals/view/ActivityIconView.h"
#include "app/visuals/view/AttentionTimelineView.h"
#include "app/visuals/view/CurrentActivityLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

VTTextBlock* textBlock(const QString& objectName)
{
    auto* block = new VTTextBlock;
    block->setObjectName(objectName);
    return block;
}

VTTextLine captionLine(const QString& text, const QString& symbol)
{
    VTTextLine line = VTTextLine::of(text, VTFont::caption(), VTPalette::secondaryText);
    line.systemImage = symbol;
    return line;
}

bool hasRecordedTime(const StudySession& session)
{
    for (const auto& segment : session.segments()) {
        if (segment && segment->duration() > 0.0)
            return true;
    }
    return false;
}

struct ClassifyItem
{
    const char* title;
    const char* symbol;
    ActivityClassification classification;
};

constexpr ClassifyItem classifyItems[] = {
    {"Focused", "checkmark.circle.fill", ActivityClassification::focused},
    {"Distracted", "exclamationmark.circle.fill", ActivityClassification::distracting},
    {"Neutral", "circle.lefthalf.filled", ActivityClassification::neutral},
    {"Ignored", "eye.slash.fill", ActivityClassification::ignored},
    {nullptr, nullptr, ActivityClassification::unclassified},
    {"Leave Unclassified", "questionmark.circle.fill", ActivityClassification::unclassified},
};

// The narrowest the name in the Classify button is cut to when the row lacks
// room; a shortened name is whole in the button's tooltip and spoken name.
constexpr int classifyNameMinimumWidth = 44;
constexpr QStringView classifyHelp = u"Classify only the current application or website for this session";

// Between the pane's rounded border and the scroll area, so that the scroll
// bar clears the border and its rounded corners.
constexpr int scrollInset = 8;

// The card's body, asking the scroll area only for the height it cannot do
// without: the room the column keeps around the ring gives way before the
// card scrolls.
class CardBody final : public QWidget
{
public:
    int heightForWidth(int width) const override
    {
        return layout() ? layout()->totalMinimumHeightForWidth(width) : QWidget::heightForWidth(width);
    }
};

} // namespace

ActiveSessionView::ActiveSessionView(
    const TodayServices& services, std::shared_ptr<StudySession> session, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_session(std::move(session))
{
    setObjectName(QStringLiteral("today.liveCard"));
    SessionManager& manager = m_services.sessionManager;

    // Where the page is too short for the whole card (a small screen, the
    // tip under the studying-away control), the card scrolls: squeezed, its
    // parts would be drawn over each other.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("today.liveCard.scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* body = new CardBody;
    body->setObjectName(QStringLiteral("today.liveCard.body"));
    // The scroll bar keeps inside the pane's rounded border; the body's own
    // margins give back what the frame takes, so that the card stands where
    // it would without one.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(scrollInset, scrollInset, scrollInset, scrollInset);
    frame->addWidget(scroll);

    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 24 - scrollInset, 0, 0);
    outer->setSpacing(0);
    outer->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setSpacing(24);
    column->setContentsMargins(24, 16, 24, 16);
    outer->addLayout(column);

    m_header = textBlock(QStringLiteral("today.liveCard.header"));
    m_header->setAlignment(Qt::AlignHCenter);
    m_header->setSpacing(5);
    m_header->setMaximumWidth(560);
    // Centred, up to 560 wide, and as tall as its wrapped lines need.
    auto* headerRow = new QHBoxLayout;
    headerRow->addStretch(0);
    headerRow->addWidget(m_header, 1);
    headerRow->addStretch(0);
    column->addLayout(headerRow);

    m_primary = new VTButton(VTButton::Kind::primary, QStringLiteral("Pause"));
    m_primary->setObjectName(QStringLiteral("today.liveCard.primary"));
    connect(m_primary, &QAbstractButton::clicked, this, &ActiveSessionView::togglePause);
    // Space toggles from anywhere in the window, the Pause button included;
    // a text field or another button that has the keyboard keeps its Space
    // (the key acts where the ring is).
    m_space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    m_space->setContext(Qt::WindowShortcut);
    m_space->setAutoRepeat(false);
    connect(m_space, &QShortcut::activated, this, [this] {
        // A button's own press, as Space would have made it without the
        // shortcut (which Qt gives the key first).
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (button && button != m_primary && button->window() == window())
            button->click();
        else
            togglePause();
    });
    m_timer = new VTSessionTimer(
        VTSessionTimer::Mode::elapsed, 0.0, QString(), QString(), false, std::nullopt, m_primary);
    m_timer->setObjectName(QStringLiteral("today.liveCard.timer"));
    // The ring takes the width it asks for, and its height at that width:
    // the room the column would give it at its full width is kept above and
    // below, and is the first to go where the page is short.
    m_ringRoomAbove = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_ringRoomBelow = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* timerRow = new QHBoxLayout;
    timerRow->addStretch(1);
    timerRow->addWidget(m_timer);
    timerRow->addStretch(1);
    column->addItem(m_ringRoomAbove);
    column->addLayout(timerRow);
    column->addItem(m_ringRoomBelow);
    m_column = column;

    auto* middle = new QWidget;
    middle->setMaximumWidth(480);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(16);

    m_activityRow = new TodayRoundedBox(16, VTPalette::mutedFill.withOpacity(0.56f), VTPalette::hairline);
    m_activityRow->setObjectName(QStringLiteral("today.liveCard.activity"));
    // One line; a Classify button whose whole name does not fit beside the
    // badge takes a line of its own below, at the row's trailing edge.
    auto* activityLines = new QVBoxLayout(m_activityRow);
    activityLines->setContentsMargins(22, 13, 22, 13);
    activityLines->setSpacing(2);
    m_activityLayout = new QHBoxLayout;
    m_activityLayout->setContentsMargins(0, 0, 0, 0);
    m_activityLayout->setSpacing(12);
    activityLines->addLayout(m_activityLayout);
    m_classifyLine = new QHBoxLayout;
    m_classifyLine->setContentsMargins(0, 0, 0, 0);
    m_classifyLine->addStretch(1);
    activityLines->addLayout(m_classifyLine);
    m_label = new CurrentActivityLabel(m_services.browserTracking, manager.currentApplicationName(),
        Qt::AlignLeft, QStringLiteral("Current application"));
    m_label->setObjectName(QStringLiteral("today.liveCard.activityLabel"));
    // Its caption reads whole at any width of the card.
    m_label->setMinimumWidth(static_cast<int>(
        std::ceil(QFontMetricsF(CurrentActivityLabel::captionFont())
                      .horizontalAdvance(m_label->contextLabel().value_or(QString()).toUpper()))));
    m_activityLayout->addWidget(m_label, 1);
    m_activityLayout->addSpacing(8);
    m_badge = new StatusBadge(QString(), QString(), QuellmarchStatusTone::unclassified);
    m_badge->setObjectName(QStringLiteral("today.liveCard.badge"));
    m_activityLayout->addWidget(m_badge);
    m_classify = new VTButton(VTButton::Kind::link, QStringLiteral("Classify"));
    m_classify->setObjectName(QStringLiteral("today.liveCard.classify"));
    m_classify->setToolTip(classifyHelp.toString());
    m_classify->setAccessibleDescription(QStringLiteral("Does not reveal or store a full URL"));
    auto* menu = new QMenu(m_classify);
    menu->setObjectName(QStringLiteral("today.liveCard.classifyMenu"));
    for (const auto& item : classifyItems) {
        if (!item.title) {
            menu->addSeparator();
            continue;
        }
        const QString symbol = QString::fromUtf8(item.symbol);
        QAction* action = menu->addAction(
            VTSymbol::icon(symbol, VTPalette::primaryText.resolved()), QString::fromUtf8(item.title));
        action->setData(symbol);
        const ActivityClassification classification = item.classification;
        connect(action, &QAction::triggered, this,
            [this, classification] { m_services.sessionManager.classifyCurrentActivity(classification); });
    }
    m_classifyMenu = menu;
    connect(m_classify, &QAbstractButton::clicked, menu,
        [this, menu] { menu->popup(m_classify->mapToGlobal(QPoint(0, m_classify->height()))); });
    m_activityLayout->addWidget(m_classify);
    m_activityRow->installEventFilter(this);
    middleLayout->addWidget(m_activityRow);

    m_passiveBar = new PassiveStudyControlBar(manager, m_services.preferences);
    m_passiveBar->setObjectName(QStringLiteral("today.liveCard.passiveStudyBar"));
    middleLayout->addWidget(m_passiveBar);
    m_banner = textBlock(QStringLiteral("today.liveCard.browserBanner"));
    middleLayout->addWidget(m_banner);
    m_pausedNote = textBlock(QStringLiteral("today.liveCard.browserPaused"));
    m_pausedNote->setLines({captionLine(BrowserStatusBanner::pausedNote, BrowserStatusBanner::pausedSymbol)});
    middleLayout->addWidget(m_pausedNote);
    auto* middleRow = new QHBoxLayout;
    middleRow->addStretch(0);
    middleRow->addWidget(middle, 1);
    middleRow->addStretch(0);
    column->addLayout(middleRow);

    m_timeline = new AttentionTimelineView(AttentionTimelineInput {}, AttentionTimelineOptions::liveCard());
    m_timeline->setObjectName(QStringLiteral("today.liveCard.timeline"));
    m_timeline->setMaximumWidth(480);
    m_timeline->setMinimumWidth(320);
    m_timeline->setAccessibleName(QString());
    column->addWidget(m_timeline, 0, Qt::AlignHCenter);

    outer->addStretch(1);

    scroll->setWidget(body);
    // The bottom bar stands at the card's foot, below what scrolls: End
    // Session is whole however short the page is. Made after the scrolled
    // body has its place, so that the keyboard reaches it after the body's
    // controls.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(32 - scrollInset, 0, 32 - scrollInset, 24 - scrollInset);
    bottom->setSpacing(16);
    auto* privacy = textBlock(QStringLiteral("today.liveCard.privacy"));
    VTTextLine privacyLine = VTTextLine::of(
        QStringLiteral("Recorded on this computer"), VTFont::footnote(), VTPalette::secondaryText);
    privacyLine.systemImage = QStringLiteral("lock.shield");
    privacy->setLines({privacyLine});
    bottom->addWidget(privacy);
    bottom->addStretch(1);
    m_end = new VTButton(VTButton::Kind::link, QStringLiteral("End Session"));
    m_end->setObjectName(QStringLiteral("today.liveCard.end"));
    m_end->setTint(VTPalette::red);
    m_end->setAccessibleDescription(QStringLiteral("Finishes this session and saves it to your history"));
    connect(m_end, &QAbstractButton::clicked, this, [this] { m_services.sessionManager.endSession(); });
    bottom->addWidget(m_end);
    frame->addLayout(bottom);
    // Clear all the way down, on the page's surface. (Setting the scrolled
    // widget turns its background filling on, so this comes after.)
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    vtRevealKeyboardFocus(scroll);

    for (auto signal :
        {&SessionManager::currentApplicationNameChanged, &SessionManager::currentBundleIdentifierChanged,
            &SessionManager::currentClassificationChanged, &SessionManager::currentIsInactiveChanged,
            &SessionManager::currentPauseDurationChanged, &SessionManager::activityToClassifyChanged})
        connect(&manager, signal, this, &ActiveSessionView::update);
    update();
}

ActiveSessionView::~ActiveSessionView() = default;

void ActiveSessionView::updateRingRoom()
{
    // What the timer would take at any width beyond its own (the column is
    // always wider), less what it takes at its own width.
    const int room = std::max(
        0, m_timer->heightForWidth(QWIDGETSIZE_MAX) - m_timer->heightForWidth(m_timer->sizeHint().width()));
    if (m_ringRoomAbove->sizeHint().height() + m_ringRoomBelow->sizeHint().height() == room)
        return;
    m_ringRoomAbove->changeSize(0, room / 2, QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_ringRoomBelow->changeSize(0, room - room / 2, QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_column->invalidate();
}

void ActiveSessionView::togglePause()
{
    if (!m_session)
        return;
    if (m_session->status() == StudySessionStatus::paused)
        m_services.sessionManager.resume();
    else
        m_services.sessionManager.pause();
    update();
}

bool ActiveSessionView::isOutOfSight() const
{
    const QWidget* top = window();
    const QWindow* handle = top->windowHandle();
    // Minimised counts whatever the toolkit says of exposure: a window
    // manager that starts again maps a minimised window inside the frame it
    // keeps hidden, which the toolkit takes for an exposure.
    return top->isVisible() && handle && (!handle->isExposed() || top->isMinimized());
}

void ActiveSessionView::followWindowExposure()
{
    QWindow* handle = window()->windowHandle();
    if (handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool ActiveSessionView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_activityRow && event->type() == QEvent::Resize)
        fitClassifyName();
    if (watched == m_watchedWindow
        && (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange) && m_stale) {
        // After the window has taken the expose: its paint then shows the new values.
        QMetaObject::invokeMethod(this, &ActiveSessionView::update, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void ActiveSessionView::update()
{
    if (!m_session)
        return;
    // A minimised window shows nothing: the card reads its values again,
    // lays them out and paints them once the window is on screen again,
    // instead of every second while nobody can see it.
    followWindowExposure();
    if (isOutOfSight()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    SessionManager& manager = m_services.sessionManager;
    const LiveSessionCardValues v = LiveSessionCardValues::make(*m_session);

    if (v.title != m_shownTitle || v.goal != m_shownGoal || m_header->lines().isEmpty()) {
        m_shownTitle = v.title;
        m_shownGoal = v.goal;
        VTTextLine title = VTTextLine::of(v.title, VTFont::pageTitle());
        title.style.maxLines = 2;
        QList<VTTextLine> lines {title};
        if (v.goal) {
            VTTextLine goal = VTTextLine::of(*v.goal, VTFont::body(), VTPalette::secondaryText);
            goal.style.maxLines = 3;
            lines << goal;
        }
        m_header->setLines(lines);
    }

    m_timer->setMode(v.mode);
    updateRingRoom();
    m_timer->setProgress(v.progress);
    m_timer->setTime(v.time);
    m_timer->setStatus(v.status);
    // A control that this change hides (Study away, Classify) hands the
    // keyboard to the Pause/Resume button, not to whatever follows it (End
    // Session, which ends at once).
    QWidget* keyboard = window()->focusWidget();
    const bool keyboardInBar = keyboard && m_passiveBar->isAncestorOf(keyboard);
    const bool keyboardOnClassify = keyboard && keyboard == m_classify;

    m_timer->setPaused(v.isPaused,
        v.isPaused ? std::optional<double>(manager.currentPauseDuration()) : std::optional<double>());
    // The button is built saying "Pause" without its symbol: compare both.
    if (m_primary->text() != v.primaryTitle || m_primary->systemImage() != v.primarySymbol) {
        m_primary->setText(v.primaryTitle);
        m_primary->setSystemImage(v.primarySymbol);
    }

    updateActivity();

    m_passiveBar->setVisible(!v.isPaused);
    if (!v.isPaused)
        m_passiveBar->refresh(); // the state it shows moves with the tick (an unconfirmed stretch)

    const LiveBrowserStatus browser
        = m_services.browserStatus ? m_services.browserStatus() : LiveBrowserStatus {};
    const auto banner = BrowserStatusBanner::make(browser.resolution, browser.statuses);
    if (banner && banner != m_shownBanner)
        m_banner->setLines({captionLine(banner->text, banner->systemImage)});
    m_shownBanner = banner;
    m_banner->setVisible(banner.has_value());
    m_pausedNote->setVisible(browser.browserTrackingPaused);

    const bool showsTimeline = hasRecordedTime(*m_session);
    // The timeline is laid out afresh only when a segment came or went, or
    // its open end moved by at least one of the track's 480 points: a
    // second of a long session is far less than a point, and the layout
    // of thousands of segments is the tick's largest cost.
    const std::size_t segmentCount = m_session->segments().size();
    const double timer = m_session->timerDuration();
    const bool timelineDue = segmentCount != m_timelineSegmentCount || !(timer >= m_timelineTimer)
        || timer - m_timelineTimer >= std::max(1.0, timer / 480.0);
    if (showsTimeline && timelineDue) {
        m_timeline->setInput(AttentionTimelineInput::of(*m_session));
        m_timelineSegmentCount = segmentCount;
        m_timelineTimer = timer;
    }
    m_timeline->setVisible(showsTimeline);

    if ((keyboardInBar && m_passiveBar->isHidden()) || (keyboardOnClassify && m_classify->isHidden()))
        m_primary->setFocus(Qt::OtherFocusReason);
}

void ActiveSessionView::updateActivity()
{
    SessionManager& manager = m_services.sessionManager;
    const BrowserTrackingCoordinating& browser = m_services.browserTracking;
    const auto hostname = browser.currentHostname();
    const bool hasPDF = browser.currentPDFIdentifier().has_value();
    const auto source = LiveSessionCardValues::source(hasPDF, hostname.has_value());
    const QString& bundle = manager.currentBundleIdentifier();
    const QString& name = manager.currentApplicationName();
    // The icon has no setters: a new one only when what it shows changed.
    if (!m_icon || m_icon->source() != source || m_icon->bundleIdentifier() != bundle
        || m_icon->hostname() != hostname || m_icon->applicationName() != name) {
        auto* icon = new ActivityIconView(source, bundle, hostname, name, 30);
        icon->setObjectName(QStringLiteral("today.liveCard.icon"));
        if (m_icon) {
            // The layout item handed back is ours; the widget goes below.
            delete m_activityLayout->replaceWidget(m_icon, icon);
            m_icon->deleteLater();
        } else {
            m_activityLayout->insertWidget(0, icon);
        }
        m_icon = icon;
    }
    if (m_label->applicationName() != name)
        m_label->setApplicationName(name);
    else
        m_label->refresh();

    const auto badge
        = LiveSessionCardValues::badge(manager.currentClassification(), manager.currentIsInactive());
    m_badge->setTitle(badge.title);
    m_badge->setTone(badge.tone);
    // The menu names what it classifies: with the app itself in front that
    // is what the student left for it, not what the row shows.
    const std::optional<QString> toClassify = manager.activityToClassify();
    if (toClassify) {
        const QString title = QStringLiteral("Classify ") + *toClassify;
        if (m_classifyMenu->title() != title) {
            m_classifyName = *toClassify;
            m_classify->setAccessibleName(title);
            m_classifyMenu->setTitle(title);
        }
    }
    m_classify->setVisible(toClassify.has_value());
    // A new name, badge or detail line changes the room the label takes.
    if (toClassify)
        fitClassifyName();
}

void ActiveSessionView::fitClassifyName()
{
    if (m_classifyName.isEmpty())
        return;
    // The width of the row's lines, and what is left of the first for the
    // label and the button beside it: less the icon, the badge, the fixed
    // space and the spacing between the shown items.
    const QMargins margins = m_activityRow->layout()->contentsMargins();
    const int line = m_activityRow->width() - margins.left() - margins.right();
    int beside = line;
    int shown = 0;
    for (int i = 0; i < m_activityLayout->count(); ++i) {
        QLayoutItem* item = m_activityLayout->itemAt(i);
        if (item->widget() == m_classify)
            continue;
        if (!item->isEmpty())
            ++shown;
        if (item->widget() == m_label)
            continue;
        if (!item->isEmpty() || !item->widget())
            beside -= item->sizeHint().width();
    }
    beside -= shown * m_activityLayout->spacing();

    // Measured as the button measures itself, so that what fits here is
    // drawn whole there.
    const QFontMetricsF metrics(VTLinkButtonStyle::font());
    const auto advance = [&metrics](const QString& text) {
        return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
    };
    const QString prefix = QStringLiteral("Classify ");
    const QString whole = prefix + m_classifyName;
    // What the button draws around its text: the room for the focus ring.
    const int chrome = m_classify->sizeHint().width() - advance(m_classify->text());
    const bool fitsBeside = m_label->sizeHint().width() + chrome + advance(whole) <= beside;
    const int forText = std::max((fitsBeside ? beside - m_label->sizeHint().width() : line) - chrome,
        advance(prefix) + classifyNameMinimumWidth);
    // Cut at its end, as every line of the row is: the start of a name
    // tells it best.
    const QString text
        = advance(whole) <= forText ? whole : metrics.elidedText(whole, Qt::ElideRight, forText);
    const QString help = classifyHelp.toString();
    m_classify->setToolTip(text == whole ? help : whole + u'\n' + help);
    if (m_classify->text() != text)
        m_classify->setText(text);
    // The row may narrow below the button's width beside the badge (the
    // window made smaller): the button gives way down to its shortest
    // name, and the next fit moves it to a line of its own.
    m_classify->setMinimumWidth(
        std::min(m_classify->sizeHint().width(), chrome + advance(prefix) + classifyNameMinimumWidth));

    QBoxLayout* const place = fitsBeside ? m_activityLayout : m_classifyLine;
    if (place->indexOf(m_classify) < 0) {
        (fitsBeside ? m_classifyLine : m_activityLayout)->removeWidget(m_classify);
        place->addWidget(m_classify);
    }
}
