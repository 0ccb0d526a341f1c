#include "app/design/controls/VTMenu.h"

#include "app/design/tokens/VTPalette.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace {
constexpr const char* destructiveProperty = "vtDestructive";
} // namespace

VTMenu::VTMenu(QWidget* parent)
    : QMenu(parent)
{ }

void VTMenu::markDestructive(QAction* action)
{
    if (action)
        action->setProperty(destructiveProperty, true);
}

bool VTMenu::isDestructive(const QAction* action)
{
    return action && action->property(destructiveProperty).toBool();
}

QStyleOptionMenuItem VTMenu::itemOption(const QAction* action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option;
}

void VTMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // A disabled item keeps the dimmed text of every disabled item; under
    // the pointer the highlight's own text colour keeps it readable.
    if (!isDestructive(action))
        return;
    const QColor red = VTPalette::red.resolved();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            option->palette.setColor(group, role, red);
    }
}
