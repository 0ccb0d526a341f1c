#include "app/design/controls/FocusScoreUnavailableNote.h"

#include "app/design/controls/VTTextBlock.h"

FocusScoreUnavailableNote::FocusScoreUnavailableNote(
    double scoredSeconds, bool hasFocusScore, QWidget* parent)
    : VTWidget(parent)
    , m_texts(new VTTextBlock(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_texts->setSpacing(3);
    VTTextBlock::LeadingSymbol symbol;
    symbol.name = QStringLiteral("info.circle");
    symbol.size = VTFont::textStyleSize(VTFont::TextStyle::callout);
    symbol.color = VTPalette::secondaryText;
    symbol.spacing = 10;
    m_texts->setLeadingSymbol(symbol);
    setSession(scoredSeconds, hasFocusScore);
}

std::optional<QString> FocusScoreUnavailableNote::message(double scoredSeconds, bool hasFocusScore)
{
    if (!hasFocusScore)
        return QStringLiteral("Record Focused or Distracted activity to calculate a focus score.");
    if (!(scoredSeconds >= 60.0))
        return QStringLiteral(
            "Record at least one minute of Focused or Distracted activity to show a focus score.");
    return std::nullopt;
}

QString FocusScoreUnavailableNote::accessibilityLabel(const QString& message)
{
    return QStringLiteral("Focus score, not enough data. ") + message;
}

void FocusScoreUnavailableNote::setSession(double scoredSeconds, bool hasFocusScore)
{
    m_message = message(scoredSeconds, hasFocusScore);
    QList<VTTextLine> lines;
    if (m_message) {
        const auto callout = VTFont::TextStyle::callout;
        lines << VTTextLine::of(heading(), VTFont::textStyle(callout, VTFont::Weight::semibold))
              << VTTextLine::of(*m_message, VTFont::textStyle(callout), VTPalette::secondaryText);
    }
    m_texts->setLines(lines);
    setAccessibleName(m_message ? accessibilityLabel(*m_message) : QString());
    // A note made before it is placed shows with the page that takes it:
    // shown on its own it would open for a moment as a window of its own,
    // which the window manager may give the keyboard.
    if (parentWidget() || !m_message)
        setVisible(m_message.has_value());
    updateGeometry();
}

QSize FocusScoreUnavailableNote::sizeHint() const
{
    return m_message ? m_texts->sizeHint() : QSize(0, 0);
}

QSize FocusScoreUnavailableNote::minimumSizeHint() const
{
    // As low as it gets; the height at a width comes from heightForWidth.
    return m_message ? QSize(80, heightForWidth(std::max(80, sizeHint().width()))) : QSize(0, 0);
}

int FocusScoreUnavailableNote::heightForWidth(int width) const
{
    return m_message ? m_texts->heightForWidth(width) : 0;
}

void FocusScoreUnavailableNote::resizeEvent(QResizeEvent* event)
{
    VTWidget::resizeEvent(event);
    m_texts->setGeometry(rect());
}
