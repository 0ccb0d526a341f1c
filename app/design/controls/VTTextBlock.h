#pragma once

#include "app/design/controls/VTText.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTFont.h"

#include <array>
#include <optional>

// One text of a block: its style, colour and an optional symbol drawn before
// it (a label), all on the first line's baseline.
struct VTTextLine
{
    QString text;
    VTText::Style style;
    VTColor color = VTPalette::primaryText;
    QString systemImage;
    // Space between the symbol and the text.
    int symbolSpacing = 5;
    // Read to assistive technologies as part of the block's name.
    bool spoken = true;

    friend bool operator==(const VTTextLine&, const VTTextLine&) = default;

    // A line of `text` in `font` and `color`, all else as by default.
    static VTTextLine of(const QString& text, const QFont& font, VTColor color = VTPalette::primaryText);
};

// A column of texts drawn by one widget: the title-and-subtitle blocks of
// headers, cards and rows. The block is one accessibility element whose name
// joins its texts with ", ". An optional symbol column sits before all texts,
// on the first baseline.
class VTTextBlock : public VTWidget
{
    Q_OBJECT

public:
    explicit VTTextBlock(QWidget* parent = nullptr);

    // Lines equal to the shown ones change nothing.
    void setLines(const QList<VTTextLine>& lines);
    // For lines the caller knows take exactly the room of the shown ones (a
    // clock's digits of equal width): repaints without asking the layouts
    // above to place everything again.
    void setLinesOfTheSameSize(const QList<VTTextLine>& lines);
    const QList<VTTextLine>& lines() const { return m_lines; }
    void setSpacing(qreal spacing);
    void setAlignment(Qt::Alignment alignment);

    struct LeadingSymbol
    {
        QString name;
        int size = 12;
        VTFont::Weight weight = VTFont::Weight::regular;
        VTColor color = VTPalette::secondaryText;
        // The symbol is centred in a column this wide (0: its own width).
        int frameWidth = 0;
        int spacing = 10;
        // Centre the symbol on the first line instead of sitting on its baseline.
        bool centredOnFirstLine = true;
    };
    void setLeadingSymbol(const std::optional<LeadingSymbol>& symbol);

    // Whether a text that may take more than one line is cut short (with an
    // ellipsis) at `width` (the block's own when negative). A one-line text
    // (a name) is shortened by design.
    bool isWrappingTextCut(int width = -1) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int firstBaseline() const override;

    QAccessible::Role vtAccessibleRole() const override { return m_role; }
    bool vtIsSingleElement() const override { return true; }
    void setAccessibleRole(QAccessible::Role role) { m_role = role; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Laid
    {
        QList<VTText::Layout> texts;
        qreal height = 0;
    };
    Laid layoutFor(int width) const;
    // What changed between the shown lines laid out as `before` and the
    // current ones laid out as `after`, when only characters changed in
    // place; nothing when the lines moved or changed their look.
    std::optional<QRegion> changedRegion(
        const QList<VTTextLine>& shown, const Laid& before, const Laid& after) const;
    int symbolColumnWidth() const;
    int lineSymbolWidth(const VTTextLine& line) const;
    void refresh();
    void updateSpokenName();

    QList<VTTextLine> m_lines;
    qreal m_spacing = 3;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    std::optional<LeadingSymbol> m_symbol;
    QAccessible::Role m_role = QAccessible::StaticText;
    // The layouts of the last few widths asked for and the ideal size, until
    // the lines change: layouts ask for the minimum, the ideal and the given
    // width in turn, and painting needs the layout of the width it has.
    static constexpr int cachedWidths = 4;
    mutable std::array<std::optional<std::pair<int, Laid>>, cachedWidths> m_layoutCache;
    mutable int m_nextCacheSlot = 0;
    mutable std::optional<QSize> m_sizeHintCache;
    const Laid& cachedLayout(int width) const;
};
