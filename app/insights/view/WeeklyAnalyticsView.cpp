/*
 * Shows one week's insights under a lasting header and swaps what stands below it as new inputs
 * arrive. Inputs are sorted into three kinds of content; a change of kind replaces the whole body,
 * while within the sections kind a comparison of old and new inputs picks the groups to build
 * again. Sections are replaced rather than updated, so state that must outlive them is held by the
 * view and passed in when they are built. A null sections layout tells the rebuild methods that
 * there are no sections to work on.
 */
#include "app/insights/view/WeeklyAnalyticsView.h"

#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/VTSection.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/view/FocusSection.h"
#include "app/insights/view/InsightsLockedState.h"
#include "app/insights/view/InsightsSymbolButton.h"
#include "app/insights/view/LocalInsightList.h"
#include "app/insights/view/StudyTimeSection.h"
#include "app/insights/view/SubjectList.h"
#include "app/insights/view/WeekSummarySection.h"
#include "app/insights/view/WeeklyHighlightsList.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Takes a widget out of the page at once (so that nothing finds it any
// more) and deletes it once the event that led here has been handled.
void discard(QWidget* widget)
{
    if (!widget)
        return;
    // A widget without a parent counts as a window of its own, so it is hidden before it is
    // detached.
    widget->hide();
    widget->setParent(nullptr);
    // Deletion has to wait: pressing "Show all" ends up here with the section that holds the
    // pressed button, whose click signal is still being delivered.
    widget->deleteLater();
}

} // namespace

WeeklyAnalyticsView::WeeklyAnalyticsView(WeeklyAnalyticsViewInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("insights.weekly"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);

    // The header: the title block as one heading, and the week arrows beside
    // it when both fit with 16 between them, else under it.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("insights.header"));
    m_title = new VTTextBlock;
    m_title->setObjectName(QStringLiteral("insights.header.title"));
    m_title->setAccessibleRole(QAccessible::Heading);
    m_title->setSpacing(3);
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("insights.weekControls"));
    auto* controlsRow = new QHBoxLayout(controls);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    controlsRow->setSpacing(6);
    m_previous = new InsightsSymbolButton(
        QStringLiteral("Previous week"), QStringLiteral("chevron.left"), VTPalette::secondaryText, 13);
    m_previous->setObjectName(QStringLiteral("insights.previousWeek"));
    m_next = new InsightsSymbolButton(
        QStringLiteral("Next week"), QStringLiteral("chevron.right"), VTPalette::secondaryText, 13);
    m_next->setObjectName(QStringLiteral("insights.nextWeek"));
    controlsRow->addWidget(m_previous);
    controlsRow->addWidget(m_next);
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        // Recorded before the callback, which may lead straight to `setInputs`;
        // `keepKeyboardOnWeekControls` then reads it to learn which arrow was used.
        m_lastWeekArrow = m_previous;
        if (m_inputs.onPrevious)
            m_inputs.onPrevious();
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        m_lastWeekArrow = m_next;
        if (m_inputs.onNext)
            m_inputs.onNext();
    });
    VTFitLayout::Metrics fit;
    fit.wideSpacing = 10;
    fit.minimumSpacer = 16;
    fit.narrowSpacing = 10;
    fit.rowAlignment = VTFitLayout::RowAlignment::centre;
    m_headerLayout = new VTFitLayout(m_title, controls, fit, header);
    layout->addWidget(header);

    auto* bodyHolder = new QWidget;
    m_bodyLayout = new QVBoxLayout(bodyHolder);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bodyHolder);

    m_content = contentFor(m_inputs);
    updateHeader();
    rebuildBody();
}

WeeklyAnalyticsView::~WeeklyAnalyticsView() = default;

// The history check comes first, so someone with two study days in total sees the locked state
// even in a week that has sessions.
WeeklyAnalyticsView::Content WeeklyAnalyticsView::contentFor(const WeeklyAnalyticsViewInputs& inputs)
{
    if (inputs.availability.activeStudyDays < InsightsAvailability::requiredStudyDays)
        return Content::locked;
    if (inputs.analytics.completedSessionCount == 0)
        return Content::emptyWeek;
    return Content::sections;
}

void WeeklyAnalyticsView::openToday()
{
    CommandBus::instance().post(QString(CommandNames::navigateToday));
}

