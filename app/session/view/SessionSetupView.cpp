/*
 * Builds the form that starts a study session and keeps its controls in step with one state
 * object. Edits and clicks write into m_state and call render(), which brings the controls into
 * line with it. The recent and template rows are rebuilt separately, from the preferences and the
 * template store, when those change. Each appearance of the form hands the remembered settings to
 * the state through prepareOnAppear() and then settles where the keyboard goes. startSession()
 * turns the state into a request for the session manager, and the form's width decides whether the
 * fields sit side by side or stacked.
 */
#include "app/session/view/SessionSetupView.h"

#include "app/design/containers/VTSheet.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTChipButton.h"
#include "app/design/controls/VTPrivacyNote.h"
#include "app/design/controls/VTSegmentedControl.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/engine/lifecycle/StartSessionRequest.h"
#include "app/format/VTFormat.h"
#include "app/preferences/PreferencesStore.h"
#include "app/session/view/SessionSetupShortcutRow.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SessionTemplateLibraryView.h"
#include "app/templates/view/SheetParts.h"
#include "common/values/TextMetrics.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QToolButton>

namespace {

constexpr int columnSpacing = 16;
constexpr int wideRowSpacing = 16;
constexpr int stackedSpacing = 14;
constexpr int durationBlockMaximumWidth = 420;
// Below this a field cannot show a useful part of its text.
constexpr int minimumFieldWidth = 180;

QString timingHint(SessionTimingMode mode)
{
    return mode == SessionTimingMode::timer
        ? QStringLiteral("Study for a planned amount of time.")
        : QStringLiteral("Start now and finish whenever you\u2019re done.");
}

QWidget* rowLabel(const QString& symbol, const QString& title)
{
    auto* label = new VTTextBlock;
    VTTextLine line
        = VTTextLine::of(title, VTFont::system(12, VTFont::Weight::medium), VTPalette::secondaryText);
    line.systemImage = symbol;
    line.style.maxLines = 1;
    label->setLines({line});
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

VTChipButton* chip(const QString& objectName, const QString& symbol, const QString& title)
{
    auto* button = new VTChipButton(symbol, title);
    button->setObjectName(objectName);
    return button;
}

// Returns the action so that the caller can connect it. The title goes through literalMenuText()
// because it may hold a user's own text, in which an ampersand would otherwise be taken as a
// mnemonic mark.
QAction* menuItem(QMenu* menu, const QString& objectName, const QString& symbol, const QString& title)
{
    QAction* action = menu->addAction(
        symbol.isEmpty() ? QIcon() : VTSymbol::icon(symbol, VTPalette::primaryText.resolved()),
        sheetparts::literalMenuText(title));
    action->setObjectName(objectName);
    return action;
}

} // namespace

SessionSetupView::SessionSetupView(const SessionSetupServices& services, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_manager(services.sessionManager)
    , m_store(services.templateStore)
    , m_preferences(services.preferences)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("sessionSetup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(columnSpacing);
    column->addWidget(buildFields());

    m_recentRow = new SessionSetupShortcutRow(QStringLiteral("recentRow"));
    column->addWidget(m_recentRow);
    m_templateRow = new SessionSetupShortcutRow(QStringLiteral("templateRow"));
    column->addWidget(m_templateRow);

    m_error = sheetparts::messageLine(QStringLiteral("errorLine"));
    column->addWidget(m_error);
    column->addStretch(1);

    // Connected and rendered last: the render methods use the fields, both rows and the error line
    // without checking for null, so all of them have to exist first.
    connectServices();
    render();
    renderRecentRow();
    renderTemplateRow();
    renderError();
}

SessionSetupView::~SessionSetupView() = default;

QWidget* SessionSetupView::buildFields()
{
    // Built without a parent; the constructor's addWidget() puts it under the form, which then
    // owns it. The same goes for the blocks made below.
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("fieldsBlock"));
    m_fieldsLayout = new QVBoxLayout(block);
    m_fieldsLayout->setContentsMargins(0, 0, 0, 0);
    m_fieldsLayout->setSpacing(wideRowSpacing);

    m_subject = sheetparts::field(
        QStringLiteral("subjectField"), QStringLiteral("e.g. Mathematics"), QStringLiteral("Study subject"));
    m_goal = sheetparts::field(QStringLiteral("goalField"),
        QStringLiteral("e.g. Complete chapter 4 practice problems"), QStringLiteral("Specific study goal"));
    m_subject->setMinimumWidth(120);
    m_goal->setMinimumWidth(120);
    // textEdited is emitted for the user's edits and not for setText(), so render() can write into
    // the field without coming back here.
    connect(m_subject, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.subject = text;
        render();
    });
    connect(m_goal, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.goal = text;
        render();
    });

    auto* pair = new QWidget;
    // Kept as a member because arrange() turns its direction; the two groups have equal stretch
    // and share the width evenly while side by side.
    m_fieldPair = new QBoxLayout(QBoxLayout::LeftToRight, pair);
    m_fieldPair->setContentsMargins(0, 0, 0, 0);
    m_fieldPair->setSpacing(wideRowSpacing);
    m_fieldPair->addWidget(
        sheetparts::group(QStringLiteral("Subject"), m_subject, 7, VTPalette::secondaryText), 1,
        Qt::AlignTop);
    m_fieldPair->addWidget(
        sheetparts::group(QStringLiteral("Goal (optional)"), m_goal, 7, VTPalette::secondaryText), 1,
        Qt::AlignTop);
    m_fieldsLayout->addWidget(pair);

    m_durationBlock = buildDurationBlock();
    m_fieldsLayout->addWidget(m_durationBlock, 0, Qt::AlignLeft);
    m_startRow = buildStartRow();
    m_fieldsLayout->addWidget(m_startRow);
    m_privacy = new VTPrivacyNote(QStringLiteral("All tracking stays on your computer."));
    m_privacy->setObjectName(QStringLiteral("privacyNote"));
    m_fieldsLayout->addWidget(m_privacy, 0, Qt::AlignLeft);
    return block;
}

