/*
 * Lets the student relabel one past stretch without input by picking one of three rows. Each row
 * is a button that paints its own mark and places a text block beside it; its selection is fixed
 * at construction. A click runs apply, which sends the session, the period and the chosen state to
 * the session manager and closes the sheet. Done closes it without calling the manager.
 */
#include "app/session/view/NoInputPeriodEditor.h"

#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A row's texts start at 18 + 10 = 28 pixels, to the right of the mark and its gap. The size
// hints, heightForWidth and resizeEvent all count on that offset, so a change to the painted
// mark's place has to agree with them.
constexpr int markSize = 15;
constexpr int markWidth = 18;
constexpr int rowSpacing = 10;

} // namespace

// ---- one choice ----------------------------------------------------------------

NoInputPeriodChoiceRow::NoInputPeriodChoiceRow(const QString& title, const QString& systemImage,
    const QString& description, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_texts(new VTTextBlock(this))
{
    // paintEvent does not draw this text; the visible title is the heading line in m_texts.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setAccessibleDescription(description);
    // Set once, which is enough because m_selected does not change after construction. A row that
    // could be reselected would have to update this value and repaint.
    setProperty("accessibleValue", selectionText());
    VTTextLine heading = VTTextLine::of(title, VTFont::system(13, VTFont::Weight::medium));
    heading.systemImage = systemImage;
    m_texts->setLines({heading, VTTextLine::of(description, VTFont::system(12), VTPalette::secondaryText)});
    // The text block covers most of the row, so it lets mouse events through; otherwise clicks on
    // the words would go to the block and not to the button.
    m_texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString NoInputPeriodChoiceRow::selectionText() const
{
    return m_selected ? QStringLiteral("Selected") : QStringLiteral("Not selected");
}

QString NoInputPeriodChoiceRow::markSymbol() const
{
    return m_selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

QSize NoInputPeriodChoiceRow::sizeHint() const
{
    const QSize texts = m_texts->sizeHint();
    // The mark's 18 pixels are the least height, so that short texts cannot cut it off.
    return QSize(markWidth + rowSpacing + texts.width(), std::max(texts.height(), markWidth));
}

// The minimum width is 18 + 10 + 80 = 108, but the height is measured at the preferred width where
// that is larger. With a preferred width of 400 it is the height of texts 372 wide; at 108 the
// texts wrap to more lines, and heightForWidth reports the greater height.
QSize NoInputPeriodChoiceRow::minimumSizeHint() const
{
    // As low as it gets; the height at a width comes from heightForWidth.
    return QSize(markWidth + rowSpacing + 80,
        heightForWidth(std::max(markWidth + rowSpacing + 80, sizeHint().width())));
}

int NoInputPeriodChoiceRow::heightForWidth(int width) const
{
    // A width of 20 would leave 20 - 28 = -8 for the texts, so the measurement uses at least 1.
    return std::max(m_texts->heightForWidth(std::max(1, width - markWidth - rowSpacing)), markWidth);
}

void NoInputPeriodChoiceRow::resizeEvent(QResizeEvent*)
{
    const int textWidth = std::max(1, width() - markWidth - rowSpacing);
    // The row has no layout, so the text block is placed by hand. It gets the width that
    // heightForWidth measures with, so the wrapping matches the height the row asked for.
    m_texts->setGeometry(markWidth + rowSpacing, 0, textWidth, m_texts->heightForWidth(textWidth));
}

void NoInputPeriodChoiceRow::focusInEvent(QFocusEvent* event)
{
    // Worked out afresh each time focus arrives, so a click after earlier tabbing clears it.
    // Losing focus needs no handler, because paintEvent also tests hasFocus.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void NoInputPeriodChoiceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VTColor colour = m_selected ? VTPalette::accent : VTPalette::secondaryText;
    VTSymbol::paint(painter, QRectF(0, 0, markWidth, markWidth), markSymbol(), colour.resolved(), markSize);
    if (hasFocus() && m_keyboardFocus) {
        QPen pen(VTPalette::accent.withOpacity(0.6f).resolved());
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The outline is inset by 0.75, half of its 1.5 width, so the whole stroke stays inside
        // the widget and is not clipped at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

// ---- the sheet -------------------------------------------------------------------

QString NoInputPeriodEditor::rangeText(const NoInputPeriod& period)
{
    // The length comes from the exact dates and not from the displayed minutes. A stretch from
    // 14:05:50 to 14:12:10 lasts 380 seconds, although the two times of day look seven minutes
    // apart.
    return timeStyle::shortTime(period.startDate, QLocale(), QTimeZone::systemTimeZone())
        + QStringLiteral(" \u2013 ")
        + timeStyle::shortTime(period.endDate, QLocale(), QTimeZone::systemTimeZone())
        + QStringLiteral(" \u00B7 ")
        + VTFormat::compactDuration(period.endDate.secondsSince(period.startDate));
}

// The sheet shares ownership of the session, so the session stays alive until an answer is
// applied. The period is a copy, while the manager is only referenced and must outlive the sheet.
NoInputPeriodEditor::NoInputPeriodEditor(SessionManager& manager, std::shared_ptr<StudySession> session,
    const NoInputPeriod& period, QWidget* parent)
    : QDialog(parent)
    , m_manager(manager)
    , m_session(std::move(session))
    , m_period(period)
{
    setObjectName(QStringLiteral("noInputPeriodEditor"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setMinimumSize(460, 340);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* text = new VTTextBlock(content);
    text->setObjectName(QStringLiteral("periodEditorExplanation"));
    text->setLines({VTTextLine::of(explanation, VTFont::system(13), VTPalette::secondaryText)});
    column->addWidget(text);

    const auto current = period.confirmedState;
    const auto makeRow = [this, content, current](std::optional<ConfirmedStudyState> state,
                             const QString& rowTitle, const QString& symbol, const QString& description,
                             const QString& name) {
        // Both sides are optionals, and two empty ones compare equal, so a period without a
        // confirmed state marks the "Leave Unconfirmed" row.
        auto* row = new NoInputPeriodChoiceRow(rowTitle, symbol, description, current == state, content);
        row->setObjectName(name);
        // The state is captured by value because makeRow's parameter is gone by the time the row
        // is clicked.
        connect(row, &QAbstractButton::clicked, this, [this, state] { apply(state); });
        return row;
    };
    m_studying = makeRow(ConfirmedStudyState::passiveStudy, QStringLiteral("Studying away from computer"),
        QStringLiteral("book.closed"),
        QStringLiteral("Studying away from your computer while the session continues."),
        QStringLiteral("choice.passiveStudy"));
    m_break = makeRow(ConfirmedStudyState::confirmedBreak, QStringLiteral("Break"),
        QStringLiteral("cup.and.saucer"), QStringLiteral("Time you intentionally were not studying."),
        QStringLiteral("choice.confirmedBreak"));
    m_unconfirmed
        = makeRow(std::nullopt, QStringLiteral("Leave Unconfirmed"), QStringLiteral("questionmark.circle"),
            QStringLiteral("Vantorelle detected no computer activity but does not know what you were doing."),
            QStringLiteral("choice.unconfirmed"));
    column->addWidget(m_studying);
    column->addWidget(m_break);
    column->addWidget(m_unconfirmed);
    column->addStretch(1);

    auto* footer = new QWidget;
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    m_done = new VTButton(VTButton::Kind::primary, QStringLiteral("Done"), footer);
    m_done->setObjectName(QStringLiteral("periodEditorDone"));
    // Done shares QDialog's reject with Escape. A choice ends in accept, so the dialog's result
    // shows whether an answer was applied.
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_done);

    auto* modal = new VTModal(title, rangeText(period), content, footer, this);
    modal->setObjectName(QStringLiteral("periodEditorModal"));
    vtSetSheetContent(this, modal);
}

NoInputPeriodChoiceRow* NoInputPeriodEditor::choice(std::optional<ConfirmedStudyState> state) const
{
    // The empty state is handled first because the line below dereferences it. Any state other
    // than passiveStudy gives the break row, so a further state would need its own case here.
    if (!state)
        return m_unconfirmed;
    return *state == ConfirmedStudyState::passiveStudy ? m_studying : m_break;
}

// The state is not compared with the current one, so clicking the row already selected also calls
// the manager.
void NoInputPeriodEditor::apply(std::optional<ConfirmedStudyState> state)
{
    // A refusal leaves its sentence in the session manager's error text,
    // which the main window shows; the sheet closes either way.
    m_manager.relabelNoInputPeriod(m_session, m_period, state);
    accept();
}