// Compares the new inputs with the stored ones, stores them, then redraws. The order matters: the
// comparisons need the old values, and the rebuild methods read the new ones from `m_inputs`.
void WeeklyAnalyticsView::setInputs(WeeklyAnalyticsViewInputs inputs)
{
    const bool weekChanged = !(inputs.analytics.week == m_inputs.analytics.week);
    // Calendar and locale are handed to sections of both groups, so a change in either sets both
    // flags below.
    const bool namingChanged = !(inputs.calendar == m_inputs.calendar) || inputs.locale != m_inputs.locale;
    const bool weekDataChanged = namingChanged || !(inputs.analytics == m_inputs.analytics)
        || inputs.comparison != m_inputs.comparison;
    // Two std::function objects cannot be compared, so just the presence of the callback counts;
    // it decides whether cards can be dismissed. Swapping one callback for another needs no
    // rebuild, because the lambdas read `m_inputs` when they run.
    const bool insightsChanged = namingChanged || !(inputs.localInsights == m_inputs.localInsights)
        || static_cast<bool>(inputs.onDismissInsight) != static_cast<bool>(m_inputs.onDismissInsight);
    // A different week opens with its subject list collapsed.
    if (weekChanged) {
        m_showsAllSubjects = false;
        // Has to run while the old sections still exist and Next is still on; afterwards Qt would
        // already have moved the keyboard elsewhere. `m_inputs` still holds the old values here,
        // hence the argument.
        keepKeyboardOnWeekControls(inputs.canGoNext);
    }
    const Content content = contentFor(inputs);
    m_inputs = std::move(inputs);
    updateHeader();
    // The locked and empty states are built anew on each call, even with equal inputs. The
    // sections are rebuilt as a whole just when the view enters them from another state.
    if (content != m_content || content != Content::sections) {
        m_content = content;
        rebuildBody();
        return;
    }
    if (weekDataChanged)
        rebuildWeekSections();
    if (insightsChanged)
        rebuildPatterns();
}

void WeeklyAnalyticsView::keepKeyboardOnWeekControls(bool canGoNext)
{
    // The week's sections are built anew and Next may go off: a control of
    // theirs, or Next, holding the keyboard would hand it on down the page,
    // which would scroll to it. The keyboard stays with the week arrows
    // where they stand instead: the one used, or the one still on.
    QWidget* keyboard = window()->focusWidget();
    const bool inBody = keyboard && m_body && m_body->isAncestorOf(keyboard);
    if (!inBody && !(keyboard == m_next && !canGoNext))
        return;
    // With no arrow used yet, Previous is taken. If a press of Next leads to a week with no next
    // one, Next is about to go off, so the keyboard moves to Previous.
    InsightsSymbolButton* arrow = m_lastWeekArrow ? m_lastWeekArrow : m_previous;
    if (arrow == m_next && !canGoNext)
        arrow = m_previous;
    vtGiveFocusInPlace(arrow);
}

// Builds just the subjects section again. Outside the sections state the flag is still flipped,
// and the next build reads it unless the week changes first.
void WeeklyAnalyticsView::toggleSubjectList()
{
    m_showsAllSubjects = !m_showsAllSubjects;
    rebuildSubjects();
}

// The flag is stored even when there is no summary to open, and the next summary is built from it.
// If the disclosure signals the change, its callback stores the same value again, so nothing goes
// round in a loop.
void WeeklyAnalyticsView::setShowsMethodDetail(bool shows)
{
    if (m_showsMethodDetail == shows)
        return;
    m_showsMethodDetail = shows;
    // `m_summary` is the enclosing section, so the widget that owns the disclosure is looked up
    // inside it.
    if (m_summary)
        m_summary->findChild<WeekSummarySection*>()->methodDisclosure()->setExpanded(shows);
}

// Keeps the record and redraws nothing; `rebuildPatterns` hands the set to the next list. Ids stay
// in the set when their facts drop out of the inputs.
void WeeklyAnalyticsView::setInsightExpanded(const QString& id, bool expanded)
{
    if (expanded == m_expandedInsightIDs.contains(id))
        return;
    if (expanded)
        m_expandedInsightIDs.insert(id);
    else
        m_expandedInsightIDs.remove(id);
}

void WeeklyAnalyticsView::setShowsTitle(bool shows)
{
    if (m_showsTitle == shows)
        return;
    m_showsTitle = shows;
    updateHeader();
}