QWidget* SessionSetupView::buildDurationBlock()
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("durationBlock"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(sheetparts::text(
        QStringLiteral("Session length"), VTFont::bodyMedium(), VTPalette::secondaryText, 1));

    m_timing = new VTSegmentedControl({QStringLiteral("Timer"), QStringLiteral("Open-ended")});
    m_timing->setObjectName(QStringLiteral("timingModeControl"));
    m_timing->setAccessibleName(QStringLiteral("Session length"));
    m_timing->setMaximumWidth(220);
    // Index 0 is "Timer" in the titles above, and render() selects 0 for timer mode. The three
    // places have to change together if a segment is added or moved.
    connect(m_timing, &VTSegmentedControl::activated, this, [this](int index) {
        m_state.timingMode = index == 0 ? SessionTimingMode::timer : SessionTimingMode::openEnded;
        render();
    });
    layout->addWidget(m_timing, 0, Qt::AlignLeft);

    // Titles are made in the order of allCases(), and a click looks its choice up there by index.
    // render() goes the other way by casting the choice to int, so the enumerators have to count
    // up from 0 in that same order.
    QStringList titles;
    for (const auto choice : allCases<SessionSetupState::DurationChoice>())
        titles << SessionSetupState::segmentTitle(choice);
    m_durations = new VTSegmentedControl(titles);
    m_durations->setObjectName(QStringLiteral("durationControl"));
    m_durations->setAccessibleName(QStringLiteral("Planned session duration"));
    connect(m_durations, &VTSegmentedControl::activated, this, [this](int index) {
        m_state.durationChoice
            = allCases<SessionSetupState::DurationChoice>()[static_cast<std::size_t>(index)];
        render();
    });
    layout->addWidget(m_durations);

    m_customRow = new QWidget;
    auto* custom = new QHBoxLayout(m_customRow);
    custom->setContentsMargins(0, 0, 0, 0);
    custom->setSpacing(8);
    m_customMinutes
        = sheetparts::field(QStringLiteral("customMinutesField"), QStringLiteral("Minutes"), QString());
    m_customMinutes->setMaximumWidth(120);
    // Kept as typed, also when it is no usable number; whether it allows a start is asked of the
    // state in render().
    connect(m_customMinutes, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.customMinutes = text;
        render();
    });
    custom->addWidget(m_customMinutes, 0, Qt::AlignVCenter);
    auto* word = sheetparts::text(QStringLiteral("minutes"), VTFont::body(), VTPalette::secondaryText, 1);
    word->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    custom->addWidget(word, 0, Qt::AlignVCenter);
    custom->addStretch(1);
    layout->addWidget(m_customRow);

    auto* openEnded = new VTTextBlock;
    openEnded->setObjectName(QStringLiteral("openEndedNote"));
    openEnded->setSpacing(1);
    openEnded->setLines({VTTextLine::of(QStringLiteral("No time limit"), VTFont::body()),
        VTTextLine::of(QStringLiteral("End the session whenever you\u2019re finished."), VTFont::caption(),
            VTPalette::secondaryText)});
    openEnded->setMinimumHeight(38);
    // Takes the place of the duration controls in open-ended mode; render() shows one or the
    // other.
    m_openEndedBox = openEnded;
    layout->addWidget(m_openEndedBox);
    return block;
}

