#pragma once

#include "app/design/containers/VTSection.h"

// A titled card that groups related content, in three styles.
class SectionCard : public VTTitledContainer
{
    Q_OBJECT

public:
    enum class Style { primary, secondary, borderless };

    SectionCard(const std::optional<QString>& title, const std::optional<QString>& subtitle,
        const QString& systemImage, Style style, QWidget* accessory, QWidget* content,
        QWidget* parent = nullptr);

    void setSystemImage(const QString& systemImage);
    void setStyle(Style style);
    bool isHeaderShown() const { return isHeadingRowShown(); }

    // Padding, background radius, fill; the border always follows a
    // radius-16 outline and shows only for `primary`.
    static VTSurface surface(Style style);
    static constexpr qreal borderRadius = 16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh() override;

    QString m_systemImage;
    Style m_style;
};
