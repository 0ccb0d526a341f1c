/*
 * Declares a card that puts an optional heading row with an accessory and one content widget on a
 * painted surface. Texts and style are kept as values, from which the card can be rebuilt after a
 * change.
 */
#pragma once

#include "app/design/VTSection.h"

#include <QPointer>
#include <optional>

class QVBoxLayout;
class VTFitLayout;
class VTTextBlock;

// A titled card that groups related content, in three styles.
class SectionCard : public VTWidget
{
    Q_OBJECT

public:
    enum class Style { primary, secondary, borderless };

    SectionCard(const std::optional<QString>& title, const std::optional<QString>& subtitle,
        const QString& systemImage, Style style, QWidget* accessory, QWidget* content,
        QWidget* parent = nullptr);

    void setTitle(const std::optional<QString>& title);
    void setSubtitle(const std::optional<QString>& subtitle);
    void setSystemImage(const QString& systemImage);
    void setStyle(Style style);
    void setAccessory(QWidget* accessory);
    void setContent(QWidget* content);
    // Null when no content was given or the widget has been deleted since.
    QWidget* content() const { return m_content; }
    bool isHeaderShown() const;

    // Padding, background radius, fill; the border always follows a
    // radius-16 outline and shows only for `primary`.
    static VTSurface surface(Style style);
    static constexpr qreal borderRadius = 16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::optional<QString> m_title;
    std::optional<QString> m_subtitle;
    QString m_systemImage;
    Style m_style;
    // Becomes null when the widget is deleted elsewhere, so a later replacement does not meet a
    // dangling pointer.
    QPointer<QWidget> m_accessory;
    QPointer<QWidget> m_content;
    // Made once in the constructor and owned through Qt's parents, so these need no null checks.
    QVBoxLayout* m_layout;
    VTWidget* m_header;
    VTTextBlock* m_heading;
    VTFitLayout* m_headerLayout;
};
