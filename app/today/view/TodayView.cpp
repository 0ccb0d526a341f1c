#include "app/today/view/TodayView.h"

#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/VTLargeSurface.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTTabOrder.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/shell/VTGreetingHeader.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/engine/summary/GreetingTexts.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/DeadlineTimer.h"
#include "app/platform/interfaces/MonotonicTimeProviding.h"
#include "app/platform/interfaces/SystemClockChangeProviding.h"
#include "app/preferences/PreferencesStore.h"
#include "app/receipts/SessionReceiptInput.h"
#include "app/receipts/preview/ReceiptPreviewPresenter.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/session/view/NoInputClassificationPromptView.h"
#include "app/session/view/SessionSetupView.h"
#include "app/today/TodaySummary.h"
#include "app/today/view/ActiveSessionView.h"
#include "app/today/view/RecentSessionsSection.h"
#include "app/today/view/ReviewUnclassifiedView.h"
#include "app/today/view/TodaySummarySection.h"
#include "common/time/WallClockProviding.h"

#include <QDialog>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace {

// The "More actions" button drawn as the app's own menu buttons are, in light
// and dark alike: its symbol, on a rounded panel of the hover fill while the
// pointer is over it or its menu is open (the platform's tool-button panel is
// a pale box in dark). Where the pointer is counts, not Qt's idea of it: a
// menu that closes after the pointer left the button while it was open
// leaves that idea standing.
class MoreActionsButton final : public QToolButton
{
public:
    MoreActionsButton()
    {
        setAttribute(Qt::WA_Hover);
        vtFollowAppearance(this);
    }

    // Whether the button is drawn as pointed at or open.
    bool showsHover() const
    {
        if (!isEnabled())
            return false;
        if (isDown() || (menu() && menu()->isVisible()))
            return true;
        return vtPointerIsOver(this);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave
            || event->type() == QEvent::HoverMove)
            update();
        return QToolButton::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (showsHover())
            vtPaintShape(
                p, QRectF(rect()), height() / 2.0, VTPalette::hoverFill.resolved(), Qt::transparent, 0);
        VTSymbol::paint(p, QRectF(rect()), QStringLiteral("ellipsis.circle"),
            VTPalette::secondaryText.resolved(), iconSize().height());
    }
};

// The content switch: a fade of this length on an ease-in-out curve,
// growing from this scale around the centre unless motion is reduced.
inline constexpr int transitionMs = 180;
inline constexpr qreal transitionStartScale = 0.985;

// A window-modal sheet over the window of `anchor` holding `content`,
// deleted once closed.
QDialog* makeSheet(QWidget* anchor, QWidget* content, const QString& objectName, QSize minimum)
{
    QDialog* dialog = vtMakeSheet(anchor, content, objectName);
    dialog->setWindowTitle(QStringLiteral("Vantorelle"));
    dialog->setMinimumSize(minimum);
    // The minimum width, or the content's preferred width up to 720; the
    // sheet grows to its content's height when it opens.
    dialog->resize(std::clamp(dialog->sizeHint().width(), minimum.width(), std::max(minimum.width(), 720)),
        minimum.height());
    return dialog;
}

// Draws the widget at an opacity and a scale around its centre, for the
// length of the transition only.
class ScaleFadeEffect final : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setProgress(qreal progress, bool scales)
    {
        m_opacity = progress;
        m_scale = scales ? transitionStartScale + (1.0 - transitionStartScale) * progress : 1.0;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->setOpacity(m_opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, m_scale != 1.0);
        const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
        const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_opacity = 0.0;
    qreal m_scale = transitionStartScale;
};

