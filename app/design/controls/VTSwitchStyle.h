#pragma once

#include <QProxyStyle>

// Draws check boxes as small switches, for the toggles inside settings
// sections: a capsule track in the accent colour when on, with a round knob.
class VTSwitchStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // One shared instance for the life of the application.
    static VTSwitchStyle* shared();

    static constexpr int trackWidth = 26;
    static constexpr int trackHeight = 15;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;

private:
    VTSwitchStyle();
};
