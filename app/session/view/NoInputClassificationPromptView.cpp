/*
 * Asks about one stretch without input and passes at most one answer to the session manager. The
 * constructor builds one of two forms: a long stretch gets two buttons, a short one gets three
 * answers and a pair of time pickers. Buttons, Escape and Return all lead to leaveUnconfirmed,
 * label or endAtStart, which share m_answered so that a second answer only closes the sheet. Only
 * label reads the pickers, through chosenRange, at the moment of the click.
 */
#include "app/session/view/NoInputClassificationPromptView.h"

#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/engine/SessionManager.h"
#include "app/format/TimeStyle.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QVBoxLayout>

namespace {

QString shortTime(Date date)
{
    return timeStyle::shortTime(date, QLocale(), QTimeZone::systemTimeZone());
}

// Hours and minutes in the locale's style; with the day as well when the
// stretch crosses midnight, so that both days can be reached.
QString pickerFormat(const NoInputClassificationPrompt& prompt)
{
    const QString time = timeStyle::shortTimeFormat(QLocale());
    // The dates are compared in local time because the pickers show local time. A stretch from
    // 23:50 to 00:20 has two local dates and gets the weekday in front, while one from 13:00 to
    // 13:30 shows the time alone.
    const bool crossesMidnight = prompt.startDate.toQDateTime().toLocalTime().date()
        != prompt.endDate.toQDateTime().toLocalTime().date();
    return crossesMidnight ? QStringLiteral("ddd ") + time : time;
}

// The ring round a time picker, along its platform frame.
constexpr qreal pickerFocusRadius = 4;

QDateTimeEdit* makePicker(const NoInputClassificationPrompt& prompt, Date value, QWidget* parent)
{
    auto* edit = new QDateTimeEdit(parent);
    VTFocusRing::drawOver(edit, pickerFocusRadius);
    edit->setDisplayFormat(pickerFormat(prompt));
    // The range is set before the value, so the value is placed within the prompt's own limits and
    // not within the widget's default ones. Every later edit is held to the same limits by the
    // widget.
    edit->setDateTimeRange(
        prompt.startDate.toQDateTime().toLocalTime(), prompt.endDate.toQDateTime().toLocalTime());
    edit->setDateTime(value.toQDateTime().toLocalTime());
    edit->setFont(VTFont::system(13));
    return edit;
}

// A plain text button: the label alone, in the secondary text colour.
VTButton* textButton(const QString& text, QWidget* parent)
{
    auto* button = new VTButton(VTButton::Kind::link, text, parent);
    button->setTint(VTPalette::secondaryText);
    return button;
}

// The pickers and their labels follow the app's light or dark look.
void applyLook(QWidget* widget)
{
    // Starts from the widget's current palette so that roles not named here keep their colours.
    // The colours are resolved at the time of the call, so this has to run again after each change
    // of look.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, VTPalette::controlBackground.resolved());
    palette.setColor(QPalette::Window, VTPalette::cardBackground.resolved());
    palette.setColor(QPalette::Text, VTPalette::primaryText.resolved());
    palette.setColor(QPalette::WindowText, VTPalette::primaryText.resolved());
    palette.setColor(QPalette::ButtonText, VTPalette::primaryText.resolved());
    palette.setColor(QPalette::Button, VTPalette::controlBackground.resolved());
    widget->setPalette(palette);
}

} // namespace