void fadeIn(QWidget* widget)
{
    // Nothing to animate on a screen not on view yet; with reduced motion
    // the content only fades.
    if (!widget->window()->isVisible())
        return;
    const bool scales = !VTAppearance::instance().reduceMotion();
    auto* effect = new ScaleFadeEffect(widget);
    effect->setObjectName(QStringLiteral("contentTransition"));
    effect->setProperty("scales", scales);
    effect->setProgress(0.0, scales);
    widget->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(transitionMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
        [effect, scales](const QVariant& value) { effect->setProgress(value.toReal(), scales); });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [widget] {
        // Drawing through the effect costs on every frame: drop it.
        widget->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

TodayView::TodayView(const TodayServices& services, TodaySessionList sessions, SessionAction onOpenReplay,
    std::function<void()> onViewHistory, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_sessions(std::move(sessions))
    , m_onOpenReplay(std::move(onOpenReplay))
    , m_onViewHistory(std::move(onViewHistory))
    , m_greetingNow(services.wallClock.now())
{
    setObjectName(QStringLiteral("page.today"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    buildIdlePage();

    SessionManager& manager = m_services.sessionManager;
    connect(&manager, &SessionManager::activeSessionChanged, this, &TodayView::syncContent);
    connect(&manager, &SessionManager::pendingNoInputPromptChanged, this, &TodayView::syncPromptSheet);
    connect(
        &m_services.modelContext, &ModelContext::recordChanged, this, [this](PersistentModel*, const char*) {
            if (m_card)
                scheduleCardUpdate();
        });
    connect(&m_services.preferences, &PreferencesStore::firstNameChanged, this,
        [this] { m_greeting->setTitle(greetingTitle()); });
    connect(
        &m_services.preferences, &PreferencesStore::dailyStudyGoalMinutesChanged, this, &TodayView::render);
    if (m_services.clockChanges) {
        // The greeting follows at once; the waiting timer is left as it is.
        auto follow = [this] {
            m_greetingNow = now();
            m_greeting->setTitle(greetingTitle());
            renderIdleSections();
        };
        connect(
            m_services.clockChanges, &platform::SystemClockChangeProviding::systemClockChanged, this, follow);
        connect(
            m_services.clockChanges, &platform::SystemClockChangeProviding::timeZoneChanged, this, follow);
    }
    connect(&CommandBus::instance(), &CommandBus::posted, this, [this](const QString& name) {
        // A screen the main window has already taken out (it is deleted
        // later) no longer answers.
        if (name == CommandNames::reviewUnclassified && parentWidget())
            openReviewUnclassified();
        // New Study Session: the form takes the subject, also when Today
        // is the page shown already.
        if (name == CommandNames::newSession && parentWidget() && !m_card)
            m_setup->focusSubjectForNewSession();
    });

    m_greetingTimer = std::make_unique<platform::DeadlineTimer>(m_services.monotonicClock);
    connect(m_greetingTimer.get(), &platform::DeadlineTimer::timeout, this, &TodayView::refreshGreeting);

    syncContent();
    syncPromptSheet();
}

TodayView::~TodayView()
{
    m_closingPromptForEngine = true;
    for (QDialog* sheet : {static_cast<QDialog*>(m_receiptSheet), static_cast<QDialog*>(m_dailyReceiptNotice),
             static_cast<QDialog*>(m_reviewSheet), static_cast<QDialog*>(m_promptSheet),
             static_cast<QDialog*>(m_deleteConfirmation)}) {
        if (sheet) {
            sheet->disconnect(this);
            sheet->done(QDialog::Rejected);
            sheet->deleteLater();
        }
    }
}

Date TodayView::now() const
{
    return m_services.wallClock.now();
}

StudyCalendar TodayView::calendar() const
{
    return m_services.calendar ? m_services.calendar() : StudyCalendar::current();
}

void TodayView::setSessions(TodaySessionList sessions)
{
    m_sessions = std::move(sessions);
    // Saves of a running session change the list every few seconds; the
    // idle page is rendered when the card gives way to it.
    if (m_card)
        return;
    render();
}

QString TodayView::greetingTitle() const
{
    return GreetingTexts::greeting(m_greetingNow, m_services.preferences.firstName(), calendar());
}

TodaySessionList TodayView::finishedSessions() const
{
    return TodaySessions::finishedSessions(m_sessions, now());
}

TodaySessionList TodayView::todaySessions() const
{
    return TodaySessions::todaySessions(m_sessions, now(), calendar());
}

TodaySessionList TodayView::recentSessions() const
{
    return TodaySessions::recentSessions(m_sessions, now());
}

bool TodayView::hasStudyHistory() const
{
    return TodaySessions::hasStudyHistory(
        m_sessions, m_services.sessionManager.activeSession() != nullptr, now());
}

// ---- content --------------------------------------------------------------------

void TodayView::buildIdlePage()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);

    m_more = new MoreActionsButton;
    m_more->setObjectName(QStringLiteral("today.moreActions"));
    m_more->setAutoRaise(true);
    // Room round the symbol for the focus ring.
    m_more->setFixedSize(30, 30);
    m_more->setIconSize(QSize(20, 20));
    m_more->setToolTip(QStringLiteral("More actions"));
    m_more->setAccessibleName(QStringLiteral("More actions"));
    m_more->setPopupMode(QToolButton::InstantPopup);
    VTFocusRing::drawOver(m_more, m_more->height() / 2.0);
    auto* menu = new QMenu(m_more);
    menu->setObjectName(QStringLiteral("today.moreActionsMenu"));
    // The items follow the engine's groups and today's sessions as they are
    // when the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this] { moreActionsMenu(); });
    m_more->setMenu(menu);
    vtRepaintOnceMenuCloses(m_more, menu);

    m_greeting = new VTGreetingHeader(greetingTitle(), idleSubtitle, m_more);
    m_greeting->setObjectName(QStringLiteral("today.greeting"));
    layout->addWidget(m_greeting);

    m_setup = new SessionSetupView(
        SessionSetupServices {m_services.sessionManager, m_services.templateStore, m_services.preferences},
        true);
    m_setup->setObjectName(QStringLiteral("today.sessionSetup"));
    auto* surface = new VTLargeSurface(24, m_setup);
    layout->addWidget(surface);

    m_sections = new QWidget;
    m_sections->setObjectName(QStringLiteral("today.sections"));
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(32);
    layout->addWidget(m_sections);
    layout->addStretch(1);

    m_idlePage = new QuellmarchPage(column);
    m_idlePage->setObjectName(QStringLiteral("today.idle"));
    m_stack->addWidget(m_idlePage);
}

QMenu* TodayView::moreActionsMenu()
{
    QMenu* menu = m_more->menu();
    menu->clear();
    if (!m_services.sessionManager.unclassifiedActivityGroups().empty()) {
        QAction* review = menu->addAction(
            VTSymbol::icon(QStringLiteral("questionmark.circle"), VTPalette::primaryText.resolved()),
            QStringLiteral("Review Unclassified…"));
        review->setObjectName(QStringLiteral("today.reviewUnclassified"));
        connect(review, &QAction::triggered, this, &TodayView::openReviewUnclassified);
    }
    QAction* daily
        = menu->addAction(VTSymbol::icon(QStringLiteral("receipt"), VTPalette::primaryText.resolved()),
            QStringLiteral("Daily Receipt"));
    daily->setObjectName(QStringLiteral("today.dailyReceipt"));
    daily->setEnabled(TodaySessions::isDailyReceiptItemEnabled(todaySessions()));
    connect(daily, &QAction::triggered, this, &TodayView::openDailyReceipt);
    return menu;
}

void TodayView::render()
{
    syncContent();
    renderIdleSections();
}

void TodayView::renderIdleSections()
{
    m_greeting->setTitle(greetingTitle());
    // A Recent row with the keyboard of the window (also while a question
    // over it has the keys, as the deletion's has): its session and place.
    std::optional<QUuid> keyboardSession;
    std::size_t keyboardPlace = 0;
    if (auto* held = qobject_cast<RecentSessionRow*>(window()->focusWidget());
        held && held->session() && m_sections->isAncestorOf(held)) {
        keyboardSession = held->session()->id();
        keyboardPlace = static_cast<std::size_t>(m_sections->findChildren<RecentSessionRow*>().indexOf(held));
    }
    // Where the keyboard goes where no row takes its place (the last one
    // deleted): the page's control nearest to it, with its ring, rather than
    // the window, where nothing would show it until the next Tab.
    const QPointer<QWidget> nearest
        = keyboardSession ? vtNearestTabStop(this, window()->focusWidget(), m_sections) : nullptr;
    while (QLayoutItem* item = m_sectionsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once: nothing finds the old sections.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const Date moment = now();
    const StudyCalendar cal = calendar();
    const bool active = m_services.sessionManager.activeSession() != nullptr;
    if (TodaySessions::hasStudyHistory(m_sessions, active, moment)) {
        const TodaySessionList today = TodaySessions::todaySessions(m_sessions, moment, cal);
        const auto metrics = TodaySessions::todayMetrics(today);
        const auto goal = TodaySummary::dailyGoalCard(
            m_services.preferences.dailyStudyGoalMinutes(), m_sessions, moment, cal);
        m_sectionsLayout->addWidget(new TodaySummarySection(TodaySummary::studyTimeText(metrics),
            TodaySummary::summarySentence(today.size(), metrics), goal));
    }
    const TodaySessionList recent = TodaySessions::recentSessions(m_sessions, moment);
    if (!recent.empty()) {
        std::vector<RecentSessionRow*> rows;
        for (const auto& session : recent) {
            RecentSessionRow::Actions actions;
            actions.open = [this, session] {
                if (m_onOpenReplay)
                    m_onOpenReplay(session);
            };
            actions.createReceipt = [this, session] { createReceipt(session); };
            actions.requestDeletion = [this, session] { requestDeletion(session); };
            actions.canCreateReceipt = TodaySessions::canCreateReceipt(*session);
            rows.push_back(
                new RecentSessionRow(RecentSessionRowValues::make(*session, cal), session, actions, cal));
        }
        auto* section = new RecentSessionsSection(rows, m_onViewHistory);
        m_sectionsLayout->addWidget(section);
        if (keyboardSession && m_sections->isVisible()) {
            // The keyboard stays on its session's new row; its session gone
            // (deleted), it goes to the row now in its place, else to the
            // last, where the ring shows it as the window comes back.
            RecentSessionRow* heir = rows[std::min(keyboardPlace, rows.size() - 1)];
            for (RecentSessionRow* row : rows) {
                if (row->session()->id() == *keyboardSession)
                    heir = row;
            }
            section->show();
            heir->setFocus(Qt::OtherFocusReason);
        }
    } else {
        if (!active) {
            auto* sentence = new VTTextBlock;
            sentence->setObjectName(QStringLiteral("today.firstRun"));
            sentence->setLines({VTTextLine::of(firstRunSentence, VTFont::body(), VTPalette::secondaryText)});
            m_sectionsLayout->addWidget(sentence);
        }
        if (nearest && nearest->isVisible() && m_sections->isVisible())
            nearest->setFocus(Qt::OtherFocusReason);
    }
}

void TodayView::syncContent()
{
    const std::shared_ptr<StudySession>& active = m_services.sessionManager.activeSession();
    if (active) {
        if (m_card && m_card->session() == active)
            return;
        auto* card = new ActiveSessionView(m_services, active);
        if (m_card) {
            m_stack->removeWidget(m_card);
            m_card->hide();
            m_card->deleteLater();
        }
        m_card = card;
        m_stack->addWidget(m_card);
        m_stack->setCurrentWidget(m_card);
        fadeIn(m_card);
        return;
    }
    if (m_card) {
        m_stack->removeWidget(m_card);
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
        // The running card was the screen's whole content: the form comes
        // back as new. It still held what was set up before the session, a
        // template applied then included, which the next session would
        // carry without being asked. (Started over in place rather than
        // made again: a sheet it opened, the template library with an
        // editor the student typed in, stays open across the session.)
        m_setup->startNew();
        renderIdleSections();
        m_stack->setCurrentWidget(m_idlePage);
        fadeIn(m_idlePage);
        return;
    }
    if (m_stack->currentWidget() != m_idlePage)
        m_stack->setCurrentWidget(m_idlePage);
    if (m_sectionsLayout->isEmpty())
        renderIdleSections();
}

void TodayView::scheduleCardUpdate()
{
    if (m_cardUpdatePending)
        return;
    m_cardUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_cardUpdatePending = false;
            if (m_card)
                m_card->update();
        },
        Qt::QueuedConnection);
}

// ---- greeting ---------------------------------------------------------------------

void TodayView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshGreeting();
}

void TodayView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_greetingTimer->stop();
}

