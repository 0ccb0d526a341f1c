#pragma once

#include "app/design/controls/VTWidget.h"

#include <QStringList>

// A row of mutually exclusive segments, one of them selected, on a muted
// track. Clicking a segment or pressing Left and Right selects; the titles
// are drawn as plain text.
class VTSegmentedControl : public VTWidget
{
    Q_OBJECT

public:
    explicit VTSegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    // Selects without telling `activated` (the value came from elsewhere).
    void setCurrentIndex(int index);
    const QStringList& titles() const { return m_titles; }
    // The segment under a point, or -1.
    int segmentAt(const QPoint& point) const;
    QRect segmentRect(int index) const;

    static constexpr int minimumHeight = 38;
    static constexpr int segmentPadding = 12;
    static constexpr qreal cornerRadius = 10;
    static constexpr int inset = 3;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role vtAccessibleRole() const override { return QAccessible::PageTabList; }
    QString vtAccessibleValue() const override;

signals:
    // The user chose a segment.
    void activated(int index);
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);

    QStringList m_titles;
    int m_current = 0;
};
