#pragma once

#include <QWidget>

class QHBoxLayout;
class QToolButton;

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
    QToolButton* menuButton() const { return m_menuButton; }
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
    QWidget* m_chips;
    QHBoxLayout* m_chipLayout;
    QToolButton* m_menuButton;
    bool m_showsChips = true;
};
