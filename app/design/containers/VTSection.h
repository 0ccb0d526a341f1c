#pragma once

#include "app/design/containers/VTTitledContainer.h"

enum class VTElevation { flat, raised, inset };

// The surface a container draws behind its content.
struct VTSurface
{
    int padding = 0;
    qreal radius = 0;
    VTColor fill;
    VTColor border;
    qreal borderWidth = 0;

    friend bool operator==(const VTSurface&, const VTSurface&) = default;
};

// Paints a surface's fill and border over `rect`; the border follows the
// surface's own radius unless given one of its own.
void vtPaintSurface(QPainter& painter, const QRectF& rect, const VTSurface& surface,
    std::optional<qreal> borderRadius = std::nullopt);

// A titled container at one of three elevations: an optional heading row
// (title, subtitle and a trailing accessory) above the content.
class VTSection : public VTTitledContainer
{
    Q_OBJECT

public:
    VTSection(const std::optional<QString>& title, const std::optional<QString>& subtitle,
        VTElevation elevation, QWidget* accessory, QWidget* content, QWidget* parent = nullptr);

    void setElevation(VTElevation elevation);

    std::optional<QString> title() const { return m_title; }
    std::optional<QString> subtitle() const { return m_subtitle; }
    VTElevation elevation() const { return m_elevation; }

    // Padding, fill and border of each elevation.
    static VTSurface surface(VTElevation elevation);
    // The heading row exists when a title or a subtitle is given.
    static bool hasHeading(const std::optional<QString>& title, const std::optional<QString>& subtitle);
    // A subtitle is shown only when present and not empty.
    static bool showsSubtitle(const std::optional<QString>& subtitle);

    bool isHeadingShown() const { return isHeadingRowShown(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh() override;

    VTElevation m_elevation;
};