// The prompt is copied, but the manager is held by reference and must outlive the dialog, since
// even closing the sheet may call it.
NoInputClassificationPromptView::NoInputClassificationPromptView(
    SessionManager& manager, const NoInputClassificationPrompt& prompt, QWidget* parent)
    : QDialog(parent)
    , m_manager(manager)
    , m_prompt(prompt)
{
    setObjectName(QStringLiteral("noInputPrompt"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    // No height of its own beyond its content's: a floor above what the
    // short question holds at the opening width left an empty band under the
    // folded time range.
    setMinimumWidth(460);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* explanation = new VTTextBlock(content);
    explanation->setObjectName(QStringLiteral("noInputExplanation"));
    explanation->setLines({VTTextLine::of(isLeftRunningVariant() ? leftRunningExplanation : shortExplanation,
        VTFont::system(13), VTPalette::secondaryText)});
    column->addWidget(explanation);

    auto* footer = new QWidget;
    // The footer spans the card so that the flexible space puts the
    // unchanging answer at the leading edge.
    QSizePolicy spanning(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spanning.setHorizontalStretch(255);
    footer->setSizePolicy(spanning);

    // This form creates no pickers, so m_from and m_to stay null and chosenRange gives the whole
    // stretch. Both forms set m_recommended, which the Return key relies on.
    if (isLeftRunningVariant()) {
        auto* buttons = new QHBoxLayout(footer);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto* keep = textButton(QStringLiteral("Keep Session"), footer);
        keep->setObjectName(QStringLiteral("keepSessionButton"));
        connect(keep, &QAbstractButton::clicked, this, &NoInputClassificationPromptView::leaveUnconfirmed);
        // The label shows the start as a short time, but endAtStart passes on the whole prompt, so
        // the displayed text plays no part in where the session ends.
        m_recommended = new VTButton(
            VTButton::Kind::primary, QStringLiteral("End at ") + shortTime(prompt.startDate), footer);
        m_recommended->setObjectName(QStringLiteral("endAtStartButton"));
        connect(m_recommended, &QAbstractButton::clicked, this, &NoInputClassificationPromptView::endAtStart);
        buttons->addWidget(keep);
        buttons->addStretch(1);
        buttons->addWidget(m_recommended);
    } else {
        auto* range = new QWidget;
        auto* form = new QFormLayout(range);
        form->setContentsMargins(0, 6, 0, 0);
        form->setVerticalSpacing(8);
        m_from = makePicker(prompt, prompt.startDate, range);
        m_from->setObjectName(QStringLiteral("fromEdit"));
        m_to = makePicker(prompt, prompt.endDate, range);
        m_to->setObjectName(QStringLiteral("toEdit"));
        // Connected only after makePicker has set the initial value, so that filling in a picker
        // does not count as a change by the user. Connected earlier, both flags could start true
        // and the exact ends would be lost to the cut to whole minutes.
        connect(m_from, &QDateTimeEdit::dateTimeChanged, this, [this] { m_fromChanged = true; });
        connect(m_to, &QDateTimeEdit::dateTimeChanged, this, [this] { m_toChanged = true; });
        for (auto [text, edit] : {std::pair {QStringLiteral("From"), m_from}, {QStringLiteral("To"), m_to}}) {
            auto* caption = new VTTextBlock(range);
            caption->setLines({VTTextLine::of(text, VTFont::system(13))});
            form->addRow(caption, edit);
        }
        applyLook(range);
        // The range widget is the context object, so the lambda cannot run with a dangling pointer
        // once that widget is gone.
        connect(&VTAppearance::instance(), &VTAppearance::changed, range, [range] { applyLook(range); });
        auto* disclosure
            = new VTDisclosure(QStringLiteral("Adjust the time range"), std::nullopt, false, range);
        disclosure->setObjectName(QStringLiteral("adjustRangeDisclosure"));
        // The disclosure's reported state is passed straight back to its own setter; nothing else
        // in this dialog stores whether the range is unfolded.
        connect(disclosure, &VTDisclosure::expandedChanged, disclosure, &VTDisclosure::setExpanded);
        column->addWidget(disclosure);

        // The answers stand in one row where they fit; in a narrow sheet the
        // two labels go above "Leave Unconfirmed", so nothing scrolls sideways.
        auto* leading = new QWidget(footer);
        auto* leadingRow = new QHBoxLayout(leading);
        leadingRow->setContentsMargins(0, 0, 0, 0);
        auto* trailing = new QWidget(footer);
        auto* trailingRow = new QHBoxLayout(trailing);
        trailingRow->setContentsMargins(0, 0, 0, 0);
        trailingRow->setSpacing(12);
        VTFitLayout::Metrics metrics;
        metrics.wideSpacing = 12;
        metrics.narrowSpacing = 12;
        metrics.narrowTrailingFirst = true;
        new VTFitLayout(leading, trailing, metrics, footer);
        // The three answers are created under the footer, but adding them to the rows below moves
        // them into the leading and trailing widgets, which are what the fitting layout arranges.
        auto* leave = textButton(QStringLiteral("Leave Unconfirmed"), footer);
        leave->setObjectName(QStringLiteral("leaveUnconfirmedButton"));
        leave->setAccessibleDescription(QStringLiteral("Leaves this period out of every study total"));
        connect(leave, &QAbstractButton::clicked, this, &NoInputClassificationPromptView::leaveUnconfirmed);
        auto* pause = new VTButton(VTButton::Kind::secondary, QStringLiteral("Break"), footer);
        pause->setObjectName(QStringLiteral("breakButton"));
        pause->setSystemImage(QStringLiteral("cup.and.saucer"));
        connect(
            pause, &QAbstractButton::clicked, this, [this] { label(ConfirmedStudyState::confirmedBreak); });
        m_recommended
            = new VTButton(VTButton::Kind::primary, QStringLiteral("Studying away from computer"), footer);
        m_recommended->setObjectName(QStringLiteral("studyingAwayButton"));
        m_recommended->setSystemImage(QStringLiteral("book.closed"));
        connect(m_recommended, &QAbstractButton::clicked, this,
            [this] { label(ConfirmedStudyState::passiveStudy); });
        leadingRow->addWidget(leave);
        leadingRow->addStretch(1);
        trailingRow->addWidget(pause);
        trailingRow->addWidget(m_recommended);
    }
    column->addStretch(1);

    auto* modal = new VTModal(title, prompt.message(), content, footer, this);
    modal->setObjectName(QStringLiteral("noInputModal"));
    vtSetSheetContent(this, modal);
    // Wide enough at opening for the answers in one row; narrower, they wrap.
    // As tall as its content at that width (the sheet grows to it).
    resize(openingWidth, minimumSizeHint().height());
}

void NoInputClassificationPromptView::present()
{
    vtOpenUnasked(this);
}

// Take a prompt from 14:05:20 to 14:12:50. Changing only From to 14:07 gives 14:07:00 to 14:12:50,
// because the untouched end keeps its seconds. If both pickers are changed to 14:08, no time is
// left between them and the whole stretch is returned.
std::pair<Date, Date> NoInputClassificationPromptView::chosenRange() const
{
    const std::pair<Date, Date> whole {m_prompt.startDate, m_prompt.endDate};
    if (!m_from || !m_to)
        return whole;
    const auto read = [this](const QDateTimeEdit* edit, bool changed, Date untouched) {
        if (!changed)
            return untouched;
        QDateTime value = edit->dateTime();
        // The picker shows no seconds but still carries those of its initial value: 14:05:20 moved
        // to 14:07 reads as 14:07:20. Rebuilding the time from hour and minute makes it 14:07:00,
        // the time the user sees.
        value.setTime(QTime(value.time().hour(), value.time().minute()));
        const Date cut = Date::fromQDateTime(value);
        // The cut can fall before the stretch even though the picker's value did not. With a start
        // of 14:05:20, a From changed away and back to 14:05 is cut to 14:05:00 and then raised to
        // 14:05:20.
        if (cut.secondsSince(m_prompt.startDate) < 0)
            return m_prompt.startDate;
        if (cut.secondsSince(m_prompt.endDate) > 0)
            return m_prompt.endDate;
        return cut;
    };
    const Date start = read(m_from, m_fromChanged, m_prompt.startDate);
    const Date end = read(m_to, m_toChanged, m_prompt.endDate);
    // This also catches a From later than To, since the pickers do not limit each other.
    if (!(end.secondsSince(start) > 0))
        return whole;
    return {start, end};
}

void NoInputClassificationPromptView::reject()
{
    // QDialog calls reject for Escape and when a visible dialog is closed, so going through
    // leaveUnconfirmed makes those count as an answer too, and the pending question is withdrawn.
    leaveUnconfirmed();
}

void NoInputClassificationPromptView::keyPressEvent(QKeyEvent* event)
{
    // Handled before QDialog, which would look for a default button of its own. The click goes
    // through the button's signal, so the same code serves "End at" and "Studying away from
    // computer"; a disabled button would ignore it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_recommended) {
        m_recommended->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void NoInputClassificationPromptView::leaveUnconfirmed()
{
    // The flag is set before the manager is called, so a click or close that arrives during that
    // call finds the question already answered. The other two answers keep the same order.
    if (!m_answered) {
        m_answered = true;
        // No label: only the pending question goes away.
        m_manager.classifyNoInputPrompt(m_prompt, std::nullopt);
    }
    // The base version is named explicitly: the overridden reject calls this method, and a plain
    // call would recurse without end.
    QDialog::reject();
}

void NoInputClassificationPromptView::label(ConfirmedStudyState state)
{
    if (!m_answered) {
        m_answered = true;
        // The range is computed before accept, while the pickers still hold what the user chose.
        const auto [start, end] = chosenRange();
        m_manager.classifyNoInputPrompt(m_prompt, state, start, end);
    }
    accept();
}

void NoInputClassificationPromptView::endAtStart()
{
    if (!m_answered) {
        m_answered = true;
        m_manager.endSessionAtPromptStart(m_prompt);
    }
    // Ending the session finishes with accept, as labelling does; leaving the stretch unconfirmed
    // finishes with reject, so the dialog's result tells the two outcomes apart.
    accept();
}
