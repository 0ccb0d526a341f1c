/*
 * Builds the section from top to bottom in its constructor: the trend or a note, the comparison or
 * a note, then the distractions if there are some. The figures are read during construction and
 * not kept by the section, so showing other figures means building another one. Widgets are
 * created without a parent and get one when the layout takes them, which also settles who deletes
 * them.
 */
#include "app/insights/view/FocusSection.h"

#include "app/format/VTFormat.h"
#include "app/insights/WeeklyAnalyticsText.h"
#include "app/insights/view/ComparisonRowView.h"
#include "app/insights/view/FocusTrendChart.h"
#include "app/insights/view/InsightsPageText.h"
#include "app/insights/view/InsightsViewParts.h"
#include "app/visuals/view/ActivityIconView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The block comes back without a parent, so the caller has to put it in a layout. The heading role
// lets assistive technology tell it from ordinary text.
VTTextBlock* heading(const QString& text, const QString& objectName)
{
    auto* block = new VTTextBlock;
    VTTextLine line = VTTextLine::of(text, VTFont::eyebrow(), VTPalette::tertiaryText);
    line.style.tracking = 0.6;
    block->setLines({line});
    block->setAccessibleRole(QAccessible::Heading);
    block->setObjectName(objectName);
    return block;
}

// An icon, the name and the time of one distraction; one accessibility element.
class DistractionRow final : public VTWidget
{
public:
    explicit DistractionRow(const DistractionAnalytics& distraction)
    {
        // The kind is read off the name alone: "example.com" has a dot and counts as a website,
        // "Notes" has none and counts as an application. Only a website hands its name to the icon
        // as the optional argument.
        const bool website = distraction.displayName.contains(u'.');
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* icon
            = new ActivityIconView(website ? ActivitySourceType::website : ActivitySourceType::application,
                QString(), website ? std::optional<QString>(distraction.displayName) : std::nullopt,
                distraction.displayName, 20);
        icon->setObjectName(QStringLiteral("insights.distraction.icon"));
        layout->addWidget(icon, 0, Qt::AlignVCenter);
        // The stretch of 1 gives the name the spare width, which pushes the time to the trailing
        // edge.
        layout->addWidget(insightsText(distraction.displayName, VTFont::body(), VTPalette::primaryText, 1), 1,
            Qt::AlignVCenter);
        // This comes on top of the layout's own spacing of 10, so name and time stay at least 20
        // apart.
        layout->addSpacing(10);
        const QString duration = VTFormat::compactDuration(distraction.duration);
        layout->addWidget(insightsText(duration, VTFont::metricSmall()), 0, Qt::AlignVCenter);
        setAccessibleName(vtJoinedLabel({distraction.displayName, duration}));
    }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }
};

} // namespace

FocusSection::FocusSection(const WeeklyAnalytics& analytics,
    const std::optional<WeeklyComparison>& comparison, const AnalyticsCalendar& calendar,
    const QLocale& locale, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("insights.focus"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // A line needs two points. The chart takes its points from the same index list, so this test
    // and the drawn points cannot disagree.
    if (InsightsPageText::trendPointIndexes(analytics).size() >= 2) {
        layout->addWidget(new FocusTrendChart(analytics, calendar, locale));
    } else {
        layout->addWidget(insightsText(
            QStringLiteral("Complete classified activity on at least two days to see a daily trend."),
            VTFont::caption(), VTPalette::secondaryText, 0, QStringLiteral("insights.trendNote")));
    }
    layout->addWidget(new InsightsDivider);
    layout->addWidget(
        heading(QStringLiteral("COMPARED WITH LAST WEEK"), QStringLiteral("insights.comparisonHeading")));
    if (comparison) {
        int index = 0;
        for (const auto& row : WeeklyAnalyticsText::comparisonRows(*comparison)) {
            auto* view = new ComparisonRowView(row);
            view->setObjectName(QStringLiteral("insights.comparison.") + QString::number(index++));
            layout->addWidget(view);
        }
    } else {
        layout->addWidget(insightsText(QStringLiteral("Last week has no completed sessions to compare with."),
            VTFont::caption(), VTPalette::secondaryText, 0, QStringLiteral("insights.noComparison")));
    }
    // Without distractions the divider and heading are left out too, so no heading stands over an
    // empty list.
    if (!analytics.distractions.empty()) {
        layout->addWidget(new InsightsDivider);
        layout->addWidget(heading(
            QStringLiteral("MOST COMMON DISTRACTIONS"), QStringLiteral("insights.distractionsHeading")));
        // The first entries are taken in the order given, so the analytics must already be ranked.
        // Seven entries show numbers 0 to 3; two entries show both.
        const std::size_t shown = std::min(analytics.distractions.size(), maximumDistractions);
        for (std::size_t i = 0; i < shown; ++i) {
            auto* row = new DistractionRow(analytics.distractions[i]);
            row->setObjectName(QStringLiteral("insights.distraction.") + QString::number(i));
            layout->addWidget(row);
        }
    }
}
