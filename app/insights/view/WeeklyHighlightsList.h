#pragma once

#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/WeeklyHighlight.h"

#include <QLocale>
#include <QWidget>
#include <vector>

// The rows of "What stood out": per highlight a small symbol and its
// sentence, one accessibility element each, in the highlights' order.
class WeeklyHighlightsList final : public QWidget
{
    Q_OBJECT

public:
    WeeklyHighlightsList(const std::vector<WeeklyHighlight>& highlights, const AnalyticsCalendar& calendar,
        const QLocale& locale, QWidget* parent = nullptr);

    // "sun.max", "books.vertical", "bolt", "exclamationmark.triangle".
    static QString symbol(WeeklyHighlightKind kind);
};
