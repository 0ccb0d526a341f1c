#pragma once

#include <QWidget>

class QHBoxLayout;
class QToolButton;
class VTMenuButton;

// One shortcut row of the setup form: chips in a row when they fit the width
// the form gives the row, else one pull-down menu. Each row decides alone.
class SessionSetupShortcutRow : public QWidget
{
    Q_OBJECT

public:
    explicit SessionSetupShortcutRow(const QString& objectName, QWidget* parent = nullptr);

    // The chips' row, emptied and filled by the form.
    QWidget* chips() const { return m_chips; }
    QHBoxLayout* chipLayout() const { return m_chipLayout; }
    // The narrow arrangement: a menu button as the app's other menu buttons
    // are drawn (symbol, label and chevron with room between them, in the
    // app's type and colours, with its focus ring).
    QToolButton* menuButton() const;
    // The menu button's label: `symbol` in the secondary text colour, drawn
    // again when the look changes, before `text`.
    void setMenuLabel(const QString& symbol, const QString& text);
    // Removes every chip.
    void clearChips();

    bool showsChips() const { return m_showsChips; }
    // Picks the arrangement for the current width.
    void arrange();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyAppearance();

    QWidget* m_chips;
    QHBoxLayout* m_chipLayout;
    VTMenuButton* m_menuButton;
    QString m_menuSymbol;
    bool m_showsChips = true;
};
