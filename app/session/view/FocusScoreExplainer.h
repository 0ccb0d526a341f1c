#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/session/SessionBreakdown.h"

class VTTextBlock;

// One to three small lines under a session's figures on how its focus score
// follows from Focused and Distracted time, that studying away is outside it,
// and how much of the accounted time it covers.
class FocusScoreExplainer : public VTWidget
{
    Q_OBJECT

public:
    explicit FocusScoreExplainer(const SessionBreakdown& breakdown, QWidget* parent = nullptr);

    // The lines shown, in order.
    static QStringList lines(const SessionBreakdown& breakdown);
    static QString accessibilityLabel(const SessionBreakdown& breakdown);

    static inline const QString unavailableLine
        = QStringLiteral("Not enough Focused + Distracted time to show a focus score.");
    static inline const QString passiveStudyLine = QStringLiteral(
        "Studying away from computer is not included: Vantorelle did not observe that time, so it "
        "neither raises nor lowers the score.");

    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }
};
