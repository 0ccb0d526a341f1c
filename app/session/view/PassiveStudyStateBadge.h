/*
 * Holds a study state and a mode, plus the measurements used both to size and to paint them. The
 * lookups are static, so the same words, symbol and colour can be had without creating a badge.
 */
#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/engine/passivestudy/LiveStudyState.h"
#include "app/model/StudyRecordEnums.h"

// The capsule that names the running session's live study state (with its
// symbol and colour) and the session's study mode.
class PassiveStudyStateBadge : public VTWidget
{
    Q_OBJECT

public:
    explicit PassiveStudyStateBadge(QWidget* parent = nullptr);

    void setState(LiveStudyState state, StudySessionMode mode);
    LiveStudyState state() const { return m_state; }
    StudySessionMode mode() const { return m_mode; }

    static QString stateName(LiveStudyState state);
    static QString stateSymbol(LiveStudyState state);
    static VTColor stateColor(LiveStudyState state);
    static QString modeName(StudySessionMode mode);
    // "Current state: <state>, <mode>".
    QString accessibleLabel() const;

    // Shared by sizeHint and paintEvent, so changing a value here moves the measurement and the
    // drawing together.
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 6;
    static constexpr int itemSpacing = 7;
    static constexpr int symbolSize = 12;
    static constexpr float fillOpacity = 0.1f;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Until setState brings another pair, the badge reads "Current state: Computer study, Computer
    // study"; passing this same pair to a new badge changes nothing.
    LiveStudyState m_state = LiveStudyState::computerActivity;
    StudySessionMode m_mode = StudySessionMode::computerBased;
};
