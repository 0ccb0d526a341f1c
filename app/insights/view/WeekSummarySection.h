#pragma once

#include "app/insights/AnalyticsModels.h"

#include <QWidget>
#include <functional>

class VTDisclosure;

// The first, untitled section of the Insights page: the week's study time as
// one large figure beside (or above) the sentence that counts sessions and
// days and gives the focus score; a note when there is no score; a warning
// when session time has no recorded activity; and the closed-by-default
// "How these numbers were measured" disclosure, whose open state the page
// owns and is told of through `onMethodDetailChanged`.
class WeekSummarySection final : public QWidget
{
    Q_OBJECT

public:
    WeekSummarySection(const WeeklyAnalytics& analytics, bool showsMethodDetail,
        std::function<void(bool)> onMethodDetailChanged, QWidget* parent = nullptr);

    VTDisclosure* methodDisclosure() const { return m_disclosure; }

private:
    VTDisclosure* m_disclosure;
};
