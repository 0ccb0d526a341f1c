#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/model/StudyRecordEnums.h"

// One built-in starter rule: its name, a one-line detail elided in the
// middle, and a chip with the classification. One accessibility element,
// "<name>, <classification title>".
class StarterClassificationRow : public VTWidget
{
    Q_OBJECT
public:
    StarterClassificationRow(const QString& name, const QString& detail,
        ActivityClassification classification, QWidget* parent = nullptr);

    static QString title(ActivityClassification classification);
    static QString systemImage(ActivityClassification classification);
    static VTColor color(ActivityClassification classification);
    static constexpr int verticalPadding = 7;

    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }
};