QWidget* SessionSetupView::buildStartRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_start = new VTButton(VTButton::Kind::primary, QStringLiteral("Start Session"));
    m_start->setObjectName(QStringLiteral("startButton"));
    m_start->setSystemImage(QStringLiteral("play.fill"));
    m_start->setMinimumLabelWidth(132);
    m_start->setMinimumHeight(40);
    m_start->setAccessibleDescription(
        QStringLiteral("Begins recording application and browser activity on this computer"));
    connect(m_start, &QAbstractButton::clicked, this, &SessionSetupView::startSession);
    layout->addWidget(m_start, 0, Qt::AlignVCenter);
    // Starts empty; render() fills it with the reason the session cannot start and hides it once
    // it can.
    m_hint = sheetparts::text(QString(), VTFont::caption(), VTPalette::secondaryText, 2);
    m_hint->setObjectName(QStringLiteral("startHint"));
    layout->addWidget(m_hint, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

void SessionSetupView::connectServices()
{
    connect(&m_manager, &SessionManager::lastErrorChanged, this, &SessionSetupView::renderError);
    connect(&m_store, &SessionTemplateStore::templatesChanged, this, &SessionSetupView::renderTemplateRow);
    // A changed preference redraws the shortcuts but leaves m_state alone, so what has been typed
    // into the form is not overwritten.
    const auto recent = [this] { renderRecentRow(); };
    connect(&m_preferences, &PreferencesStore::defaultSubjectChanged, this, recent);
    connect(&m_preferences, &PreferencesStore::defaultGoalChanged, this, recent);
    connect(&m_preferences, &PreferencesStore::defaultDurationChanged, this, recent);
    connect(&m_preferences, &PreferencesStore::rememberLastDurationChanged, this, recent);
}

bool SessionSetupView::hasRecentSettings() const
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    return ::hasRecentSettings(
        m_preferences.defaultSubject(), m_preferences.defaultGoal(), m_preferences.rememberLastDuration());
}

void SessionSetupView::render()
{
    // Written only on a difference, because setText() moves the cursor to the end. While the user
    // types, the state already equals the text, so the cursor stays where it is.
    if (m_subject->text() != m_state.subject)
        m_subject->setText(m_state.subject);
    if (m_goal->text() != m_state.goal)
        m_goal->setText(m_state.goal);
    if (m_customMinutes->text() != m_state.customMinutes)
        m_customMinutes->setText(m_state.customMinutes);
    const bool timer = m_state.timingMode == SessionTimingMode::timer;
    m_timing->setCurrentIndex(timer ? 0 : 1);
    // The hint has no visible label of its own; it reaches assistive technology through this
    // description and follows the mode.
    m_timing->setAccessibleDescription(timingHint(m_state.timingMode));
    m_durations->setCurrentIndex(static_cast<int>(m_state.durationChoice));
    m_durations->setVisible(timer);
    // Needs both conditions: a custom choice stays in the state when the mode turns to open-ended,
    // and the field returns when the mode turns back to timer.
    m_customRow->setVisible(timer && m_state.durationChoice == SessionSetupState::DurationChoice::custom);
    m_openEndedBox->setVisible(!timer);

    // One answer drives the button and the hint, so a disabled button comes with its reason and an
    // enabled one with none. keyPressEvent() and takeKeyboardNobodyHolds() read the result back
    // from the button.
    const bool startable = m_state.canStart();
    m_start->setEnabled(startable);
    m_hint->setLines({VTTextLine::of(
        startable ? QString() : m_state.startHint(), VTFont::caption(), VTPalette::secondaryText)});
    m_hint->setVisible(!startable);
}

