/*
 * Draws one entry of a grouped activity list: a summary line with icon, title, time range, state
 * and total, which can open to show the recorded segments and nested groups beneath it. The
 * constructor works out the away state first, because the title, the state text and its colour
 * depend on it, and then builds the summary. The content below is built on the first opening and
 * afterwards only shown or hidden. A click on the summary and a key press both go through
 * setExpanded, and isDisclosable decides throughout whether a row can open. Nested groups are rows
 * of this same class, so opening, painting and tab order work alike at each depth.
 */
#include "app/review/view/ReplayDisplaySegmentRow.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/visuals/view/ActivityIconView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// No classification gives the secondary text colour. The return after the switch gives the same
// colour for a value outside the listed cases; the switch has no default.
VTColor classColor(std::optional<ActivityClassification> classification)
{
    if (!classification)
        return VTPalette::secondaryText;
    switch (*classification) {
    case ActivityClassification::focused:
        return VTPalette::green;
    case ActivityClassification::distracting:
        return VTPalette::red;
    case ActivityClassification::neutral:
        return VTPalette::blue;
    case ActivityClassification::unclassified:
        return VTPalette::purple;
    case ActivityClassification::ignored:
        return VTPalette::grey;
    }
    return VTPalette::secondaryText;
}

// Makes a block limited to one line. Callers may leave out the parent, since adding the block to a
// layout gives it one.
VTTextBlock* text(const QString& value, const QFont& font, VTColor color, QWidget* parent = nullptr)
{
    auto* block = new VTTextBlock(parent);
    VTTextLine line = VTTextLine::of(value, font, color);
    line.style.maxLines = 1;
    block->setLines({line});
    return block;
}

} // namespace

ReplayDisplaySegmentRow::ReplayDisplaySegmentRow(const ReplayDisplaySegment& displaySegment,
    std::function<QString(const ActivitySegmentSnapshot&)> stateOf, const QLocale& locale,
    const QTimeZone& zone, QWidget* parent)
    : QWidget(parent)
    , m_segment(displaySegment)
    , m_stateOf(std::move(stateOf))
    , m_locale(locale)
    , m_zone(zone)
{
    setObjectName(QStringLiteral("review.groupedRow"));
    // The states are read through m_stateOf because the parameter was already moved into it. One
    // segment that is not inactive turns m_allInactive false for good.
    for (const auto& raw : m_segment.rawSegments) {
        m_rawStates.push_back(m_stateOf(raw));
        m_allInactive = m_allInactive && raw.fields.isInactive;
    }
    // With no raw segments the loop never touches m_allInactive, so the extra check keeps an empty
    // group from being passed on as wholly inactive.
    m_awayState = replay::awayStateText(m_rawStates, m_allInactive && !m_segment.rawSegments.empty());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_summary = new QWidget(this);
    m_summary->setObjectName(QStringLiteral("review.groupedRow.summary"));
    auto* line = new QHBoxLayout(m_summary);
    line->setContentsMargins(10, 8, 10, 8);
    line->setSpacing(11);
    line->addWidget(new ActivityIconView(m_segment.representativeSegment().fields, 25));
    auto* stack = new QWidget;
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(2);
    QFont medium = VTFont::body();
    medium.setWeight(QFont::Medium);
    stackLayout->addWidget(text(title(), medium, VTPalette::primaryText));
    auto* detail = new QWidget;
    auto* detailLayout = new QHBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(5);
    auto* times = text(detailText(), VTFont::caption(), VTPalette::secondaryText);
    times->setObjectName(QStringLiteral("review.groupedRow.times"));
    // The time range reads whole; the state after it gives way first.
    times->setSizePolicy(QSizePolicy::Minimum, times->sizePolicy().verticalPolicy());
    detailLayout->addWidget(times);
    VTColor stateColor = VTPalette::secondaryText;
    switch (stateTone()) {
    case replay::StateTone::green:
        stateColor = VTPalette::green;
        break;
    case replay::StateTone::gold:
        stateColor = VTPalette::gold;
        break;
    // Only this tone takes its colour from the group's dominant classification; the others have a
    // fixed colour, and secondary keeps the one set before the switch.
    case replay::StateTone::classification:
        stateColor = classColor(m_segment.dominantClassification());
        break;
    case replay::StateTone::secondary:
        break;
    }
    auto* state = text(stateText(), VTFont::caption(), stateColor);
    state->setObjectName(QStringLiteral("review.groupedRow.state"));
    detailLayout->addWidget(state);
    detailLayout->addStretch(1);
    stackLayout->addWidget(detail);
    // The stretch factor gives the text stack the spare width, which pushes the total, and the
    // chevron if there is one, to the right edge.
    line->addWidget(stack, 1);
    line->addSpacing(12);
    auto* total = text(totalText(), medium, VTPalette::primaryText);
    total->setFixedWidth(78);
    total->setAlignment(Qt::AlignRight);
    line->addWidget(total);
    if (isDisclosable()) {
        m_chevron = text(QStringLiteral("\u203A"), VTFont::body(), VTPalette::tertiaryText);
        line->addWidget(m_chevron);
    }
    m_summary->setAccessibleName(accessibilityLabelText());
    m_summary->setAccessibleDescription(accessibilityHintText());
    layout->addWidget(m_summary);
    // Rows that cannot open do not get this focus policy, and followInTabOrder relies on that to
    // pass over them.
    if (isDisclosable()) {
        // A row that opens is a stop of the keyboard: Space or Return opens
        // and closes it.
        setFocusPolicy(Qt::TabFocus);
        VTFocusRing::track(this);
    }
}

