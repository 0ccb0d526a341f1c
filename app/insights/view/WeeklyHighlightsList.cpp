/*
 * Builds one row per highlight in the constructor and keeps nothing for later, so new highlights
 * need a new widget. Each row takes its sentence from WeeklyAnalyticsText and its icon name from
 * symbol(), both chosen from the same highlight. An empty list leaves an empty layout.
 */
#include "app/insights/view/WeeklyHighlightsList.h"

#include "app/design/controls/VTTextBlock.h"
#include "app/insights/WeeklyAnalyticsText.h"

#include <QVBoxLayout>

WeeklyHighlightsList::WeeklyHighlightsList(const std::vector<WeeklyHighlight>& highlights,
    const AnalyticsCalendar& calendar, const QLocale& locale, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("insights.highlights"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const WeeklyHighlight& highlight : highlights) {
        // The symbol sits in a 15-wide column on the sentence's first line;
        // the block reads as the sentence alone.
        auto* row = new VTTextBlock;
        row->setObjectName(QStringLiteral("insights.highlight.") + toRawValue(highlight.kind()));
        row->setLines({VTTextLine::of(WeeklyAnalyticsText::highlightText(highlight, calendar, locale),
            VTFont::body(), VTPalette::primaryText)});
        VTTextBlock::LeadingSymbol leading;
        leading.name = symbol(highlight.kind());
        leading.size = 11;
        leading.weight = VTFont::Weight::semibold;
        leading.color = VTPalette::secondaryText;
        leading.frameWidth = 15;
        leading.spacing = 10;
        row->setLeadingSymbol(leading);
        // addWidget() makes this widget the row's parent, which then deletes it; that is why the
        // row is created without one.
        layout->addWidget(row);
    }
}

QString WeeklyHighlightsList::symbol(WeeklyHighlightKind kind)
{
    switch (kind) {
    case WeeklyHighlightKind::strongestDay:
        return QStringLiteral("sun.max");
    case WeeklyHighlightKind::topSubject:
        return QStringLiteral("books.vertical");
    case WeeklyHighlightKind::longestFocus:
        return QStringLiteral("bolt");
    case WeeklyHighlightKind::distraction:
        return QStringLiteral("exclamationmark.triangle");
    }
    // Reached only by a value outside the kinds above. Without a default label, the compiler can
    // warn when a new kind has no case.
    return {};
}
