#pragma once

#include "app/design/tokens/VTPalette.h"

#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

class QTimer;
class VTTextBlock;

// The diagnostics screen's fixed status colours, the same in light and
// dark: they stand for the desktop's green and orange, not palette roles.
namespace DiagnosticsColors {
inline constexpr VTColor green = VTColor::fixed(0xFF2E9D4Bu);
inline constexpr VTColor orange = VTColor::fixed(0xFFE8780Cu);
} // namespace DiagnosticsColors

// A small spinning arc that says work is under way; it turns only while shown.
class BusyIndicator final : public QWidget
{
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

// Its widgets in one row, each at its ideal width and centred on the row,
// when the row is wide enough for all of them; otherwise the same widgets
// stacked in a leading-aligned column. The first arrangement that fits wins.
class InlineOrStackedLayout final : public QLayout
{
    Q_OBJECT

public:
    explicit InlineOrStackedLayout(QWidget* parent = nullptr, int spacing = 8);
    ~InlineOrStackedLayout() override;

    // Whether all widgets fit side by side in `width`.
    bool fitsInline(int width) const;
    bool isStacked() const { return m_stacked; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    QList<QLayoutItem*> visibleItems() const;
    int inlineWidth() const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    bool m_stacked = false;
};

// A column of "label  value" lines in the caption font: the label in the
// secondary colour, the value in the primary one.
class LabelledValueList final : public QWidget
{
    Q_OBJECT

public:
    explicit LabelledValueList(QWidget* parent = nullptr);
    void setValues(const QList<std::pair<QString, QString>>& values);
    const QList<std::pair<QString, QString>>& values() const { return m_values; }

private:
    QList<std::pair<QString, QString>> m_values;
    QList<std::pair<VTTextBlock*, VTTextBlock*>> m_rows;
};