void WeeklyAnalyticsView::updateHeader()
{
    QList<VTTextLine> lines;
    if (m_showsTitle)
        lines << VTTextLine::of(QStringLiteral("Insights"), VTFont::pageTitle());
    lines << VTTextLine::of(m_inputs.analytics.week.displayLabel(m_inputs.calendar, m_inputs.locale),
        VTFont::body(), VTPalette::secondaryText);
    m_title->setLines(lines);
    // Next follows the inputs; nothing in this view turns Previous off.
    m_next->setEnabled(m_inputs.canGoNext);
}

QWidget* WeeklyAnalyticsView::section(const QString& objectName, const std::optional<QString>& title,
    const std::optional<QString>& subtitle, bool raised, QWidget* content) const
{
    auto* result
        = new VTSection(title, subtitle, raised ? VTElevation::raised : VTElevation::flat, nullptr, content);
    result->setObjectName(objectName);
    return result;
}

void WeeklyAnalyticsView::rebuildBody()
{
    QWidget* body = nullptr;
    // This layout belongs to the old body and goes with it. Left null in the locked and empty
    // states, it makes the section rebuilds return at once.
    m_sectionsLayout = nullptr;
    switch (m_content) {
    case Content::locked:
        body = new InsightsLockedState(m_inputs.availability);
        break;
    case Content::emptyWeek: {
        auto* start = new VTButton(VTButton::Kind::primary, QStringLiteral("Start a session"));
        start->setSystemImage(QStringLiteral("play.fill"));
        start->setObjectName(QStringLiteral("insights.emptyWeek.start"));
        connect(start, &QAbstractButton::clicked, this, [] { openToday(); });
        body = new QuellmarchEmptyState(QStringLiteral("No sessions this week"),
            QStringLiteral("Pick another week, or start a session to add to this one."),
            QStringLiteral("calendar"), false, start, nullptr);
        body->setObjectName(QStringLiteral("insights.emptyWeek"));
        break;
    }
    case Content::sections: {
        body = new QWidget;
        body->setObjectName(QStringLiteral("insights.sections"));
        m_sectionsLayout = new QVBoxLayout(body);
        m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
        m_sectionsLayout->setSpacing(32);
        break;
    }
    }
    // The old sections go with the old body. Their slots are cleared by hand because deletion is
    // deferred: a QPointer turns null when its widget is destroyed, and until then the rebuilds
    // would take the old sections for current ones.
    for (QPointer<QWidget>* slot :
        {&m_summary, &m_highlights, &m_studyTime, &m_focus, &m_subjects, &m_patterns})
        *slot = nullptr;
    discard(m_body);
    m_body = body;
    m_bodyLayout->addWidget(body);
    if (m_content == Content::sections) {
        rebuildWeekSections();
        rebuildPatterns();
    }
}

// Replaces five slots and leaves Patterns in place. Detaching a widget takes it out of the layout
// at once, so inserting from index 0 puts the new sections ahead of Patterns: at 0 to 4 with
// highlights, at 0 to 3 without.
void WeeklyAnalyticsView::rebuildWeekSections()
{
    if (!m_sectionsLayout)
        return;
    for (QPointer<QWidget>* slot : {&m_summary, &m_highlights, &m_studyTime, &m_focus, &m_subjects}) {
        discard(*slot);
        *slot = nullptr;
    }
    const WeeklyAnalytics& analytics = m_inputs.analytics;
    int index = 0;
    // The callback writes the field directly; going through `setShowsMethodDetail` would tell the
    // disclosure what it has just reported.
    m_summary = section(QStringLiteral("insights.section.summary"), std::nullopt, std::nullopt, false,
        new WeekSummarySection(
            analytics, m_showsMethodDetail, [this](bool shows) { m_showsMethodDetail = shows; }));
    m_sectionsLayout->insertWidget(index++, m_summary);
    // Worked out again at every redraw; the section exists only with something in it.
    const auto highlights = AnalyticsCalculator::highlights(analytics);
    if (!highlights.empty()) {
        m_highlights
            = section(QStringLiteral("insights.section.highlights"), QStringLiteral("What stood out"),
                std::nullopt, true, new WeeklyHighlightsList(highlights, m_inputs.calendar, m_inputs.locale));
        m_sectionsLayout->insertWidget(index++, m_highlights);
    }
    m_studyTime = section(QStringLiteral("insights.section.studyTime"), QStringLiteral("Study time"),
        QStringLiteral("Seven local-calendar days, including days with no sessions."), true,
        new StudyTimeSection(analytics, m_inputs.calendar, m_inputs.locale, [this] {
            if (m_inputs.onReviewUnclassified)
                m_inputs.onReviewUnclassified();
        }));
    m_sectionsLayout->insertWidget(index++, m_studyTime);
    m_focus = section(QStringLiteral("insights.section.focus"), QStringLiteral("Focus"),
        QStringLiteral("Daily scores use Focused and Distracted activity only."), true,
        new FocusSection(analytics, m_inputs.comparison, m_inputs.calendar, m_inputs.locale));
    m_sectionsLayout->insertWidget(index++, m_focus);
    m_subjects
        = section(QStringLiteral("insights.section.subjects"), QStringLiteral("Subjects"), std::nullopt, true,
            new SubjectList(analytics.subjects, m_showsAllSubjects, [this] { toggleSubjectList(); }));
    m_sectionsLayout->insertWidget(index++, m_subjects);
}

