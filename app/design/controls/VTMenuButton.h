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
    QSize minimumSizeHint() const override;

    // A label that may be longer than the room the button gets (a name the
    // student chose): the button may then be narrower than its label, which
    // it draws shortened with "…"; whoever sets such a label gives the button
    // a tooltip that shows it whole. A layout may then give it any width
    // from its minimum to its whole label. Off by default: the button is
    // never narrower than its label.
    void setElidesLabel(bool elides);
    bool elidesLabel() const { return m_elidesLabel; }
    // The label as drawn at the button's width: whole, or shortened with "…".
    QString shownLabel() const;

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
    // The width of everything but the label.
    int surroundWidth() const;

    bool m_elidesLabel = false;
};
