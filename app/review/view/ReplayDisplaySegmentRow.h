#pragma once

#include "app/accounting/ReplayDisplaySegment.h"
#include "app/review/ReplayTexts.h"

#include <QLocale>
#include <QTimeZone>
#include <QWidget>
#include <functional>

class QVBoxLayout;
class VTTextBlock;

// One row of the grouped activity: a run of neighbouring segments merged
// under one key, summarised on one line; a run of several segments (or with
// child runs) opens to list them, by a click on its line or by Space or
// Return with the keyboard on it. Only reads.
class ReplayDisplaySegmentRow : public QWidget
{
    Q_OBJECT

public:
    // `stateOf` gives the display state of one recorded segment.
    ReplayDisplaySegmentRow(const ReplayDisplaySegment& displaySegment,
        std::function<QString(const ActivitySegmentSnapshot&)> stateOf, const QLocale& locale,
        const QTimeZone& zone, QWidget* parent = nullptr);

    const ReplayDisplaySegment& displaySegment() const { return m_segment; }
    bool isDisclosable() const;
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    QString title() const;
    QString detailText() const;
    QString stateText() const;
    replay::StateTone stateTone() const;
    QString totalText() const;
    QString accessibilityLabelText() const;
    QString accessibilityValueText() const;
    QString accessibilityHintText() const;
    // The recorded lines shown while expanded (direct segments with time).
    int rawLineCount() const;

    // The rows of the runs under this one, once it has been opened.
    QList<ReplayDisplaySegmentRow*> childRows() const;
    // Puts the row, and the rows open under it, right after `previous` in
    // the order Tab follows (rows are made as they come into view, and a
    // widget made later would come last); returns the last of them, or
    // `previous` when none takes the keyboard.
    QWidget* followInTabOrder(QWidget* previous);

    // The line that sums the row up, where its focus ring goes.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    static constexpr qreal focusRingRadius = 8;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildContent();

    ReplayDisplaySegment m_segment;
    std::function<QString(const ActivitySegmentSnapshot&)> m_stateOf;
    QLocale m_locale;
    QTimeZone m_zone;
    std::vector<QString> m_rawStates;
    bool m_allInactive = true;
    std::optional<QString> m_awayState;
    bool m_expanded = false;
    QWidget* m_summary = nullptr;
    QWidget* m_content = nullptr;
    VTTextBlock* m_chevron = nullptr;
};