void WeeklyAnalyticsView::rebuildSubjects()
{
    if (!m_sectionsLayout || !m_subjects)
        return;
    QWidget* replacement = section(QStringLiteral("insights.section.subjects"), QStringLiteral("Subjects"),
        std::nullopt, true,
        new SubjectList(m_inputs.analytics.subjects, m_showsAllSubjects, [this] { toggleSubjectList(); }));
    // The toggle pressed by keyboard is built anew: its new copy takes the
    // keyboard where it stands before the old one goes (which would hand
    // it on down the page).
    QWidget* keyboard = window()->focusWidget();
    auto* toggle = replacement->findChild<QWidget*>(QStringLiteral("insights.subjectToggle"));
    // With the keyboard outside the old section, or no toggle to receive it, a plain swap is
    // enough.
    if (!keyboard || !toggle || !m_subjects->isAncestorOf(keyboard)) {
        replaceSection(m_subjects, replacement);
        return;
    }
    // Both copies are in the layout for a moment, the new one just before the old, so it takes
    // over that place when the old one leaves.
    m_sectionsLayout->insertWidget(m_sectionsLayout->indexOf(m_subjects), replacement);
    // A widget added to a layout is otherwise shown later, from the event loop, and a hidden one
    // cannot take the keyboard.
    replacement->show();
    vtGiveFocusInPlace(toggle);
    discard(m_subjects);
    m_subjects = replacement;
}

void WeeklyAnalyticsView::rebuildPatterns()
{
    if (!m_sectionsLayout)
        return;
    LocalInsightList::Actions actions;
    actions.onExpandedChanged
        = [this](const QString& id, bool expanded) { setInsightExpanded(id, expanded); };
    // Leaving `onDismiss` unset is how the list learns that its cards cannot be dismissed.
    if (m_inputs.onDismissInsight) {
        actions.onDismiss = [this](const LocalInsightFact& fact) {
            if (m_inputs.onDismissInsight)
                m_inputs.onDismissInsight(fact);
        };
    }
    QWidget* replacement = section(QStringLiteral("insights.section.patterns"), QStringLiteral("Patterns"),
        QStringLiteral("Calculated on this computer from your completed sessions. Nothing is inferred from "
                       "sparse data."),
        true,
        new LocalInsightList(m_inputs.localInsights, m_expandedInsightIDs, m_inputs.calendar, m_inputs.locale,
            std::move(actions)));
    // The slot is null right after `rebuildBody`, and Patterns then goes to the end; later
    // rebuilds put it where the old one stood.
    if (m_patterns) {
        replaceSection(m_patterns, replacement);
    } else {
        m_patterns = replacement;
        m_sectionsLayout->addWidget(replacement);
    }
}

void WeeklyAnalyticsView::replaceSection(QPointer<QWidget>& slot, QWidget* replacement)
{
    // Read before `discard`, which takes the old section out of the layout. If the section is not
    // found, the index is -1 and the replacement goes last.
    const int index = m_sectionsLayout->indexOf(slot);
    discard(slot);
    slot = replacement;
    m_sectionsLayout->insertWidget(index < 0 ? m_sectionsLayout->count() : index, replacement);
}
