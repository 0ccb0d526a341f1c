/*
 * Shows a found, unfinished session as seven labelled values above three buttons. Layout and
 * content are kept apart: the constructor builds one empty text block per label, and refresh()
 * asks for the summary again, turns it and the session into strings through
 * RecoveryPanelRows::make and writes them into those blocks by position. The labels and
 * refresh()'s value list must therefore keep one order. A button only runs the action handed in,
 * and resizeEvent chooses between the two footer arrangements that arrangeButtons builds.
 */
#include "app/shell/RecoveryPanel.h"

#include "app/design/containers/SectionCard.h"
#include "app/design/containers/VTModal.h"
#include "app/design/controls/VTButton.h"
#include "app/design/tokens/VTFont.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"
#include "app/shell/ShellText.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QGridLayout>
#include <QLocale>
#include <QResizeEvent>
#include <cmath>

RecoveryPanelRows RecoveryPanelRows::make(
    const StudySession& session, const std::optional<ActiveSessionRecoverySummary>& summary)
{
    // With a summary its figures win over the session's own; without one the session stands in, so
    // a missing summary leaves no row out.
    RecoveryPanelRows rows;
    rows.subject = session.subject();
    rows.goal = session.goal();
    // Only a summary that says paused gives Paused; any other state, and a missing summary, reads
    // Recording.
    rows.stateBeforeInterruption = summary && summary->originalState == ActiveSessionCheckpointState::paused
        ? QStringLiteral("Paused")
        : QStringLiteral("Recording");
    rows.started = dateText(summary ? summary->startTime : session.startDate());
    // Without a summary the end date counts as the last activity, and the start date where the
    // session has no end.
    rows.lastConfirmedActivity = dateText(
        summary ? summary->lastConfirmedActivityAt : session.endDate().value_or(session.startDate()));
    rows.confirmedDuration
        = VTFormat::compactDuration(summary ? summary->confirmedDuration : session.timerDuration());
    rows.uncertainInterval = VTFormat::compactDuration(summary ? summary->uncertainDuration : 0.0);
    return rows;
}

QString RecoveryPanelRows::dateText(Date date)
{
    // The date and the time follow the locale, but the word between them is English in every
    // locale.
    const QDateTime local = date.toQDateTime().toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QLocale::LongFormat) + QStringLiteral(" at ")
        + timeStyle::shortTime(local.time(), locale);
}