void TodayView::refreshGreeting()
{
    m_greetingNow = now();
    m_greeting->setTitle(greetingTitle());
    armGreetingTimer();
}

void TodayView::armGreetingTimer()
{
    m_greetingTimer->stop();
    const auto next = GreetingTexts::nextGreetingChange(m_greetingNow, calendar());
    if (!next)
        return;
    // At least a second, so that a clock standing at the change cannot spin.
    const double wait = std::max(1.0, next->secondsSince(now()));
    m_greetingTimer->startAfter(wait);
}

// ---- receipts -------------------------------------------------------------------

ReceiptPreviewServices TodayView::receiptServices() const
{
    return {.defaults = m_services.preferences.defaults(),
        .wallClock = m_services.wallClock,
        .monotonicClock = m_services.monotonicClock};
}

void TodayView::createReceipt(const std::shared_ptr<StudySession>& session)
{
    if (!session)
        return;
    if (m_receiptSheet) {
        // A preview that is saving refuses to close; it stays the one shown.
        m_receiptSheet->close();
        if (m_receiptSheet && m_receiptSheet->isVisible())
            return;
    }
    m_receiptSource = SessionReceiptSource {SessionReceiptInput::fromSession(*session)};
    m_receiptSheet = ReceiptPreviewPresenter::present(
        this, *m_receiptSource, receiptServices(), [self = QPointer(this)] {
            if (self)
                self->m_receiptSource.reset();
        });
}

