/*
 * Turns a week's subjects into a column of rows, with a message instead when there are none and a
 * link button when the list is long enough to collapse. The constructor picks the rows to show,
 * measures the largest study time and hands it to the rows, so their bars share one scale. Whether
 * the list is expanded is the caller's state: pressing the button calls back and changes nothing
 * here, so the caller has to build a new list with the other flag.
 */
#include "app/insights/view/SubjectList.h"

#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/format/VTFormat.h"
#include "app/insights/view/InsightsPageText.h"
#include "app/insights/view/InsightsViewParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Subject, counts and time on the first baseline, the bar under them; one
// accessibility element.
class SubjectRow final : public VTWidget
{
public:
    SubjectRow(const SubjectAnalytics& subject, double largest)
    {
        setObjectName(QStringLiteral("insights.subject"));
        setAccessibleName(InsightsPageText::subjectAccessibilityLabel(subject));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 3, 0, 3);
        layout->setSpacing(5);
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* name = insightsText(subject.subject, VTFont::bodyMedium(), VTPalette::primaryText, 1,
            QStringLiteral("insights.subject.name"));
        // The ignored policy lets the layout squeeze a long name down to the minimum of 40 set
        // next, while the fixed detail and time keep their full width.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMinimumWidth(40);
        auto* detail = insightsText(InsightsPageText::subjectDetailText(subject), VTFont::footnote(),
            VTPalette::tertiaryText, 1, QStringLiteral("insights.subject.detail"));
        detail->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        auto* time = insightsText(VTFormat::compactDuration(subject.totalStudyTime), VTFont::metricSmall(),
            VTPalette::primaryText, 1, QStringLiteral("insights.subject.time"));
        time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(name, 0, Qt::AlignBottom);
        row->addWidget(detail, 0, Qt::AlignBottom);
        row->addStretch(1);
        row->addSpacing(10);
        row->addWidget(time, 0, Qt::AlignBottom);
        // The name takes what the others leave, up to its own width.
        name->setMaximumWidth(name->sizeHint().width());
        row->setStretchFactor(name, 1);
        layout->addWidget(line);
        // The three shares add up to `largest` as long as focused time does not exceed the total.
        // With 3600 s studied, 2700 s of it focused, and a largest of 7200 s, they are 2700, 900
        // and 3600, so colour fills half the bar. Without the clear share a short subject's bar
        // would look as full as a long one's.
        const double away = std::max(0.0, subject.totalStudyTime - subject.focusedTime);
        const double remainder = std::max(0.0, largest - subject.totalStudyTime);
        m_bar = new VTProportionBar(
            {
                VTProportion {QStringLiteral("focused"), QStringLiteral("Focused"), subject.focusedTime,
                    VTPalette::green, QStringLiteral("target")},
                VTProportion {QStringLiteral("away"), QStringLiteral("Studying away from computer"), away,
                    VTPalette::blue, QStringLiteral("circle.dashed")},
                VTProportion {QStringLiteral("remainder"), QString(), remainder, VTPalette::clear,
                    QStringLiteral("circle")},
            },
            6);
        m_bar->setObjectName(QStringLiteral("insights.subject.bar"));
        layout->addWidget(m_bar);
    }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

private:
    VTProportionBar* m_bar;
};

} // namespace

SubjectList::SubjectList(const std::vector<SubjectAnalytics>& subjects, bool showsAllSubjects,
    std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("insights.subjects"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const auto visible = visibleSubjects(subjects, showsAllSubjects);
    if (visible.empty()) {
        layout->addWidget(insightsText(QStringLiteral("No subjects recorded for this week."),
            VTFont::caption(), VTPalette::secondaryText, 0, QStringLiteral("insights.noSubjects")));
    }
    // Measured over the full list, not the visible rows, so bars keep their lengths when the list
    // is expanded.
    const double largest = largestSubjectStudyTime(subjects);
    for (const SubjectAnalytics& subject : visible)
        layout->addWidget(new SubjectRow(subject, largest));
    // The full count is tested, so the button remains after expansion as "Show fewer". With six
    // subjects it reads "Show all 6" under five rows; with five it is absent.
    if (subjects.size() > collapsedCount) {
        auto* toggle = new VTButton(VTButton::Kind::link,
            showsAllSubjects ? QStringLiteral("Show fewer")
                             : QStringLiteral("Show all ") + QString::number(subjects.size()));
        toggle->setTint(VTPalette::amber);
        toggle->setObjectName(QStringLiteral("insights.subjectToggle"));
        connect(toggle, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] {
            // Calling an empty std::function throws, so without a callback the button does
            // nothing.
            if (onToggle)
                onToggle();
        });
        layout->addWidget(toggle, 0, Qt::AlignLeft);
    }
}

// Returns copies in the order of the input. Nothing is sorted here, so the caller's order decides
// which five stay visible.
std::vector<SubjectAnalytics> SubjectList::visibleSubjects(
    const std::vector<SubjectAnalytics>& subjects, bool showsAllSubjects)
{
    if (showsAllSubjects || subjects.size() <= collapsedCount)
        return subjects;
    return {subjects.begin(), subjects.begin() + collapsedCount};
}

// A week whose subjects have no study time gives 0, not the 1 of an empty list.
double SubjectList::largestSubjectStudyTime(const std::vector<SubjectAnalytics>& subjects)
{
    if (subjects.empty())
        return 1.0;
    double largest = 0.0;
    for (const SubjectAnalytics& subject : subjects)
        largest = std::max(largest, subject.totalStudyTime);
    return largest;
}
