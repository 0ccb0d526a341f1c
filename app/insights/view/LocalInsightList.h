#pragma once

#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/facts/LocalInsightFact.h"

#include <QLocale>
#include <QSet>
#include <QWidget>
#include <functional>
#include <vector>

// The content of the "Patterns" section: a card per fact that is not
// dismissed, divided by lines, each with its evidence, a dismiss button and
// a "Why am I seeing this?" detail whose open state the page keeps by fact
// identifier; or one sentence when no card is visible.
class LocalInsightList final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void(const QString& id, bool expanded)> onExpandedChanged;
        // None: the cards cannot be dismissed (their dismiss buttons are
        // disabled), as while the dismissal file is of a version this app
        // cannot write.
        std::function<void(const LocalInsightFact&)> onDismiss;
    };

    LocalInsightList(const std::vector<LocalInsightFact>& facts, const QSet<QString>& expandedIDs,
        const AnalyticsCalendar& calendar, const QLocale& locale, Actions actions, QWidget* parent = nullptr);

    // The facts not dismissed, in order.
    static std::vector<LocalInsightFact> visibleInsights(const std::vector<LocalInsightFact>& facts);
    // The sentence when no card is visible: none generated, or all dismissed.
    static QString emptyText(const std::vector<LocalInsightFact>& facts);
};