void TodayView::openDailyReceipt()
{
    const TodaySessionList today = todaySessions();
    if (today.empty()) {
        if (m_dailyReceiptNotice)
            return;
        auto* empty = new QuellmarchEmptyState(QStringLiteral("No completed sessions today."),
            QStringLiteral("Complete a session to create today’s receipt."), QStringLiteral("receipt"), false,
            nullptr, nullptr);
        auto* done = new VTButton(VTButton::Kind::primary, QStringLiteral("Done"));
        done->setObjectName(QStringLiteral("dailyReceiptNotice.done"));
        auto* footer = new QWidget;
        auto* footerLayout = new QHBoxLayout(footer);
        footerLayout->setContentsMargins(0, 0, 0, 0);
        footerLayout->addStretch(1);
        footerLayout->addWidget(done);
        auto* modal = new VTModal(QStringLiteral("Daily Receipt"), std::nullopt, empty, footer);
        m_dailyReceiptNotice
            = makeSheet(this, modal, QStringLiteral("sheet.dailyReceiptNotice"), QSize(520, 360));
        // Escape rejects the dialog: the same as Done.
        connect(done, &QAbstractButton::clicked, m_dailyReceiptNotice, &QDialog::reject);
        m_dailyReceiptNotice->open();
        return;
    }
    std::vector<SessionReceiptInput> inputs;
    inputs.reserve(today.size());
    for (const auto& session : today)
        inputs.push_back(SessionReceiptInput::fromSession(*session));
    if (m_receiptSheet) {
        // A preview that is saving refuses to close; it stays the one shown.
        m_receiptSheet->close();
        if (m_receiptSheet && m_receiptSheet->isVisible())
            return;
    }
    m_receiptSource = DailyReceiptSource {now(), std::move(inputs), calendar()};
    m_receiptSheet = ReceiptPreviewPresenter::present(
        this, *m_receiptSource, receiptServices(), [self = QPointer(this)] {
            if (self)
                self->m_receiptSource.reset();
        });
}

