#pragma once

#include "app/receipts/ReceiptContent.h"
#include "app/receipts/ReceiptKind.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <vector>

// What a drawn receipt consists of, before any font is measured: a top-down
// list of texts, rows, rules and one flexible space, each with the gap above
// it, its texts, styles, colour roles and line limits. A pure function of the
// content, the theme, the locale and the zone; the view library measures it in
// points and paints it.

// The four colours of a receipt by role; the theme picks the values.
enum class ReceiptColorRole { background, ink, mutedInk, hairline };

enum class ReceiptFontWeight { regular, medium, semibold, bold, heavy };

// A dotted line of middle dots, one 1-pt line, or two 1-pt lines 2 pt apart.
// ("double" is a keyword here.)
enum class ReceiptRuleWeight { dotted, solid, doubled };

enum class ReceiptTextStyle {
    brand,
    kind,
    title,
    goal,
    rowLabel,
    rowValue,
    totalLabel,
    totalValue,
    note,
    subjectsHeading,
    recordedLocally,
    privacyLine,
    receiptNumber,
};

// A text style of the monospaced design; sizes and tracking in points.
struct ReceiptTextStyleSpec
{
    double size = 10.0;
    ReceiptFontWeight weight = ReceiptFontWeight::regular;
    double tracking = 0.0; // extra space after every letter
    bool tabularDigits = false;
    int lineLimit = 0; // 0: as many lines as the text needs
    ReceiptColorRole color = ReceiptColorRole::ink;

    friend bool operator==(const ReceiptTextStyleSpec&, const ReceiptTextStyleSpec&) = default;
};

ReceiptTextStyleSpec receiptTextStyle(ReceiptTextStyle style);

enum class ReceiptTextAlignment { leading, center };

struct ReceiptCanvasText
{
    QString text;
    ReceiptTextStyle style = ReceiptTextStyle::rowLabel;
    ReceiptColorRole color = ReceiptColorRole::ink;
    ReceiptTextAlignment alignment = ReceiptTextAlignment::leading;

    friend bool operator==(const ReceiptCanvasText&, const ReceiptCanvasText&) = default;
};

struct ReceiptCanvasItem
{
    enum class Kind {
        text, // one text across the column, wrapped to its line limit
        row, // label left, value right, on one first baseline
        rule,
        flexibleSpace, // takes what the minimum height leaves free
    };

    Kind kind = Kind::text;
    QString id; // "title", "row.DATE", "rule.total.top"…: for tests and hit lookup
    double spacingAbove = 0.0; // points between this item and the one above
    ReceiptCanvasText text; // the text, or a row's label
    ReceiptCanvasText value; // a row's value
    ReceiptRuleWeight rule = ReceiptRuleWeight::solid;
    double minimumHeight = 0.0; // flexible space only
    QString accessibilityLabel; // rows: "<label>, <value>"; the total row its own

    friend bool operator==(const ReceiptCanvasItem&, const ReceiptCanvasItem&) = default;
};

struct ReceiptCanvasLayout
{
    // Points; one point is one logical pixel.
    static constexpr double canvasWidth = 330.0;
    static constexpr double columnWidth = 262.0;
    static constexpr double horizontalPadding = 34.0;
    static constexpr double topPadding = 32.0;
    static constexpr double bottomPadding = 26.0;
    static constexpr double minimumHeight = 570.0;
    static constexpr double toothWidth = 12.0;
    static constexpr double toothHeight = 7.0;
    // A row's label and value sit on either side of a spacer of at least
    // 6 pt with the stack's 8 pt on both sides of it.
    static constexpr double rowSpacing = 8.0;
    static constexpr double rowSpacerMinimum = 6.0;
    static constexpr double rowGap = rowSpacing + rowSpacerMinimum + rowSpacing;
    static constexpr double dottedRuleHeight = 6.0;
    static constexpr int maximumSubjects = 8;

    ReceiptTheme theme = ReceiptTheme::light;
    std::vector<ReceiptCanvasItem> items;
    QString accessibilityLabel;

    // The derived numbers the texts were made from.
    double studyTotal = 0.0;
    double scoredTime = 0.0;
    std::optional<double> coverage;
    bool scored = false;

    // The first item with this id, or null.
    const ReceiptCanvasItem* item(const QString& id) const;

    friend bool operator==(const ReceiptCanvasLayout&, const ReceiptCanvasLayout&) = default;
};

namespace ReceiptCanvasView {

ReceiptCanvasLayout layout(
    const ReceiptContent& content, ReceiptTheme theme, const QLocale& locale, const QTimeZone& zone);
// In the app's locale and the system's zone.
ReceiptCanvasLayout layout(const ReceiptContent& content, ReceiptTheme theme);

} // namespace ReceiptCanvasView
