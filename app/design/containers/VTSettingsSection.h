#pragma once

#include "app/design/controls/VTWidget.h"

#include <optional>

class QVBoxLayout;
class VTSectionHeader;

// A titled group of settings rows on a card, with a divider between
// neighbouring rows. Toggles inside are drawn as small switches and every
// control takes the small size.
class VTSettingsSection : public VTWidget
{
    Q_OBJECT

public:
    VTSettingsSection(const std::optional<QString>& title, const std::optional<QString>& subtitle,
        const QList<QWidget*>& rows = {}, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    QList<QWidget*> rows() const { return m_rows; }
    int dividerCount() const;
    VTSectionHeader* header() const { return m_header; }
    QWidget* card() const { return m_card; }

    // A heading exists when a title or a subtitle is given; a missing title
    // then reads as the empty text.
    static bool hasHeading(const std::optional<QString>& title, const std::optional<QString>& subtitle);
    static constexpr int cardInset = 16;
    static constexpr qreal cornerRadius = 12;

    // Makes every toggle and control inside `widget` the section's kind.
    static void adoptControls(QWidget* widget);

private:
    std::optional<QString> m_title;
    std::optional<QString> m_subtitle;
    VTSectionHeader* m_header = nullptr;
    QWidget* m_card;
    QVBoxLayout* m_cardLayout;
    QList<QWidget*> m_rows;
};