RecoveryPanel::RecoveryPanel(std::shared_ptr<StudySession> session,
    std::function<std::optional<ActiveSessionRecoverySummary>()> summary, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_summary(std::move(summary))
{
    setObjectName(QStringLiteral("recoveryPanel"));

    // The summary grid: a label column as wide as its widest label, 24
    // points before the values, 10 between the rows.
    auto* grid = new QWidget;
    auto* gridLayout = new QVBoxLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(10);
    const QStringList labels {QStringLiteral("Subject"), QStringLiteral("Goal"),
        QStringLiteral("State before interruption"), QStringLiteral("Started"),
        QStringLiteral("Last confirmed activity"), QStringLiteral("Confirmed duration"),
        QStringLiteral("Uncertain interval")};
    qreal labelWidth = 0;
    for (const QString& label : labels)
        labelWidth = std::max(labelWidth, VTText::idealWidth(label, VTText::Style {VTFont::body()}));
    for (int i = 0; i < labels.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(24);
        auto* label = shellText(labels.at(i), VTFont::body(), VTPalette::secondaryText);
        // Each row is a layout of its own, so only this shared width lines the values up. It is
        // rounded up with one pixel to spare: a widest label of 151.2 gives 153.
        label->setFixedWidth(int(std::ceil(labelWidth)) + 1);
        row->addWidget(label, 0, Qt::AlignTop);
        auto* value = new VTTextBlock;
        value->setObjectName(QStringLiteral("recovery.value.%1").arg(i));
        m_values.push_back(value);
        row->addWidget(value, 1);
        gridLayout->addLayout(row);
    }

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(16);
    bodyLayout->addWidget(grid);
    auto* note = new VTTextBlock;
    VTTextLine noteLine = VTTextLine::of(
        QStringLiteral("The uncertain interval is never added to study time or activity totals."),
        VTFont::system(13), VTPalette::secondaryText);
    noteLine.systemImage = QStringLiteral("lock.shield");
    note->setLines({noteLine});
    bodyLayout->addWidget(note);
    auto* card = new SectionCard(
        std::nullopt, std::nullopt, QString(), SectionCard::Style::secondary, nullptr, body);

    m_footer = new QWidget;
    // The footer spans the card, so that Discard stands alone at the leading
    // edge of the row.
    m_footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_continue = new VTButton(VTButton::Kind::primary, QStringLiteral("Continue From Now"));
    m_continue->setObjectName(QStringLiteral("recovery.continue"));
    m_review = new VTButton(VTButton::Kind::secondary, QStringLiteral("Review Session"));
    m_review->setObjectName(QStringLiteral("recovery.review"));
    m_discard = new VTButton(VTButton::Kind::destructive, QStringLiteral("Discard"));
    m_discard->setObjectName(QStringLiteral("recovery.discard"));
    connect(m_continue, &QAbstractButton::clicked, this, [a = actions.continueFromNow] {
        if (a)
            a();
    });
    connect(m_review, &QAbstractButton::clicked, this, [a = actions.review] {
        if (a)
            a();
    });
    connect(m_discard, &QAbstractButton::clicked, this, [a = actions.discard] {
        if (a)
            a();
    });
    // Has to come after the buttons exist; the row is a first guess that resizeEvent corrects.
    arrangeButtons(true);

    m_modal = new VTModal(QStringLiteral("Vantorelle found an unfinished session."),
        QStringLiteral(
            "Confirmed activity is preserved. Time after the last confirmed boundary is excluded."),
        card, m_footer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_modal);
    setMinimumWidth(minimumWidth);
    // Comes last because it writes into the blocks made above. It also reads the session, which
    // must not be null.
    refresh();
}

void RecoveryPanel::refresh()
{
    m_rows = RecoveryPanelRows::make(*m_session, m_summary ? m_summary() : std::nullopt);
    const QStringList values {m_rows.subject, m_rows.goal, m_rows.stateBeforeInterruption, m_rows.started,
        m_rows.lastConfirmedActivity, m_rows.confirmedDuration, m_rows.uncertainInterval};
    // The subject (0) is set in medium weight, the goal (1) is held to two lines, and the two
    // durations (5 and 6) take a 13-point font. The blocks are indexed unchecked, so a value added
    // here needs a label in the constructor.
    for (int i = 0; i < values.size(); ++i) {
        VTTextLine line = VTTextLine::of(values.at(i), VTFont::body());
        if (i == 0)
            line.style.font = VTFont::bodyMedium();
        if (i == 1)
            line.style.maxLines = 2;
        if (i >= 5)
            line.style.font = VTFont::system(13, VTFont::Weight::regular, VTFont::Design::standard, true);
        m_values[i]->setLines({line});
    }
}

void RecoveryPanel::arrangeButtons(bool row)
{
    m_buttonRow = row;
    // A widget takes one layout at a time, so the old one goes first; on the first call there is
    // none and the delete does nothing. The buttons outlive their layout and are only placed anew.
    delete m_footerLayout;
    if (row) {
        auto* layout = new QHBoxLayout(m_footer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(m_discard);
        layout->addStretch(1);
        layout->addWidget(m_review);
        layout->addWidget(m_continue);
        m_footerLayout = layout;
    } else {
        auto* layout = new QVBoxLayout(m_footer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // Stacked, the order is reversed: Continue comes first and Discard last.
        layout->addWidget(m_continue, 0, Qt::AlignRight);
        layout->addWidget(m_review, 0, Qt::AlignRight);
        layout->addWidget(m_discard, 0, Qt::AlignRight);
        m_footerLayout = layout;
    }
}

// The width comes from the event and the buttons' size hints, not from the footer, so the choice
// does not depend on the arrangement now in place. With hints of 80, 130 and 170 the row needs 380
// + 36 = 416 pixels: 416 available gives the row, 415 the column.
void RecoveryPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first arrangement that fits: the row, else the column.
    const int needed = m_discard->sizeHint().width() + m_review->sizeHint().width()
        + m_continue->sizeHint().width() + 2 * 12 + 12;
    // The footer lies inside the card's padding, and the modal's margin
    // where the card does not fill a window of its own.
    const int margin = m_modal->fillsWindow() ? 0 : VTModal::margin;
    const int available = event->size().width() - 2 * (margin + VTModal::cardPadding);
    const bool fits = available >= needed;
    // Rebuilt only when the answer changes, not at each step of a window being dragged wider.
    if (fits != m_buttonRow)
        arrangeButtons(fits);
}
