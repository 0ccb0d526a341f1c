#include "app/settings/view/SettingsKeyCap.h"

#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

SettingsKeyCap::SettingsKeyCap(const QString& keys, QWidget* parent)
    : VTWidget(parent)
    , m_keys(keys)
{
    setObjectName(QStringLiteral("settings.keyCap"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsKeyCap::setKeys(const QString& keys)
{
    if (m_keys == keys)
        return;
    m_keys = keys;
    updateGeometry();
    update();
}

QFont SettingsKeyCap::font()
{
    return VTFont::system(12, VTFont::Weight::medium, VTFont::Design::monospaced);
}

QSize SettingsKeyCap::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_keys))) + 2 * horizontalPadding,
        static_cast<int>(std::ceil(metrics.height())) + 2 * verticalPadding};
}

void SettingsKeyCap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    vtPaintShape(painter, QRectF(rect()), cornerRadius, VTPalette::mutedFill.resolved(),
        VTPalette::hairline.resolved(), 1);
    painter.setFont(font());
    painter.setPen(VTPalette::primaryText.resolved());
    painter.drawText(rect(), Qt::AlignCenter, m_keys);
}