void SessionSetupView::renderRecentRow()
{
    const bool shown = hasRecentSettings();
    // With nothing remembered the row is hidden and its old chips stay in it unseen; they are
    // cleared the next time the row is shown.
    m_recentRow->setVisible(shown);
    if (!shown)
        return;
    // Copies, which the handlers below capture by value: a click applies the values its chip
    // shows.
    const QString subject = m_preferences.defaultSubject();
    const QString goal = m_preferences.defaultGoal();
    const double duration = m_preferences.defaultDuration();
    const QString durationText = VTFormat::compactDuration(duration);

    m_recentRow->clearChips();
    QHBoxLayout* chips = m_recentRow->chipLayout();
    chips->addWidget(
        rowLabel(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Recent")), 0, Qt::AlignVCenter);
    QMenu* menu = m_recentRow->menuButton()->menu();
    // The menu is filled alongside the chips with the same handlers, so a shortcut does the same
    // in either arrangement. Both are emptied first, or each redraw would add its entries again.
    menu->clear();
    const auto useSubject = [this, subject] {
        m_state.subject = subject;
        render();
    };
    const auto useGoal = [this, goal] {
        m_state.goal = goal;
        render();
    };
    const auto useDuration = [this, duration] { applyDuration(duration); };
    if (!subject.isEmpty()) {
        auto* c = chip(QStringLiteral("recentSubjectChip"), QString(), subject);
        c->setToolTip(sheetparts::plainToolTip(QStringLiteral("Use ") + text::isolated(subject)));
        connect(c, &QAbstractButton::clicked, this, useSubject);
        chips->addWidget(c);
        connect(menuItem(menu, QStringLiteral("recentSubjectItem"), QString(),
                    QStringLiteral("Subject: ") + text::isolated(subject)),
            &QAction::triggered, this, useSubject);
    }
    if (!goal.isEmpty()) {
        auto* c = chip(QStringLiteral("recentGoalChip"), QString(), goal);
        c->setToolTip(sheetparts::plainToolTip(QStringLiteral("Use ") + text::isolated(goal)));
        connect(c, &QAbstractButton::clicked, this, useGoal);
        chips->addWidget(c);
        connect(menuItem(menu, QStringLiteral("recentGoalItem"), QString(),
                    QStringLiteral("Goal: ") + text::isolated(goal)),
            &QAction::triggered, this, useGoal);
    }
    // Added without a condition, unlike subject and goal, which are left out when empty. If just a
    // goal is remembered, the row holds the goal and the duration.
    auto* c = chip(QStringLiteral("recentDurationChip"), QString(), durationText);
    c->setToolTip(sheetparts::plainToolTip(QStringLiteral("Use ") + durationText));
    connect(c, &QAbstractButton::clicked, this, useDuration);
    chips->addWidget(c);
    connect(menuItem(menu, QStringLiteral("recentDurationItem"), QString(),
                QStringLiteral("Duration: ") + durationText),
        &QAction::triggered, this, useDuration);
    chips->addStretch(1);

    m_recentRow->setMenuLabel(
        QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Use recent settings"));
    // New chips change the size hint but need not change the row's width, and without a resize
    // nothing else would choose the arrangement. It comes after setMenuLabel(), as arrange() reads
    // the menu button's preferred size.
    m_recentRow->updateGeometry();
    m_recentRow->arrange();
}

void SessionSetupView::renderTemplateRow()
{
    const QList<SessionTemplate> shortcuts = m_store.shortcutTemplates(compactShortcutCount);
    m_templateRow->clearChips();
    QHBoxLayout* chips = m_templateRow->chipLayout();
    chips->addWidget(
        rowLabel(QStringLiteral("rectangle.stack"), QStringLiteral("Templates")), 0, Qt::AlignVCenter);
    QMenu* menu = m_templateRow->menuButton()->menu();
    menu->clear();

    for (const SessionTemplate& t : shortcuts) {
        auto* c = chip(
            QStringLiteral("templateChip"), t.isFavorite ? QStringLiteral("star.fill") : QString(), t.name);
        c->setSymbolSize(9);
        c->setToolTip(
            sheetparts::plainToolTip(QStringLiteral("Use ") + text::isolated(t.name) + QStringLiteral(": ")
                + text::isolated(t.subject) + QStringLiteral(", ") + VTFormat::compactDuration(t.duration)));
        c->setAccessibleName(QStringLiteral("Use ") + text::isolated(t.name) + QStringLiteral(" template"));
        // t refers into the local list, which is gone by the time of a click, so the handler
        // carries its own copy of the template.
        connect(c, &QAbstractButton::clicked, this, [this, t] { applyTemplate(t); });
        chips->addWidget(c);
        connect(menuItem(menu, QStringLiteral("templateItem"),
                    t.isFavorite ? QStringLiteral("star.fill") : QStringLiteral("rectangle.stack"), t.name),
            &QAction::triggered, this, [this, t] { applyTemplate(t); });
    }
    // An empty list offers to create a template and a filled one to manage them; both lead to the
    // same library.
    if (shortcuts.isEmpty()) {
        auto* create = chip(
            QStringLiteral("createTemplateChip"), QStringLiteral("plus"), QStringLiteral("Create Template"));
        create->setAccessibleName(QStringLiteral("Create a session template"));
        connect(create, &QAbstractButton::clicked, this, &SessionSetupView::showTemplates);
        chips->addWidget(create);
        connect(menuItem(menu, QStringLiteral("createTemplateItem"), QStringLiteral("plus"),
                    QStringLiteral("Create Template\u2026")),
            &QAction::triggered, this, &SessionSetupView::showTemplates);
    } else {
        auto* manage = chip(QStringLiteral("manageTemplatesChip"), QStringLiteral("slider.horizontal.3"),
            QStringLiteral("Manage"));
        manage->setAccessibleName(QStringLiteral("Manage session templates"));
        connect(manage, &QAbstractButton::clicked, this, &SessionSetupView::showTemplates);
        chips->addWidget(manage);
        menu->addSeparator();
        connect(menuItem(menu, QStringLiteral("manageTemplatesItem"), QStringLiteral("slider.horizontal.3"),
                    QStringLiteral("Manage Templates\u2026")),
            &QAction::triggered, this, &SessionSetupView::showTemplates);
    }
    // Taken from the state and not from the shortcuts, so the badge also appears for a selected
    // template that is not among the few offered here.
    if (const auto& name = m_state.selectedTemplateName) {
        auto* badge = new StatusBadge(*name, QStringLiteral("checkmark"), QuellmarchStatusTone::accent);
        badge->setObjectName(QStringLiteral("selectedTemplateBadge"));
        badge->setAccessibleName(QStringLiteral("Selected template: ") + text::isolated(*name));
        chips->addWidget(badge);
    }
    chips->addStretch(1);

    QToolButton* button = m_templateRow->menuButton();
    const auto& selected = m_state.selectedTemplateName;
    // The narrow arrangement has no badge, so the selected name goes into the menu button's label.
    // The accessible name is set apart from it, without the menu escaping.
    m_templateRow->setMenuLabel(QStringLiteral("rectangle.stack"),
        sheetparts::literalMenuText(
            selected ? QStringLiteral("Template: ") + *selected : QStringLiteral("Session Templates")));
    button->setAccessibleName(
        selected ? QStringLiteral("Selected template: ") + *selected : QStringLiteral("Session templates"));
    m_templateRow->updateGeometry();
    m_templateRow->arrange();
}

void SessionSetupView::renderError()
{
    sheetparts::setMessage(
        m_error, m_manager.lastError(), QStringLiteral("exclamationmark.triangle.fill"), VTPalette::red);
}

void SessionSetupView::applyFocus()
{
    // No requested field means the keyboard stays where it is. The request is not cleared here, so
    // prepareOnAppear() has to drop it before the next appearance.
    if (!m_state.focusedField)
        return;
    switch (*m_state.focusedField) {
    case SessionSetupState::Field::subject:
        m_subject->setFocus(Qt::OtherFocusReason);
        break;
    case SessionSetupState::Field::goal:
        m_goal->setFocus(Qt::OtherFocusReason);
        break;
    case SessionSetupState::Field::customDuration:
        m_customMinutes->setFocus(Qt::OtherFocusReason);
        break;
    }
}

void SessionSetupView::prepareOnAppear()
{
    // Cleared first so that the test at the end sees a request made by this preparation and not
    // one left from an earlier appearance.
    m_state.focusedField.reset();
    m_state.prepareOnAppear(m_preferences.defaultSubject(), m_preferences.defaultGoal(),
        m_preferences.defaultDuration(), m_preferences.lastTimingMode());
    // Rendered before the keyboard moves: render() decides whether Start Session is enabled, which
    // takeKeyboardNobodyHolds() asks, and whether the custom minutes field is visible to take the
    // focus.
    render();
    renderRecentRow();
    renderTemplateRow();
    applyFocus();
    if (!m_state.focusedField)
        takeKeyboardNobodyHolds();
}

void SessionSetupView::takeKeyboardNobodyHolds()
{
    // A control of the window that holds the keyboard keeps it; the window
    // itself does not count (the main window keeps it at its opening so
    // that no ring shows before a key), nor does a control gone from view.
    QWidget* window = this->window();
    // Any ancestor of the form is passed over like the window, while a control inside the form
    // counts as a holder and keeps the keyboard.
    if (const QWidget* held = window->focusWidget(); held && !held->isAncestorOf(this)
        && (held->focusPolicy() & Qt::TabFocus) && held->isVisibleTo(window))
        return;
    // The form filled from the remembered settings is ready to go: Return
    // starts it, and the ring shows where it acts. Where Start Session
    // cannot start, the keyboard waits in Subject, which is what is missing.
    if (m_start->isEnabled())
        m_start->setFocus(Qt::OtherFocusReason);
    else
        m_subject->setFocus(Qt::OtherFocusReason);
}

void SessionSetupView::startNew()
{
    // A fresh state also drops the selected template, which is why the template row is redrawn on
    // both paths.
    m_state = SessionSetupState {};
    if (isVisible()) {
        prepareOnAppear();
        return;
    }
    // While hidden, the form is just emptied; showEvent() brings in the remembered settings when
    // it next appears. The recent row is left out because it depends on the preferences and not on
    // the state.
    render();
    renderTemplateRow();
}

void SessionSetupView::applyPreferenceDefaults()
{
    // Puts the three defaults in place of whatever the form holds. Unlike prepareOnAppear(), it
    // moves no focus and does not redraw the shortcut rows.
    m_state.subject = m_preferences.defaultSubject();
    m_state.goal = m_preferences.defaultGoal();
    m_state.applyDuration(m_preferences.defaultDuration());
    render();
}

void SessionSetupView::applyDuration(double seconds)
{
    m_state.applyDuration(seconds);
    render();
}

void SessionSetupView::applyTemplate(const SessionTemplate& t)
{
    m_state.applyTemplate(t);
    render();
    // Brings up the new badge and menu label. When a chip was clicked, this removes that very chip
    // while its signal is still running, which clearChips() allows for by deleting later.
    renderTemplateRow();
    // Used from the library, the field takes the keyboard once the library
    // has closed: its closing gives the keyboard back to the control that
    // opened it, which would undo the move made now.
    vtAfterSheetsOf(this, this, [this] { applyFocus(); });
}

void SessionSetupView::focusSubjectForNewSession()
{
    // Goes through the state, so the request remains there for a later applyFocus() until it is
    // replaced or prepareOnAppear() clears it.
    m_state.focusedField = SessionSetupState::Field::subject;
    applyFocus();
}

void SessionSetupView::showTemplates()
{
    // One library at a time: open() returns at once, so a second click could arrive while the
    // first is still showing. The library deletes itself on closing, and m_library has to be null
    // by then for it to open again.
    if (m_library)
        return;
    auto* library = new SessionTemplateLibraryView(
        m_store, [this](const SessionTemplate& t) { applyTemplate(t); }, this);
    library->setAttribute(Qt::WA_DeleteOnClose);
    m_library = library;
    library->open();
}

void SessionSetupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming back from being minimised is not the form appearing.
    if (!event->spontaneous())
        prepareOnAppear();
}

void SessionSetupView::keyPressEvent(QKeyEvent* event)
{
    // Keys arrive here when the focused control leaves them unhandled, as a line edit does with
    // Return, so Return in a field starts the session. With the button disabled the key goes on to
    // the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_start->isEnabled()) {
        startSession();
        return;
    }
    QWidget::keyPressEvent(event);
}

int SessionSetupView::wideArrangementWidth() const
{
    // Two fields of 180 and the gap of 16 between them need 376.
    const int pair = 2 * minimumFieldWidth + wideRowSpacing;
    const int duration = std::min(durationBlockMaximumWidth, m_durations->sizeHint().width());
    // The 10 is the spacing buildStartRow() puts between button and hint, and the hint is measured
    // on one line.
    const int start = m_start->sizeHint().width() + 10
        + static_cast<int>(VTText::idealWidth(m_state.startHint(), VTText::Style {VTFont::caption()}));
    // The widest of the three parts sets the limit. If the segments want 440, they count as 420;
    // with 376 for the fields and 300 for the start row, the form is wide from 420 on.
    return std::max({pair, duration, start});
}

void SessionSetupView::arrange()
{
    const bool wide = width() >= wideArrangementWidth();
    m_wide = wide;
    m_fieldPair->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_fieldPair->setSpacing(wide ? wideRowSpacing : stackedSpacing);
    m_fieldsLayout->setSpacing(wide ? wideRowSpacing : stackedSpacing);
    // Stacked, the cap is lifted and the alignment below is emptied, so the block fills the form's
    // width. Either one left in place would keep it narrower; with an alignment set, a layout
    // gives a widget no more than its preferred width.
    m_durationBlock->setMaximumWidth(wide ? durationBlockMaximumWidth : QWIDGETSIZE_MAX);
    m_fieldsLayout->setAlignment(m_durationBlock, wide ? Qt::AlignLeft : Qt::Alignment());
    m_fieldsLayout->setAlignment(m_privacy, wide ? Qt::AlignLeft : Qt::AlignHCenter);
}

void SessionSetupView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void SessionSetupView::startSession()
{
    // A timer session needs a planned duration, so without one nothing is sent. This is checked
    // here as well as through the button, because the method relies on the state and not on how it
    // was called.
    const auto planned = m_state.plannedDuration();
    if (m_state.timingMode == SessionTimingMode::timer && !planned)
        return;
    StartSessionRequest request;
    // As typed: the engine trims them.
    request.subject = m_state.subject;
    request.goal = m_state.goal;
    request.timingMode = m_state.timingMode;
    // Zero stands in just for an open-ended session without a planned duration, since timer mode
    // without one has returned above.
    request.duration = planned.value_or(0.0);
    // The form offers no study mode: every session it starts is mixed.
    request.studyMode = StudySessionMode::mixedStudy;
    request.originatingTemplateID = m_state.selectedTemplateID;
    // A refusal is the engine's to explain, in lastError; the form keeps
    // every value.
    if (!m_manager.startSession(request))
        return;
    // The session has started; a template deleted meanwhile changes nothing
    // about that, so its failure to be marked is not reported.
    if (m_state.selectedTemplateID)
        m_store.markUsed(*m_state.selectedTemplateID);
}

// Builds the form with its compact flag set. The parent owns the result; with a null parent the
// caller does.
SessionSetupView* makeCompactSessionSetupView(const SessionSetupServices& services, QWidget* parent)
{
    return new SessionSetupView(services, true, parent);
}
