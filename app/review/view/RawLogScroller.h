#pragma once

#include <QPointer>
#include <QScrollArea>

class RawLogTable;

// Holds the raw log in the review's card. The table takes the card's width
// and the height of all its rows, so the page scrolls it like any other part.
// Only where the card is narrower than the table can be does it scroll
// sideways; then it is no taller than the page's visible part and scrolls
// its rows itself, so that its sideways bar lies at the bottom of what can
// be seen rather than under the last of its rows.
class RawLogScroller : public QScrollArea
{
    Q_OBJECT

public:
    explicit RawLogScroller(RawLogTable* table, QWidget* parent = nullptr);

    RawLogTable* table() const { return m_table; }
    // The height that fits the table's rows and, where needed, its bars.
    void fitHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<RawLogTable> m_table;
};