// ---- review ---------------------------------------------------------------------------

ReviewUnclassifiedView* TodayView::reviewView() const
{
    return m_reviewSheet ? m_reviewSheet->findChild<ReviewUnclassifiedView*>() : nullptr;
}

void TodayView::openReviewUnclassified()
{
    if (m_reviewSheet)
        return;
    auto* review = new ReviewUnclassifiedView(m_services.sessionManager);
    m_reviewSheet
        = makeSheet(this, review, QStringLiteral("sheet.reviewUnclassifiedDialog"), QSize(620, 480));
    m_reviewSheet->resize(700, 580);
    connect(m_reviewSheet, &QDialog::finished, this, [this] {
        // The groups are read again for the page's menu.
        ++m_reviewRefreshToken;
        renderIdleSections();
    });
    m_reviewSheet->open();
}

// ---- no-input prompt ----------------------------------------------------------------

void TodayView::syncPromptSheet()
{
    const auto& pending = m_services.sessionManager.pendingNoInputPrompt();
    if (m_promptSheet && (!pending || pending->id != m_promptSheet->prompt().id)) {
        // The engine replaced or cleared the prompt: close the sheet without
        // answering, so that nothing clears the new one.
        m_closingPromptForEngine = true;
        NoInputClassificationPromptView* sheet = m_promptSheet;
        m_promptSheet = nullptr;
        sheet->done(QDialog::Rejected);
        sheet->deleteLater();
        m_closingPromptForEngine = false;
    }
    if (!pending || m_promptSheet)
        return;
    auto* sheet = new NoInputClassificationPromptView(m_services.sessionManager, *pending, window());
    sheet->setObjectName(QStringLiteral("sheet.noInputPrompt"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    vtSetSheetAnchor(sheet, this);
    m_promptSheet = sheet;
    const QUuid id = pending->id;
    connect(sheet, &QDialog::finished, this, [this, sheet, id] {
        // Taken away with this page, the prompt stays pending for the next.
        if (m_closingPromptForEngine || vtSheetWithdrawn(sheet))
            return;
        if (m_promptSheet == sheet)
            m_promptSheet = nullptr;
        // Each answer of the sheet goes through the engine, which clears the
        // prompt; a prompt still pending under the same id was dismissed
        // without one, and is left unconfirmed the same way.
        const auto& still = m_services.sessionManager.pendingNoInputPrompt();
        if (still && still->id == id)
            m_services.sessionManager.classifyNoInputPrompt(*still, std::nullopt);
    });
    sheet->present();
}

// ---- deletion ---------------------------------------------------------------------------

void TodayView::requestDeletion(const std::shared_ptr<StudySession>& session)
{
    if (!session)
        return;
    m_pendingDeletion = session;
    if (m_deleteConfirmation)
        m_deleteConfirmation->done(QDialog::Rejected);
    // Subjects and goals are the user's: the alert draws its texts as they are.
    auto* box = new VTAlert(this, QStringLiteral("sheet.deleteConfirmation"),
        QStringLiteral("Delete Session?"), TodaySessions::deleteConfirmationMessage(*session, calendar()));
    VTButton* remove = box->addButton(QStringLiteral("Delete Session"), VTAlert::Role::destructive,
        QStringLiteral("deleteConfirmation.delete"));
    VTButton* cancel = box->addButton(
        QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("deleteConfirmation.cancel"));
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    connect(box, &QDialog::finished, this, [this, box, remove] {
        if (m_deleteConfirmation != box)
            return;
        m_deleteConfirmation = nullptr;
        if (box->clickedButton() == remove)
            deleteSession();
        else
            cancelDeletion();
    });
    m_deleteConfirmation = box;
    box->open();
}

void TodayView::deleteSession()
{
    if (m_pendingDeletion)
        m_services.sessionManager.deleteSessions({m_pendingDeletion});
    m_pendingDeletion.reset();
}

void TodayView::cancelDeletion()
{
    m_pendingDeletion.reset();
    if (m_deleteConfirmation)
        m_deleteConfirmation->done(QDialog::Rejected);
}
