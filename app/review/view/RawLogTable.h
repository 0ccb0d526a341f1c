#pragma once

#include "app/review/ReplayDerivation.h"
#include "app/review/view/ActivitySegmentRow.h"

#include <QHash>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

// The raw log: a header and one ActivitySegmentRow per segment with a
// positive duration, earliest first, with dividers between rows. A session
// of many hours holds thousands of rows, so the table is one widget that
// makes and paints only the rows in view and builds a row's classification
// menu only when it opens. Never narrower than 820 points.
class RawLogTable : public QWidget
{
    Q_OBJECT

public:
    RawLogTable(std::shared_ptr<const ReplayDerivation> derivation, ActivitySegmentRowActions actions,
        QString ownBundleIdentifier, QWidget* parent = nullptr);

    static constexpr int minimumTableWidth = 820;
    static constexpr int headerHeight = 30;
    static constexpr int rowHeight = 54;
    static constexpr int columnSpacing = 12;
    static constexpr int horizontalInset = 9;
    static constexpr int startWidth = 88;
    static constexpr int activityMinimumWidth = 260;
    // The state column is this wide, or as wide as its widest badge (such as
    // "Studying Away from Mac") where that is more: a state is never cut.
    static constexpr int stateWidth = 90;
    static constexpr int classificationWidth = 190;
    static constexpr int durationWidth = 76;

    void setDerivation(std::shared_ptr<const ReplayDerivation> derivation);
    void setSelectedSegment(const std::optional<QUuid>& id);
    void setLocale(const QLocale& locale, const QTimeZone& zone);

    int rowCount() const;
    // The row as it is painted now.
    ActivitySegmentRow row(int index) const;
    int rowOfSegment(const QUuid& id) const;
    QRect rowRect(int index) const;
    QRect classificationRect(int index) const;
    // A new menu for the row's classification control, filled as it would
    // open (the caller owns it); disabled for a locked row. None for a row
    // that shows its state as text.
    QMenu* makeClassificationMenu(int index, QWidget* parent) const;
    // The menu last opened by a click.
    QMenu* openMenu() const { return m_openMenu; }
    // Start column text: hour, minute and second in the locale.
    QString startText(const ActivitySegmentSnapshot& segment) const;

    int stateColumnWidth() const { return m_stateWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void segmentChosen(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Columns
    {
        int start, activity, activityWidth, state, classification, duration;
    };
    Columns columns() const;
    QPixmap icon(const ActivitySegmentSnapshot& segment);
    void paintRow(QPainter& painter, int index, const Columns& c);
    void measureStates();

    std::shared_ptr<const ReplayDerivation> m_derivation;
    ActivitySegmentRowActions m_actions;
    QString m_ownBundleIdentifier;
    std::optional<QUuid> m_selected;
    QLocale m_locale;
    QTimeZone m_zone;
    QHash<QString, QPixmap> m_icons;
    QPointer<QMenu> m_openMenu;
    int m_stateWidth = stateWidth;
};
