/*
 * Builds the list of pattern cards once, in the constructor, from the facts that are not
 * dismissed. Each card lays out its texts, its evidence values and a foldable explanation, and
 * reports clicks through the callbacks in the actions. Nothing here changes a fact or removes a
 * card after a click: the callbacks pass the event on, and a different set of facts needs a new
 * list.
 */
#include "app/insights/view/LocalInsightList.h"

#include "app/design/controls/VTDisclosure.h"
#include "app/insights/view/InsightsPageText.h"
#include "app/insights/view/InsightsSymbolButton.h"
#include "app/insights/view/InsightsViewParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A text block that asks for a little more than its texts measure: letter
// spacing is measured short of the last letter, and a label given exactly
// its measured width would break inside its last word.
class EvidenceCell final : public VTTextBlock
{
public:
    QSize sizeHint() const override { return VTTextBlock::sizeHint() + QSize(2, 0); }
};

// One evidence value: its label in capitals over its value, which shrinks
// to three quarters of its size before it would be cut. One element.
VTTextBlock* evidenceCell(const InsightEvidenceValue& value)
{
    auto* cell = new EvidenceCell;
    cell->setObjectName(QStringLiteral("insights.evidence.") + value.key);
    VTTextLine label = VTTextLine::of(value.label, VTFont::eyebrow(), VTPalette::secondaryText);
    label.style.uppercase = true;
    label.style.tracking = 0.5;
    VTTextLine shown
        = VTTextLine::of(value.displayValue(), VTFont::metricSecondary(), VTPalette::primaryText);
    // The value stays on a single line, so a long one can only shrink; the label above has no such
    // limit set.
    shown.style.maxLines = 1;
    shown.style.minimumScale = 0.75;
    cell->setLines({label, shown});
    cell->setSpacing(1);
    return cell;
}

class InsightCard final : public VTWidget
{
public:
    // The fact, calendar, locale and actions are only borrowed while the card is built. Whatever a
    // click needs later is copied into the handlers below.
    InsightCard(const LocalInsightFact& fact, bool expanded, const AnalyticsCalendar& calendar,
        const QLocale& locale, const LocalInsightList::Actions& actions)
    {
        setObjectName(QStringLiteral("insights.card.") + fact.id);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(10);

        auto* header = new QWidget;
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(10);
        auto* texts = new VTTextBlock;
        texts->setObjectName(QStringLiteral("insights.card.texts"));
        texts->setLines({VTTextLine::of(fact.title, VTFont::bodyMedium()),
            VTTextLine::of(fact.statement, VTFont::body(), VTPalette::secondaryText)});
        texts->setSpacing(3);
        headerRow->addWidget(texts, 1, Qt::AlignTop);
        auto* dismiss = new InsightsSymbolButton(
            QStringLiteral("Dismiss"), QStringLiteral("xmark"), VTPalette::tertiaryText, 11);
        dismiss->setObjectName(QStringLiteral("insights.card.dismiss"));
        // Replaces the tooltip that the button's constructor set to its label, so this call must
        // come after construction. The accessible name stays "Dismiss".
        dismiss->setToolTip(QStringLiteral("Dismiss until the evidence changes"));
        dismiss->setAccessibleDescription(
            QStringLiteral("This pattern stays hidden while its evidence is unchanged"));
        // An empty callback converts to false, which disables and dims the button instead of
        // leaving one that does nothing when clicked.
        dismiss->setEnabled(static_cast<bool>(actions.onDismiss));
        // Captures the whole fact and the callback by value, because both references end with the
        // constructor while clicks come later. Passing the card as context ends the connection
        // when the card is destroyed.
        QObject::connect(dismiss, &QAbstractButton::clicked, this, [fact, onDismiss = actions.onDismiss] {
            if (onDismiss)
                onDismiss(fact);
        });
        headerRow->addWidget(dismiss, 0, Qt::AlignTop);
        layout->addWidget(header);

        auto* evidence = new QWidget;
        evidence->setObjectName(QStringLiteral("insights.card.evidence"));
        auto* evidenceRow = new QHBoxLayout(evidence);
        evidenceRow->setContentsMargins(0, 0, 0, 0);
        evidenceRow->setSpacing(24);
        for (const InsightEvidenceValue& value : fact.evidenceValues)
            evidenceRow->addWidget(evidenceCell(value), 0, Qt::AlignTop);
        // The stretch takes the spare width, so the cells stay together at the leading edge, 24
        // apart, instead of spreading over the row.
        evidenceRow->addStretch(1);
        layout->addWidget(evidence);

        // The column is created without a parent and handed to the disclosure below as its
        // content.
        auto* why = insightsColumn(5,
            {
                insightsText(fact.explanation, VTFont::caption(), VTPalette::secondaryText, 0,
                    QStringLiteral("insights.card.explanation")),
                insightsText(QStringLiteral("Minimum data: ") + fact.minimumDataRule.explanation,
                    VTFont::caption(), VTPalette::secondaryText, 0,
                    QStringLiteral("insights.card.minimumData")),
                insightsText(InsightsPageText::insightSummaryLine(fact, calendar, locale), VTFont::caption(),
                    VTPalette::secondaryText, 0, QStringLiteral("insights.card.summary")),
                insightsText(InsightsPageText::evidenceRevisionLine(fact),
                    VTFont::system(VTFont::spec(VTFont::Token::footnote).size, VTFont::Weight::regular,
                        VTFont::Design::monospaced),
                    VTPalette::secondaryText, 0, QStringLiteral("insights.card.revision")),
            });
        auto* detail = new VTDisclosure(QStringLiteral("Why am I seeing this?"), std::nullopt, expanded, why);
        detail->setObjectName(QStringLiteral("insights.card.detail"));
        // Connected after the disclosure has been built with its starting state, so only later
        // changes reach the callback. The identifier is copied because the handler outlives the
        // borrowed fact, and it lets the receiver store the open state by fact.
        QObject::connect(detail, &VTDisclosure::expandedChanged, this,
            [id = fact.id, onExpandedChanged = actions.onExpandedChanged](bool isExpanded) {
                if (onExpandedChanged)
                    onExpandedChanged(id, isExpanded);
            });
        layout->addWidget(detail);
    }
};

} // namespace

