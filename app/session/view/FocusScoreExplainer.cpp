/*
 * Turns one session breakdown into a column of small text lines and a matching accessible name.
 * The constructor shows what lines() returns, one widget for each string, with a selectable label
 * for the formula. The breakdown is read during construction and not kept, so other figures need a
 * new widget.
 */
#include "app/session/view/FocusScoreExplainer.h"

#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"

#include <QLabel>
#include <QVBoxLayout>

FocusScoreExplainer::FocusScoreExplainer(const SessionBreakdown& breakdown, QWidget* parent)
    : VTWidget(parent)
{
    setObjectName(QStringLiteral("focusScoreExplainer"));
    setAccessibleName(accessibilityLabel(breakdown));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    const QStringList texts = lines(breakdown);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Index 0 holds either the formula or unavailableLine, so the breakdown is asked again to
        // tell which one it is.
        if (i == 0 && breakdown.focusScoreFormula()) {
            // The formula can be selected and copied; always as plain text.
            auto* formula = new QLabel(texts[i], this);
            formula->setObjectName(QStringLiteral("explainer.formula"));
            formula->setTextFormat(Qt::PlainText);
            formula->setWordWrap(true);
            formula->setTextInteractionFlags(Qt::TextSelectableByMouse);
            formula->setFont(VTFont::system(12));
            const auto paint = [formula] {
                QPalette palette = formula->palette();
                palette.setColor(QPalette::WindowText, VTPalette::secondaryText.resolved());
                formula->setPalette(palette);
            };
            paint();
            // The palette stores a resolved colour, so it has to be set again when the look
            // changes. With the label as context, the connection ends when the label is destroyed.
            connect(&VTAppearance::instance(), &VTAppearance::changed, formula, paint);
            column->addWidget(formula);
            continue;
        }
        auto* line = new VTTextBlock(this);
        line->setObjectName(QStringLiteral("explainer.line%1").arg(i));
        line->setLines({VTTextLine::of(texts[i], VTFont::system(12), VTPalette::secondaryText)});
        column->addWidget(line);
    }
}

QStringList FocusScoreExplainer::lines(const SessionBreakdown& breakdown)
{
    QStringList out;
    const auto formula = breakdown.focusScoreFormula();
    out << formula.value_or(unavailableLine);
    if (breakdown.duration(SessionBreakdown::Kind::passiveStudy) > 0)
        out << passiveStudyLine;
    // A scored duration of 59 leaves the coverage line out even when there is a score; 60 lets it
    // in.
    if (breakdown.scoredDuration() >= 60 && breakdown.focusScore())
        out << breakdown.scoreCoverageExplanation();
    return out;
}

QString FocusScoreExplainer::accessibilityLabel(const SessionBreakdown& breakdown)
{
    const auto formula = breakdown.focusScoreFormula();
    // Without a formula the label ends here, so studying away is not mentioned even where lines()
    // shows it. With one, coverage is spoken without the threshold of 60 that lines() applies.
    if (!formula)
        return QStringLiteral("Focus score unavailable. Not enough Focused plus Distracted time.");
    QString label = QStringLiteral("Focus score. ") + *formula + QStringLiteral(". ")
        + breakdown.scoreCoverageExplanation();
    if (breakdown.duration(SessionBreakdown::Kind::passiveStudy) > 0)
        label += QStringLiteral(" Studying away from computer is outside the score.");
    return label;
}
