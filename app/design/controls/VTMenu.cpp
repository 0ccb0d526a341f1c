#include "app/design/controls/VTMenu.h"

#include "app/design/tokens/VTPalette.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

namespace {
constexpr const char* destructiveProperty = "vtDestructive";

// The application's palette with every colour its own: set on a widget, none
// falls back to the palette the desktop's theme keeps for the widget's kind.
QPalette applicationColours()
{
    QPalette colours = QApplication::palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            colours.setBrush(g, r, colours.brush(g, r));
        }
    }
    return colours;
}

} // namespace

VTMenu::VTMenu(QWidget* parent)
    : QMenu(parent)
{
    // In the app's look, whatever palette the desktop's theme keeps for
    // menus: a change of theme hands new menus the theme's own, light in the
    // dark look.
    setPalette(applicationColours());
    // Each time it opens, in the look the app has then.
    connect(this, &QMenu::aboutToShow, this, [this] { setPalette(applicationColours()); });
}

void VTMenu::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        setPalette(applicationColours());
    QMenu::changeEvent(event);
}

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
    // Its symbol in the red of its text (under the pointer, in the
    // highlight's text colour as the text is); a disabled item keeps the
    // dimmed symbol of every disabled item.
    if (option->icon.isNull() || !action->isEnabled())
        return;
    const int extent = style()->pixelMetric(QStyle::PM_SmallIconSize, option, this);
    const QPixmap shape = option->icon.pixmap(QSize(extent, extent), devicePixelRatioF());
    const auto tinted = [&shape](const QColor& colour) {
        QPixmap pixmap = shape;
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        return pixmap;
    };
    QIcon icon;
    icon.addPixmap(tinted(red), QIcon::Normal);
    icon.addPixmap(tinted(option->palette.color(QPalette::Active, QPalette::HighlightedText)), QIcon::Active);
    icon.addPixmap(
        tinted(option->palette.color(QPalette::Active, QPalette::HighlightedText)), QIcon::Selected);
    option->icon = icon;
}
