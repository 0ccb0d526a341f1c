/*
 * Lays out a receipt as a list of items from top to bottom: header, title, date and counts,
 * activity, total, score, subjects and footer. The derived numbers go into the layout first, and
 * the total and score rows read them back from there. Builder appends one item per call, so the
 * order of calls is the order on paper, while Stack hands out the gap above each row and lets
 * optional rows drop out without leaving a hole.
 */
#include "app/receipts/ReceiptCanvasLayout.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/format/VTFormat.h"
#include "app/receipts/ReceiptCanvasTexts.h"

#include <QCoreApplication>

namespace {

// A receipt speaks of what it sums up: a session, a day or a week.
QString lowCoverageNote(ReceiptKind kind)
{
    switch (kind) {
    case ReceiptKind::session:
        break;
    case ReceiptKind::daily:
        return QStringLiteral("LOW COVERAGE \u00B7 SCORE COVERS A SMALL PART OF THIS DAY");
    case ReceiptKind::weekly:
        return QStringLiteral("LOW COVERAGE \u00B7 SCORE COVERS A SMALL PART OF THIS WEEK");
    }
    return QStringLiteral("LOW COVERAGE \u00B7 SCORE COVERS A SMALL PART OF THIS SESSION");
}

using Item = ReceiptCanvasItem;
using Role = ReceiptColorRole;
using Style = ReceiptTextStyle;
using Align = ReceiptTextAlignment;

// The fixed English texts that a translation may replace; without one they
// stand as written.
QString localised(const char* text)
{
    // The English text is itself the lookup key, so rewording a literal loses its translation
    // until the catalogue is changed too.
    return QCoreApplication::translate("ReceiptCanvas", text);
}

class Builder
{
public:
    explicit Builder(ReceiptCanvasLayout& layout)
        : m_layout(layout)
    { }

    void text(const QString& id, double above, const QString& text, Style style, Align align,
        std::optional<Role> color = std::nullopt)
    {
        Item item;
        item.kind = Item::Kind::text;
        item.id = id;
        item.spacingAbove = above;
        item.text = {text, style, color.value_or(receiptTextStyle(style).color), align};
        m_layout.items.push_back(std::move(item));
    }

    void rule(const QString& id, double above, ReceiptRuleWeight weight)
    {
        Item item;
        item.kind = Item::Kind::rule;
        item.id = id;
        item.spacingAbove = above;
        item.rule = weight;
        m_layout.items.push_back(std::move(item));
    }

    // Label and value share one colour, which replaces the colours of both styles; muted ink marks
    // rows that stand for a missing figure. The spoken text defaults to label and value, such as
    // "SESSIONS, 3".
    void row(const QString& id, double above, const QString& label, const QString& value,
        Role color = Role::ink, Style labelStyle = Style::rowLabel, Style valueStyle = Style::rowValue,
        std::optional<QString> accessibility = std::nullopt)
    {
        Item item;
        item.kind = Item::Kind::row;
        item.id = id;
        item.spacingAbove = above;
        item.text = {label, labelStyle, color, Align::leading};
        item.value = {value, valueStyle, color, Align::leading};
        item.accessibilityLabel = accessibility.value_or(label + QStringLiteral(", ") + value);
        m_layout.items.push_back(std::move(item));
    }

    // Leaves spacingAbove at 0, as the minimum height already sets the gap. The id is fixed, so
    // item() would find only the first of two such spaces.
    void flexibleSpace(double minimum)
    {
        Item item;
        item.kind = Item::Kind::flexibleSpace;
        item.id = QStringLiteral("space");
        item.minimumHeight = minimum;
        m_layout.items.push_back(std::move(item));
    }

private:
    ReceiptCanvasLayout& m_layout;
};

QString kindLine(ReceiptKind kind)
{
    switch (kind) {
    case ReceiptKind::daily:
        return QStringLiteral("DAILY RECEIPT");
    case ReceiptKind::weekly:
        return QStringLiteral("WEEKLY RECEIPT");
    case ReceiptKind::session:
        break;
    }
    return QStringLiteral("STUDY RECEIPT");
}

// Rows of a stack: the first sits `first` below what precedes the stack, the
// others the stack's spacing below each other.
class Stack
{
public:
    Stack(double first, double spacing)
        : m_next(first)
        , m_spacing(spacing)
    { }
    // Hands out the pending gap and resets it to the regular one: Stack(10, 3) gives 10, 3, 3. A
    // pad(3) before a later call makes that one gap 6, then 3 follows again. Call it only for a
    // row that is really added, or the first gap is lost.
    double next()
    {
        const double above = m_next;
        m_next = m_spacing;
        return above;
    }
    // Extra padding above the next element only.
    void pad(double extra) { m_next += extra; }

private:
    double m_next;
    double m_spacing;
};

} // namespace

