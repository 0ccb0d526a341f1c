#pragma once

#include <QList>

class QWidget;

// Makes Tab and Shift+Tab inside `root` follow the order in which its
// controls are laid out: each layout's items in turn (a grid row by row),
// and children placed without a layout from top to bottom. Qt's own order
// is the order widgets were made in, so a part built again later (a list
// refreshed, rows made as they scroll into view) would come last. The order
// is taken anew when `root` is shown and at each Tab.
void vtTabFollowsLayout(QWidget* root);

// The controls Tab stops on inside `root`, in the order vtTabFollowsLayout
// gives them, disabled and hidden ones too.
QList<QWidget*> vtTabStopsInLayoutOrder(QWidget* root);
