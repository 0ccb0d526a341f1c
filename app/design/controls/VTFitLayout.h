#pragma once

#include <QLayout>
#include <QPointer>

// Two children side by side when both fit at their ideal widths, else one
// above the other: the "first arrangement that fits" of headers and settings
// rows. In the row the leading child takes the remaining width and the
// trailing one keeps its ideal width; an optional flexible gap sits between.
class VTFitLayout : public QLayout
{
    Q_OBJECT

public:
    enum class Arrangement { wide, narrow };
    enum class RowAlignment { centre, firstBaseline, top };

    struct Metrics
    {
        // Spacing of the row, applied on both sides of the flexible gap.
        int wideSpacing = 16;
        // Minimum length of the flexible gap; negative: the row has none.
        int minimumSpacer = 0;
        int narrowSpacing = 10;
        RowAlignment rowAlignment = RowAlignment::centre;
        // False: always a row (the leading child wraps instead).
        bool allowsNarrow = true;
        // The row is kept while the leading child gets at least this much
        // of its ideal width (it wraps to fit); 0: only at its ideal width.
        int leadingWrapWidth = 0;
        // In the column, the trailing child goes first and both keep their
        // ideal widths at the trailing edge (a footer whose buttons stay
        // above its message line).
        bool narrowTrailingFirst = false;
    };

    VTFitLayout(QWidget* leading, QWidget* trailing, const Metrics& metrics, QWidget* parent = nullptr);
    ~VTFitLayout() override;

    void setTrailing(QWidget* trailing);
    // Puts `trailing` in place of the one held in `current`, which is deleted
    // later unless it is the same: the new one moves into the layout's widget
    // and is shown.
    void replaceTrailing(QPointer<QWidget>& current, QWidget* trailing);
    QWidget* leading() const { return m_leading; }
    QWidget* trailing() const { return m_trailing; }

    // The smallest distance between the two children in the row.
    int wideGap() const;
    // The arrangement chosen for a width (the contents width, margins excluded).
    Arrangement arrangementFor(int width) const;
    Arrangement currentArrangement() const { return m_current; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    struct Placement
    {
        QRect leading;
        QRect trailing;
        int height = 0;
        Arrangement arrangement = Arrangement::wide;
    };
    Placement place(int width) const;
    bool hasTrailing() const;
    QSize idealSize(const QWidget* widget) const;
    int heightAt(const QWidget* widget, int width) const;

    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
    QList<QLayoutItem*> m_items;
    Metrics m_metrics;
    Arrangement m_current = Arrangement::wide;
};
