#pragma once

#include <QMenu>

class QStyleOptionMenuItem;

// A menu that draws its destructive items (a deletion, a removal) in red, as
// the desktop's own menus mark an item that destroys something.
class VTMenu : public QMenu
{
    Q_OBJECT

public:
    explicit VTMenu(QWidget* parent = nullptr);

    // Marks `action` as destructive: a VTMenu draws its text in red.
    static void markDestructive(QAction* action);
    static bool isDestructive(const QAction* action);

    // The look of `action`'s item as this menu draws it.
    QStyleOptionMenuItem itemOption(const QAction* action) const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void changeEvent(QEvent* event) override;
};
