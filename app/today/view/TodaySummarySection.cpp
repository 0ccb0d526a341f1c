/*
 * Builds the day's summary from finished texts: a heading, the figure with its sentence, and a
 * goal text with a progress bar when a goal is given. All content is set in the constructors, so
 * new values need a new section. Only the arrangement changes later: SummaryLine compares its
 * width with its children's ideal widths at each resize and switches between a row and a stack.
 */
#include "app/today/view/TodaySummarySection.h"

#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"

#include <QBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// The figure and the sentence side by side, 16 apart on one bottom line,
// when both fit the width at their ideal sizes; otherwise stacked and
// leading-aligned, 6 apart.
class SummaryLine final : public QWidget
{
public:
    SummaryLine(QWidget* figure, QWidget* sentence)
        : m_figure(figure)
        , m_sentence(sentence)
        , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->addWidget(figure);
        m_layout->addWidget(sentence, 1);
        // Gives the layout a complete arrangement before the first resize event supplies a real
        // width.
        arrange(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrange(fits(event->size().width()));
    }

private:
    static constexpr int sideSpacing = 16;
    static constexpr int stackSpacing = 6;

    // Counts the side-by-side gap even while stacked, so both arrangements are judged by the same
    // threshold. A figure of 120 and a sentence of 300 need 120 + 16 + 300 = 436: they share a row
    // at 436 and stack at 435.
    bool fits(int width) const
    {
        return m_figure->sizeHint().width() + sideSpacing + m_sentence->sizeHint().width() <= width;
    }

    void arrange(bool sideBySide)
    {
        const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The layout already starts as LeftToRight, so without m_arranged the first call would
        // return here and leave spacing and alignment unset. Later the check keeps resizes that
        // change nothing from invalidating the layout.
        if (m_arranged && m_layout->direction() == direction)
            return;
        m_arranged = true;
        m_layout->setDirection(direction);
        m_layout->setSpacing(sideBySide ? sideSpacing : stackSpacing);
        const Qt::Alignment alignment = sideBySide ? Qt::AlignBottom : Qt::AlignLeft;
        m_layout->setAlignment(m_figure, alignment);
        m_layout->setAlignment(m_sentence, alignment);
        // Stretch acts along the layout's direction: in a row it gives the sentence the spare
        // width, but in a stack it would give it spare height.
        m_layout->setStretchFactor(m_sentence, sideBySide ? 1 : 0);
    }

    QWidget* m_figure;
    QWidget* m_sentence;
    QBoxLayout* m_layout;
    bool m_arranged = false;
};

} // namespace

// progress is a share of the track's width, so callers pass 0 to 1. The colour depends on reached
// alone, not on progress.
DailyGoalProgressBar::DailyGoalProgressBar(double progress, bool reached, QWidget* parent)
    : QWidget(parent)
    , m_progress(progress)
    , m_reached(reached)
{
    setObjectName(QStringLiteral("today.goalBar"));
    setFixedHeight(3);
    setMaximumWidth(320);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Daily study goal"));
    vtFollowAppearance(this);
}

void DailyGoalProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    vtPaintShape(p, track, track.height() / 2, VTPalette::mutedFill.resolved(), Qt::transparent, 0);
    const VTColor tint = m_reached ? VTPalette::green : VTPalette::amber;
    // At 0 only the track is drawn. Otherwise the fill is a share of it: 0.25 on a track 320 wide
    // fills 80. Half the height as radius, 1.5 of 3, rounds the ends fully.
    if (m_progress > 0.0) {
        QRectF filled = track;
        filled.setWidth(track.width() * m_progress);
        vtPaintShape(p, filled, track.height() / 2, tint.resolved(), Qt::transparent, 0);
    }
}

TodaySummarySection::TodaySummarySection(const QString& figureText, const QString& sentenceText,
    const std::optional<TodaySummary::DailyGoalCard>& goal, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("today.summary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* eyebrow = new VTTextBlock;
    eyebrow->setObjectName(QStringLiteral("today.summary.eyebrow"));
    VTTextLine eyebrowLine
        = VTTextLine::of(QStringLiteral("TODAY"), VTFont::eyebrow(), VTPalette::secondaryText);
    eyebrowLine.style.tracking = 0.6;
    eyebrow->setLines({eyebrowLine});
    column->addWidget(eyebrow);

    m_figure = new VTTextBlock;
    m_figure->setObjectName(QStringLiteral("today.summary.figure"));
    VTTextLine figureLine = VTTextLine::of(figureText, VTFont::metricHero());
    figureLine.style.maxLines = 1;
    m_figure->setLines({figureLine});
    // Read aloud, the figure alone would not say what it measures.
    m_figure->setAccessibleName(QStringLiteral("Study time today, ") + figureText);
    m_sentence = new VTTextBlock;
    m_sentence->setObjectName(QStringLiteral("today.summary.sentence"));
    m_sentence->setLines({VTTextLine::of(sentenceText, VTFont::body(), VTPalette::secondaryText)});
    // The sentence takes the rest of the row, starting right after the figure.
    m_sentence->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new SummaryLine(m_figure, m_sentence);
    line->setObjectName(QStringLiteral("today.summary.line"));
    column->addWidget(line);

    // Without a goal m_goalText and m_goalBar stay null, so users of goalText() and goalBar() must
    // check for that.
    if (goal) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("today.goal"));
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 2, 0, 0);
        cardLayout->setSpacing(5);
        m_goalText = new VTTextBlock;
        m_goalText->setObjectName(QStringLiteral("today.goal.text"));
        m_goalText->setLines({VTTextLine::of(goal->text(), VTFont::footnote(), VTPalette::secondaryText)});
        // The check mark in green beside the grey text, so a symbol of its own.
        if (goal->reached)
            m_goalText->setLeadingSymbol(
                VTTextBlock::LeadingSymbol {.name = QStringLiteral("checkmark.circle.fill"),
                    .size = 11,
                    .color = VTPalette::green,
                    .spacing = 6});
        cardLayout->addWidget(m_goalText);
        // Takes the same reached flag as the check mark, so the mark and the green bar appear
        // together.
        m_goalBar = new DailyGoalProgressBar(goal->progress, goal->reached);
        m_goalBar->setAccessibleDescription(goal->accessibilityValue());
        cardLayout->addWidget(m_goalBar);
        column->addWidget(card);
    }
}