LocalInsightList::LocalInsightList(const std::vector<LocalInsightFact>& facts,
    const QSet<QString>& expandedIDs, const AnalyticsCalendar& calendar, const QLocale& locale,
    Actions actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("insights.patterns"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Filtered once, and the same result decides between the sentence and the cards. These are
    // copies that live until the constructor ends, long enough because the cards keep no reference
    // to them.
    const auto visible = visibleInsights(facts);
    if (visible.empty()) {
        // The sentence is chosen from the unfiltered facts: the filtered list is empty here and
        // could not tell "none generated" from "all dismissed".
        layout->addWidget(insightsText(emptyText(facts), VTFont::caption(), VTPalette::secondaryText, 0,
            QStringLiteral("insights.patternsEmpty")));
        return;
    }
    bool first = true;
    for (const LocalInsightFact& fact : visible) {
        // A divider goes before every card but the first, so three cards get two dividers and none
        // trails the last.
        if (!first) {
            auto* divider = new InsightsDivider;
            divider->setObjectName(QStringLiteral("insights.cardDivider"));
            layout->addWidget(divider);
        }
        first = false;
        // An identifier missing from the set gives a closed card, so new facts start folded.
        layout->addWidget(new InsightCard(fact, expandedIDs.contains(fact.id), calendar, locale, actions));
    }
}

std::vector<LocalInsightFact> LocalInsightList::visibleInsights(const std::vector<LocalInsightFact>& facts)
{
    std::vector<LocalInsightFact> visible;
    for (const LocalInsightFact& fact : facts) {
        if (!fact.isDismissed)
            visible.push_back(fact);
    }
    return visible;
}

QString LocalInsightList::emptyText(const std::vector<LocalInsightFact>& facts)
{
    // Does not check for visible cards itself: any non-empty list gets the sentence about
    // dismissed patterns. Call it only when visibleInsights returns nothing, as the constructor
    // does.
    if (facts.empty())
        return QStringLiteral("Vantorelle waits for each pattern\u2019s minimum sample before showing it.");
    return QStringLiteral("Dismissed patterns stay hidden while their evidence is unchanged.");
}
