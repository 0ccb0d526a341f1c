#pragma once

#include "app/design/controls/VTWidget.h"

#include <QIcon>
#include <QPixmap>

// The app's own logo ("VantorelleLogo", a drawing of the design kit) in a
// square `size` wide, for the sidebar, the empty states, the menu-bar panel
// and the setup assistant. One accessibility element, "Vantorelle app icon".
class VantorelleAppIcon : public VTWidget
{
    Q_OBJECT

public:
    explicit VantorelleAppIcon(int size, QWidget* parent = nullptr);

    int logoSize() const { return m_size; }

    // The logo rendered at `side` device-independent pixels and the given
    // pixel ratio, sharp at every size; null only if the drawing is missing.
    static QPixmap logo(int side, qreal devicePixelRatio);
    // The logo as an icon at every size (the app's window icon).
    static QIcon logoIcon();
    // Where the drawing lies among the app's resources.
    static QString logoResource();
    // Draws the logo fitted into `box`, aspect kept, centred.
    static void paintLogo(QPainter& painter, const QRectF& box);

    QSize sizeHint() const override { return {m_size, m_size}; }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Graphic; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
};