// Returns only the direct child rows, and none before the content has been built. findChildren
// searches the whole subtree, so rows inside an opened child turn up too and have to be filtered
// out.
QList<ReplayDisplaySegmentRow*> ReplayDisplaySegmentRow::childRows() const
{
    QList<ReplayDisplaySegmentRow*> rows;
    if (!m_content)
        return rows;
    // The children's own rows lie deeper, under each child.
    for (ReplayDisplaySegmentRow* row : m_content->findChildren<ReplayDisplaySegmentRow*>()) {
        // buildContent puts child rows in a container that itself sits in m_content, so a direct
        // child has m_content as its grandparent. Another widget level between them would make
        // this test fail for each child.
        if (row->parentWidget() && row->parentWidget()->parentWidget() == m_content)
            rows << row;
    }
    return rows;
}

// Chains this row and its built descendants after `previous`, depth first, and returns the last
// stop so that the caller can go on from there. For a row A that opens, with children B, which
// opens, and C, which does not, the order is previous, A, B, and B is returned.
QWidget* ReplayDisplaySegmentRow::followInTabOrder(QWidget* previous)
{
    if (focusPolicy() != Qt::NoFocus) {
        QWidget::setTabOrder(previous, this);
        previous = this;
    }
    for (ReplayDisplaySegmentRow* child : childRows())
        previous = child->followInTabOrder(previous);
    return previous;
}

void ReplayDisplaySegmentRow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Keypad Enter arrives with the keypad modifier, so that one is let through. With Shift,
    // Control or another modifier the key goes to the base class.
    if (isDisclosable() && !(event->modifiers() & ~Qt::KeypadModifier)
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        setExpanded(!m_expanded);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReplayDisplaySegmentRow::paintEvent(QPaintEvent*)
{
    if (!VTFocusRing::isVisible(this))
        return;
    QPainter painter(this);
    // The ring goes round the summary only, so it keeps to that line when the row is open and
    // tall.
    VTFocusRing::paint(painter, m_summary->geometry(), focusRingRadius);
}

QVariant ReplayDisplaySegmentRow::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // An open row is tall: the page brings its summary line into view.
    if (query == Qt::ImCursorRectangle && isDisclosable())
        return m_summary->geometry();
    return QWidget::inputMethodQuery(query);
}

bool ReplayDisplaySegmentRow::isDisclosable() const
{
    // A single raw segment without children would show nothing new when opened, so it takes two
    // segments or at least one nested group.
    return m_segment.rawSegments.size() >= 2 || !m_segment.children.empty();
}

// Does nothing for a row that cannot open or is already in the wanted state. The content is kept
// after closing, so nested rows keep their own open or closed state.
void ReplayDisplaySegmentRow::setExpanded(bool expanded)
{
    if (!isDisclosable() || expanded == m_expanded)
        return;
    m_expanded = expanded;
    if (m_expanded && !m_content) {
        buildContent();
        // Starting from this row puts the new child rows directly after it in the tab order. It is
        // needed only once, as the content is not built again.
        followInTabOrder(this);
    }
    if (m_content)
        m_content->setVisible(m_expanded);
    if (m_chevron)
        m_chevron->setLines({VTTextLine::of(m_expanded ? QStringLiteral("\u2304") : QStringLiteral("\u203A"),
            VTFont::body(), VTPalette::tertiaryText)});
    // A list that places its rows itself learns of the new height.
    updateGeometry();
}

QString ReplayDisplaySegmentRow::title() const
{
    return m_awayState ? *m_awayState : m_segment.displayTitle();
}