// Each list follows the field order of ReceiptTextStyleSpec: size, weight, tracking, tabular
// digits, line limit, colour. Moving a field there would shift the values here.
ReceiptTextStyleSpec receiptTextStyle(ReceiptTextStyle style)
{
    using W = ReceiptFontWeight;
    switch (style) {
    case Style::brand:
        return {15, W::heavy, 3, false, 0, Role::ink};
    case Style::kind:
        return {9, W::semibold, 2, false, 0, Role::mutedInk};
    case Style::title:
        return {14, W::bold, 0.5, false, 3, Role::ink};
    case Style::goal:
        return {10, W::regular, 0, false, 3, Role::mutedInk};
    case Style::rowLabel:
        return {10, W::medium, 0.3, false, 2, Role::ink};
    // Tabular digits give all figures one width, so values line up from row to row; the total does
    // the same.
    case Style::rowValue:
        return {11, W::semibold, 0, true, 0, Role::ink};
    case Style::totalLabel:
        return {12, W::heavy, 1, false, 0, Role::ink};
    case Style::totalValue:
        return {22, W::heavy, 0, true, 0, Role::ink};
    case Style::note:
        return {8, W::semibold, 0.2, false, 0, Role::mutedInk};
    case Style::subjectsHeading:
        return {9, W::bold, 1.4, false, 0, Role::mutedInk};
    case Style::recordedLocally:
        return {8, W::semibold, 0.7, false, 0, Role::ink};
    case Style::privacyLine:
        return {7.5, W::regular, 0, false, 0, Role::mutedInk};
    case Style::receiptNumber:
        return {8, W::semibold, 1.1, false, 0, Role::mutedInk};
    }
    return {};
}

// The pointer leads into items, so adding to that vector or destroying the layout can leave it
// dangling.
const ReceiptCanvasItem* ReceiptCanvasLayout::item(const QString& id) const
{
    for (const auto& i : items) {
        if (i.id == id)
            return &i;
    }
    return nullptr;
}

