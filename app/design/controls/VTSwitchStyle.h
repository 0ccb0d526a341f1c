#pragma once

#include <QProxyStyle>

// Draws check boxes as small switches, for the toggles inside settings
// sections: a capsule track in the accent colour when on, with a round knob,
// and around it the ring of keyboard focus, outside the switch with a gap
// of the background between them (the track is in the accent colour itself
// when on), on the room the switch's parent leaves round it.
class VTSwitchStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // One shared instance for the life of the application.
    static VTSwitchStyle* shared();

    static constexpr int trackWidth = 26;
    static constexpr int trackHeight = 15;
    // Room above and below the track, little enough for a settings row to
    // keep its height (the focus ring lies outside the switch).
    static constexpr int focusMarginX = 0;
    static constexpr int focusMarginY = 1;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;

private:
    template<typename Style> friend Style* vtSharedStyle();

    VTSwitchStyle();
};
