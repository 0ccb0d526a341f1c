#pragma once

#include <QProxyStyle>

// Draws check boxes in the app's colours, so that they read in both looks
// (the platform style takes the box's outline from the window colour, which
// vanishes on a dark one): a rounded box with a clear border, filled in the
// accent colour with a white check mark when on, and the ring of keyboard
// focus around it.
class VTCheckBoxStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // One shared instance for the life of the application.
    static VTCheckBoxStyle* shared();

    // The box with the ring's room round it.
    static constexpr int indicatorSide = 18;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;

private:
    template<typename Style> friend Style* vtSharedStyle();

    VTCheckBoxStyle();
};