QString ReplayDisplaySegmentRow::detailText() const
{
    // One raw segment shows just the time range; three add "· 3 segments" after it. The count
    // takes in raw segments of zero duration and those of nested groups if rawSegments holds them,
    // so it can differ from rawLineCount.
    QString detail = replay::timeRangeText(m_segment.startDate(), m_segment.endDate(), m_locale, m_zone);
    if (m_segment.rawSegments.size() >= 2)
        detail += QStringLiteral("  \u00B7 ") + QString::number(m_segment.rawSegments.size())
            + QStringLiteral(" segments");
    return detail;
}

QString ReplayDisplaySegmentRow::stateText() const
{
    return m_awayState ? *m_awayState : m_segment.classificationSummary();
}

replay::StateTone ReplayDisplaySegmentRow::stateTone() const
{
    return replay::groupedStateTone(m_awayState, m_allInactive, m_segment.dominantClassification());
}

QString ReplayDisplaySegmentRow::totalText() const
{
    return VTFormat::compactDuration(m_segment.totalDuration());
}

QString ReplayDisplaySegmentRow::accessibilityLabelText() const
{
    return replay::groupedAccessibilityLabel(title(),
        replay::timeRangeText(m_segment.startDate(), m_segment.endDate(), m_locale, m_zone), totalText(),
        stateText(), m_segment.rawSegments.size());
}

QString ReplayDisplaySegmentRow::accessibilityValueText() const
{
    if (!isDisclosable())
        return QString();
    return m_expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed");
}

QString ReplayDisplaySegmentRow::accessibilityHintText() const
{
    return isDisclosable()
        ? QStringLiteral("Activate the disclosure control to show or hide recorded segments.")
        : QString();
}

int ReplayDisplaySegmentRow::rawLineCount() const
{
    // Uses the same test as buildContent, so it gives the number of raw lines an open row shows,
    // even before it is opened. Direct segments lasting 0, 40 and 15 seconds give 2.
    return static_cast<int>(std::count_if(m_segment.directSegments.begin(), m_segment.directSegments.end(),
        [](const ActivitySegmentSnapshot& s) { return s.fields.duration > 0; }));
}

void ReplayDisplaySegmentRow::mousePressEvent(QMouseEvent* event)
{
    // Only the summary toggles. A press on the opened content that reaches this row goes to the
    // base class, so using the area below does not close the group.
    if (isDisclosable() && m_summary->geometry().contains(event->position().toPoint())) {
        setExpanded(!m_expanded);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Called once, from setExpanded. It calls m_stateOf again long after construction, so whatever
// that function captures has to stay valid as long as the row can be opened.
void ReplayDisplaySegmentRow::buildContent()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("review.groupedRow.content"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(10, 5, 10, 0);
    linesLayout->setSpacing(2);
    int count = 0;
    for (const auto& segment : m_segment.directSegments) {
        if (!(segment.fields.duration > 0))
            continue;
        ++count;
        const QString state = m_stateOf(segment);
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("review.groupedRow.rawLine"));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(10);
        h->addWidget(new ActivityIconView(segment.fields, 18));
        auto* start = text(timeStyle::mediumTime(segment.fields.startDate, m_locale, m_zone),
            VTFont::caption(), VTPalette::primaryText);
        // Fixed widths for the start and the duration keep those columns aligned from line to
        // line, while the title between them takes the spare width.
        start->setFixedWidth(76);
        h->addWidget(start);
        // An inactive stretch has its state as its title too, and shows that state in gold;
        // another segment has its own title and its classification's colour.
        h->addWidget(text(segment.fields.isInactive ? state : replay::segmentTitle(segment),
                         VTFont::caption(), VTPalette::primaryText),
            1);
        h->addSpacing(8);
        h->addWidget(text(state, VTFont::caption(),
            segment.fields.isInactive ? VTColor(VTPalette::gold) : classColor(segment.classification())));
        auto* duration = text(
            VTFormat::compactDuration(segment.fields.duration), VTFont::caption(), VTPalette::primaryText);
        duration->setFixedWidth(70);
        duration->setAlignment(Qt::AlignRight);
        h->addWidget(duration);
        linesLayout->addWidget(line);
    }
    if (count > 0)
        column->addWidget(lines);
    if (!m_segment.children.empty()) {
        auto* children = new QWidget;
        auto* childLayout = new QVBoxLayout(children);
        // Each level is indented by 18 from its parent row, as the other layouts around it add no
        // side margin: a group two levels down starts 36 in.
        childLayout->setContentsMargins(18, 0, 0, 0);
        childLayout->setSpacing(4);
        // Children get the same state function, locale and time zone, so their texts match the
        // parent's. They start closed and build their own content only when opened.
        for (const auto& child : m_segment.children)
            childLayout->addWidget(new ReplayDisplaySegmentRow(child, m_stateOf, m_locale, m_zone));
        column->addWidget(children);
    }
    layout()->addWidget(m_content);
}
