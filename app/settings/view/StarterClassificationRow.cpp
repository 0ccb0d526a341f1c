/*
 * Shows a name over a shortened detail, with a chip at the side for the classification. The enum
 * value passes through three static mappings that give the chip its label, symbol and colour, and
 * the label is used again in the accessible name. The detail label keeps its full text apart from
 * what it displays, and shortens it afresh on each resize.
 */
#include "app/settings/view/StarterClassificationRow.h"

#include "app/accounting/ReplaySegmentPresentationBuilder.h"
#include "app/design/controls/VTStateChip.h"
#include "app/design/controls/VTTextBlock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The detail on one line, its middle elided to the width it gets; the user
// can select and copy it.
class ElidedDetail : public QLabel
{
public:
    explicit ElidedDetail(const QString& text, QWidget* parent)
        : QLabel(parent)
        , m_full(text)
    {
        setFont(VTFont::footnote());
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Markup characters in a detail are shown as typed instead of being interpreted.
        setTextFormat(Qt::PlainText);
        // Ignoring the width hint lets the layout make the label narrower than its text. Otherwise
        // a long detail would claim its full width and there would be nothing to elide.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, VTPalette::tertiaryText.resolved());
        setPalette(p);
        setToolTip(text);
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Starts from the stored full text, not from the text on display, so characters dropped at
        // a narrow width return when the row widens.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

} // namespace

StarterClassificationRow::StarterClassificationRow(
    const QString& name, const QString& detail, ActivityClassification classification, QWidget* parent)
    : VTWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* nameText = new VTTextBlock(this);
    VTTextLine nameLine = VTTextLine::of(name, VTFont::body());
    nameLine.style.maxLines = 1;
    nameText->setLines({nameLine});
    texts->addWidget(nameText);
    texts->addWidget(new ElidedDetail(detail, this));
    // The text column takes the stretch, and so sets the width the detail is elided to.
    layout->addLayout(texts, 1);
    layout->addSpacing(10);
    layout->addWidget(new VTStateChip(title(classification), systemImage(classification),
                          color(classification), std::nullopt, this),
        0, Qt::AlignVCenter);
    setAccessibleName(vtJoinedLabel({name, title(classification)}));
}

QString StarterClassificationRow::title(ActivityClassification classification)
{
    return ReplaySegmentPresentationBuilder::classificationLabel(classification);
}

QString StarterClassificationRow::systemImage(ActivityClassification classification)
{
    // Without a default branch, the compiler can warn when an enumerator is added and not handled.
    // A value outside the enum falls through to the return below.
    switch (classification) {
    case ActivityClassification::focused:
        return QStringLiteral("checkmark.circle.fill");
    case ActivityClassification::distracting:
        return QStringLiteral("exclamationmark.circle.fill");
    case ActivityClassification::neutral:
        return QStringLiteral("circle.lefthalf.filled");
    case ActivityClassification::unclassified:
        return QStringLiteral("questionmark.circle.fill");
    case ActivityClassification::ignored:
        return QStringLiteral("eye.slash.fill");
    }
    return {};
}

VTColor StarterClassificationRow::color(ActivityClassification classification)
{
    // Follows the same pattern as systemImage(), but the fallback is grey, the colour that ignored
    // also has.
    switch (classification) {
    case ActivityClassification::focused:
        return VTPalette::green;
    case ActivityClassification::distracting:
        return VTPalette::red;
    case ActivityClassification::neutral:
        return VTPalette::blue;
    case ActivityClassification::unclassified:
        return VTPalette::purple;
    case ActivityClassification::ignored:
        return VTPalette::grey;
    }
    return VTPalette::grey;
}
