#include "app/settings/view/SettingsKeyCap.h"

#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

SettingsKeyCap::SettingsKeyCap(const QString& keys, QWidget* parent)
    : VTWidget(parent)
    , m_keys(keys)
{
    setObjectName(QStringLiteral("settings.keyCap"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(desktopFont());
    // Fonts added to or removed from the desktop may change the face the
    // fixed-width name stands for.
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, &SettingsKeyCap::takeDesktopFont);
}

void SettingsKeyCap::setKeys(const QString& keys)
{
    if (m_keys == keys)
        return;
    m_keys = keys;
    updateGeometry();
    update();
}

QFont SettingsKeyCap::desktopFont()
{
    return VTFont::system(12, VTFont::Weight::medium, VTFont::Design::monospaced);
}

QSize SettingsKeyCap::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_keys))) + 2 * horizontalPadding,
        static_cast<int>(std::ceil(metrics.height())) + 2 * verticalPadding};
}

bool SettingsKeyCap::event(QEvent* event)
{
    // The desktop's fonts may have changed (its settings answered late, the
    // student chose another face): the cap takes the fixed-width face anew.
    // The layouts above hear of the new size, so the rows grow or shrink
    // with the cap.
    const bool handled = VTWidget::event(event);
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationFontChange)
        takeDesktopFont();
    return handled;
}

void SettingsKeyCap::takeDesktopFont()
{
    setFont(desktopFont());
    // The same font may measure otherwise than before (the face its name
    // stands for changed): measured again either way.
    updateGeometry();
    update();
}

void SettingsKeyCap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    vtPaintShape(painter, QRectF(rect()), cornerRadius, VTPalette::mutedFill.resolved(),
        VTPalette::hairline.resolved(), 1);
    painter.setPen(VTPalette::primaryText.resolved());
    painter.drawText(rect(), Qt::AlignCenter, m_keys);
}
