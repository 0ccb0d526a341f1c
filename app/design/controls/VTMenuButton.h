#pragma once

#include <QToolButton>

// A borderless button that opens its menu when pressed: its symbol, its
// label and a small downward chevron in a row, with room between them. (The
// platform style draws a menu button's arrow in its lower corner, under the
// end of the label, and the symbol close against it.) The label keeps the
// tool button's "&&" for a literal "&"; the panel under the pointer is the
// style's.
class VTMenuButton : public QToolButton
{
public:
    explicit VTMenuButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Room for the focus ring, drawn along the edge, to clear the symbol and
    // the chevron.
    static constexpr int horizontalPadding = 10;
    static constexpr int symbolGap = 6;
    static constexpr int chevronGap = 5;
    static constexpr int chevronWidth = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool showsSymbol() const;
    int labelWidth() const;
};