namespace ReceiptCanvasView {

ReceiptCanvasLayout layout(
    const ReceiptContent& content, ReceiptTheme theme, const QLocale& locale, const QTimeZone& zone)
{
    const ReceiptMetrics& m = content.metrics;
    const bool summary = content.kind != ReceiptKind::session;

    ReceiptCanvasLayout out;
    out.theme = theme;
    out.studyTotal = studyTotal(m);
    out.scoredTime = scoredTime(m);
    out.coverage = coverage(m);
    out.scored = isScored(m);
    out.accessibilityLabel = accessibilityLabelText(content);

    Builder b(out);

    // Header.
    Stack header(0, 5);
    // Without the brand, next() is not called for it, so the kind line takes the opening gap of 0
    // instead of 5.
    if (content.options.includeBranding)
        b.text(QStringLiteral("brand"), header.next(), QStringLiteral("VANTORELLE"), Style::brand,
            Align::center);
    b.text(QStringLiteral("kind"), header.next(), kindLine(content.kind), Style::kind, Align::center);
    b.rule(QStringLiteral("rule.header"), 13, ReceiptRuleWeight::solid);

    // Title block.
    b.text(QStringLiteral("title"), 13, content.title.toUpper(), Style::title, Align::leading);
    // The option is tested again here, so a goal left in the content stays hidden when the option
    // is off.
    if (content.options.includeStudyGoal && content.goal && !content.goal->isEmpty())
        b.text(QStringLiteral("goal"), 4, *content.goal, Style::goal, Align::leading);
    b.rule(QStringLiteral("rule.title"), 12, ReceiptRuleWeight::dotted);

    // Meta rows.
    Stack meta(10, 3);
    b.row(QStringLiteral("row.DATE"), meta.next(), QStringLiteral("DATE"), dateText(content, locale, zone));
    if (content.options.includeExactTimes) {
        if (content.startTime)
            b.row(QStringLiteral("row.START"), meta.next(), QStringLiteral("START"),
                clockText(*content.startTime, zone));
        if (content.endTime)
            b.row(QStringLiteral("row.END"), meta.next(), QStringLiteral("END"),
                clockText(*content.endTime, zone));
    }
    if (!summary) {
        b.row(QStringLiteral("row.SESSION LENGTH"), meta.next(), QStringLiteral("SESSION LENGTH"),
            formatDuration(m.timerDuration));
    } else if (content.sessionCount > 0) {
        b.row(QStringLiteral("row.SESSIONS"), meta.next(), QStringLiteral("SESSIONS"),
            QString::number(content.sessionCount));
    }
    if (summary && content.activeStudyDays) {
        b.row(QStringLiteral("row.STUDY DAYS"), meta.next(), QStringLiteral("STUDY DAYS"),
            QString::number(*content.activeStudyDays));
    }
    b.rule(QStringLiteral("rule.meta"), 12, ReceiptRuleWeight::dotted);

    // Activity and time away from the computer.
    Stack activity(10, 3);
    const auto lines = activityLines(m);
    if (lines.empty()) {
        b.row(QStringLiteral("row.NO COMPUTER ACTIVITY"), activity.next(),
            QStringLiteral("NO COMPUTER ACTIVITY"), QStringLiteral("\u2014"), Role::mutedInk);
    }
    for (const auto& line : lines)
        b.row(QStringLiteral("line.") + line.id, activity.next(), line.label, formatDuration(line.duration));
    // A stack of its own sets these rows 8 below the activity; with no such rows the 8 is never
    // used, and only the rule's 14 remains.
    Stack away(8, 3);
    for (const auto& line : offComputerLines(m))
        b.row(QStringLiteral("line.") + line.id, away.next(), line.label, formatDuration(line.duration));

    // Total.
    b.rule(QStringLiteral("rule.total.top"), 14, ReceiptRuleWeight::doubled);
    // Reads the total stored in the layout, so drawn and spoken figures come from one number. The
    // spoken text is given outright, as the default would join the drawn label and value.
    b.row(QStringLiteral("total"), 7, localised("TOTAL STUDY"), formatDuration(out.studyTotal), Role::ink,
        Style::totalLabel, Style::totalValue,
        QStringLiteral("Total study ") + VTFormat::compactDuration(out.studyTotal));
    b.rule(QStringLiteral("rule.total.bottom"), 7, ReceiptRuleWeight::doubled);

    // Score.
    Stack score(14, 3);
    // The two branches exclude each other, so at most one item carries the id "note".
    if (!out.scored) {
        b.row(QStringLiteral("row.FOCUS SCORE"), score.next(), QStringLiteral("FOCUS SCORE"),
            QStringLiteral("NOT SCORED"), Role::mutedInk);
        // Puts the note 6 below its row: the regular 3 plus 3.
        score.pad(3);
        b.text(QStringLiteral("note"), score.next(),
            QStringLiteral("UNDER 1 MIN OF FOCUSED + DISTRACTED ACTIVITY"), Style::note, Align::leading);
    } else {
        b.row(QStringLiteral("row.FOCUS SCORE"), score.next(), QStringLiteral("FOCUS SCORE"),
            VTFormat::percentText(m.focusScore));
        b.row(QStringLiteral("row.SCORE COVERAGE"), score.next(), QStringLiteral("SCORE COVERAGE"),
            VTFormat::percentText(out.coverage));
        // Coverage exactly at the limit gets no note, nor does an absent one.
        if (out.coverage && *out.coverage < lowCoverageBelow) {
            score.pad(3);
            b.text(QStringLiteral("note"), score.next(), lowCoverageNote(content.kind), Style::note,
                Align::leading);
        }
    }

    // Subjects of a day or a week.
    if (summary && !content.subjects.empty() && content.options.includeSubjectSummary) {
        b.rule(QStringLiteral("rule.subjects"), 14, ReceiptRuleWeight::dotted);
        Stack subjects(10, 3);
        b.text(QStringLiteral("subjects"), subjects.next(), localised("SUBJECTS"), Style::subjectsHeading,
            Align::leading);
        // The first subject sits 5 below the heading, the others 3 apart.
        subjects.pad(2);
        // With 11 subjects the last three are left out; dailyReceipt puts the longest first, so
        // there the shortest go. The type is spelled out because the size and the int limit
        // differ, and std::min needs one type.
        const auto shown
            = std::min<std::size_t>(content.subjects.size(), ReceiptCanvasLayout::maximumSubjects);
        for (std::size_t i = 0; i < shown; ++i) {
            const auto& s = content.subjects[i];
            b.row(QStringLiteral("subject.%1").arg(i), subjects.next(), s.subject.toUpper(),
                formatDuration(s.duration));
        }
    }

    // Footer, pushed to the bottom of a short receipt.
    b.flexibleSpace(18);
    b.rule(QStringLiteral("rule.footer"), 0, ReceiptRuleWeight::dotted);
    Stack footer(11, 5);
    b.text(QStringLiteral("recorded"), footer.next(), localised("RECORDED LOCALLY ON THIS COMPUTER"),
        Style::recordedLocally, Align::center);
    b.text(QStringLiteral("privacy"), footer.next(),
        localised("NO PAGE CONTENTS \u00B7 NO ADDRESSES \u00B7 NO KEYSTROKES"), Style::privacyLine,
        Align::center);
    footer.pad(3);
    b.text(
        QStringLiteral("number"), footer.next(), receiptNumber(content), Style::receiptNumber, Align::center);
    return out;
}

ReceiptCanvasLayout layout(const ReceiptContent& content, ReceiptTheme theme)
{
    // QLocale() is the default locale set for the application, or the system's when none was set.
    return layout(content, theme, QLocale(), QTimeZone::systemTimeZone());
}

} // namespace ReceiptCanvasView
