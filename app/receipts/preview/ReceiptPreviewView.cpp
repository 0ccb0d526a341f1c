/*
 * Lays out the receipt preview, with a header, the receipt image, an options column that opens and
 * closes, and an action bar, and keeps it in step with a shared ReceiptPreviewViewModel. Buttons,
 * shortcuts, toggles and style choices call the model; its signals then reach the update methods,
 * which read the model's state afresh instead of taking it from the signal. The constructor makes
 * the widgets before it connects those signals, since the update methods use them unchecked. While
 * the model is saving, the buttons that must wait are off and the keyboard focus may be parked on
 * the view until the save ends.
 */
#include "app/receipts/preview/ReceiptPreviewView.h"

#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/VTSection.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTChipButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTSwitchStyle.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/receipts/ReceiptTexts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// Stands in for an image whose height is not above zero.
constexpr double fallbackAspectRatio = 13.0 / 30.0;

// A line one pixel thick. Only its thickness is fixed, so the layout it sits in stretches it along
// the other direction.
class Divider final : public QWidget
{
public:
    explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
        vtFollowAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::divider.resolved());
    }
};

// The action bar's feedback and error lines: side by side where both read
// whole (the error in its two lines), else the feedback above the error, so
// that neither is cut short in a narrow window.
class MessageLines final : public QWidget
{
public:
    // Adding the blocks to the layout makes them children of this widget, so the plain pointers to
    // them hold for as long as it lives. The error alone has a stretch factor and so takes the
    // spare width.
    MessageLines(VTTextBlock* feedback, VTTextBlock* error)
        : m_feedback(feedback)
        , m_error(error)
        , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        setObjectName(QStringLiteral("receiptPreview.messages"));
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(spacing);
        m_layout->addWidget(feedback, 0, Qt::AlignVCenter | Qt::AlignLeft);
        m_layout->addWidget(error, 1, Qt::AlignVCenter | Qt::AlignLeft);
    }

    bool isStacked() const { return m_layout->direction() == QBoxLayout::TopToBottom; }

    // Chooses the arrangement for the width now: after a message changes
    // and when the width does.
    void arrange()
    {
        // isHidden reads each block's own flag. isVisible would be false for both until the window
        // is shown, and the arrangement made during construction would be wrong.
        const bool both = !m_feedback->isHidden() && !m_error->isHidden();
        // With a feedback 120 wide and an error that needs 200, the limit is 120 + 10 + 200 = 330:
        // at 329 the lines are stacked, at 330 they stay side by side. A single message is never
        // stacked.
        const bool stacked = both && width() < m_feedback->sizeHint().width() + spacing + errorNeed();
        const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (m_layout->direction() != direction)
            m_layout->setDirection(direction);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The widget has its new width by the time this event arrives, so arrange can measure
        // against width() directly.
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    static constexpr int spacing = 10;

    // The narrowest width in which the error reads whole in its lines.
    int errorNeed() const
    {
        // A binary search between 8 and the error's full hint width. It relies on text that fits
        // at one width also fitting at any greater one. From 8 and 200 the first try is 104: if
        // the text is cut there, low becomes 105, otherwise high becomes 104, until they meet. The
        // max keeps high from falling below low when the hint is very small; the loop is then
        // skipped and the answer is 8.
        int low = 8, high = std::max(low, m_error->sizeHint().width());
        while (low < high) {
            const int middle = (low + high) / 2;
            if (m_error->isWrappingTextCut(middle))
                low = middle + 1;
            else
                high = middle;
        }
        return high;
    }

    // Both are owned through the parent set by the layout, not by these pointers; the view keeps
    // pointers to the same two blocks and sets their text and visibility.
    VTTextBlock* m_feedback;
    VTTextBlock* m_error;
    QBoxLayout* m_layout;
};

// The rendered receipt, fitted into the area with its own aspect ratio and a
// soft shadow, on a muted backdrop.
class ReceiptImageView final : public QWidget
{
public:
    explicit ReceiptImageView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        vtFollowAppearance(this);
        setAccessibleName(QStringLiteral("Receipt preview"));
    }

    // An empty optional removes the receipt and leaves the backdrop alone, on which the view
    // places its empty state.
    void setImage(std::optional<QImage> image)
    {
        m_image = std::move(image);
        // The shadow has to go with the old image: the new one may be drawn at the same size, and
        // paintEvent would then take the cached shadow for a fitting one.
        m_shadow = QImage();
        update();
    }

    // Where the image is drawn: inside 24 above and below and 32 at the
    // sides, as large as fits with the image's aspect ratio, centred.
    QRectF imageRect() const
    {
        // Worked example: a widget of 464 by 648 leaves a box of 400 by 600. An image of 520 by
        // 1200 has the ratio 0.433, so the full width of 400 would need a height of 923. That is
        // too tall, so the height becomes 600 and the width 260, centred at x 102, y 24.
        const QRectF box = QRectF(rect()).adjusted(32, 24, -32, -24);
        // A widget too small for the margins gives an empty rectangle, which paintEvent takes as a
        // sign to draw no receipt.
        if (box.width() <= 0 || box.height() <= 0)
            return {};
        double ratio = fallbackAspectRatio;
        // The height is checked because it is the divisor; a null image has height 0 and so gets
        // the fallback ratio.
        if (m_image && m_image->height() > 0)
            ratio = double(m_image->width()) / double(m_image->height());
        double width = box.width();
        double height = width / ratio;
        if (height > box.height()) {
            height = box.height();
            width = height * ratio;
        }
        return QRectF(box.center().x() - width / 2, box.center().y() - height / 2, width, height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::mutedFill.withOpacity(0.6f).resolved());
        if (!m_image)
            return;
        const QRectF target = imageRect();
        if (target.isEmpty())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = target.size().toSize();
        // The shadow is kept between repaints and made again only after a new image or when the
        // drawn size changes in whole pixels.
        if (m_shadow.isNull() || m_shadowFor != size)
            makeShadow(size);
        // Black at 0.2 opacity, radius 24, 10 down: a small blurred copy of
        // the receipt's outline drawn large.
        const QRectF shadowRect = target.adjusted(-24, -24, 24, 24).translated(0, 10);
        // The shadow goes down before the receipt, so that the receipt covers it and it shows
        // around the edges.
        painter.drawImage(shadowRect, m_shadow);
        painter.drawImage(target, *m_image);
    }

private:
    // Needs m_image to hold an image, as it is dereferenced here; paintEvent returns earlier when
    // there is none.
    void makeShadow(QSize size)
    {
        m_shadowFor = size;
        // Must equal the 24 by which paintEvent widens the target on each side. If the two
        // differed, the shadow's outline would be scaled to another size than the receipt above
        // it.
        constexpr int reach = 24;
        constexpr int reduction = 8;
        // A receipt drawn at 260 by 600 gives an outline of 308 by 648, which is then reduced by 8
        // to 38 by 81. The clear margin leaves the blur room to fade out.
        QImage outline(size + QSize(2 * reach, 2 * reach), QImage::Format_ARGB32_Premultiplied);
        outline.fill(Qt::transparent);
        {
            // The inner block ends this painter before the finished outline is read for scaling.
            QPainter p(&outline);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(QPoint(reach, reach), size), *m_image);
            // SourceIn keeps the alpha already drawn and replaces the colour, so the receipt turns
            // into a black silhouette. Alpha 51 of 255 is the 0.2 opacity, and transparent parts
            // of the image cast no shadow.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(outline.rect(), QColor(0, 0, 0, 51));
        }
        // Scaling down and up again smoothly blurs the outline cheaply.
        m_shadow = outline.scaled(std::max(1, outline.width() / reduction),
            std::max(1, outline.height() / reduction), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    std::optional<QImage> m_image;
    QImage m_shadow;
    // The size, in whole pixels, that m_shadow was made for, without the margins of its reach.
    QSize m_shadowFor;
};

// One of the two style choices: a checkable button drawn as a segment.
class StyleChoice final : public QAbstractButton
{
public:
    // The button does not itself keep the two choices exclusive; the button group in makeInspector
    // does that.
    StyleChoice(const QString& title, QWidget* parent = nullptr)
        : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        VTFocusRing::track(this);
        setFont(VTFont::body());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        vtFollowAppearance(this);
    }

    // The text's width with 12 on either side. The fixed vertical policy holds the height at 32,
    // while the expanding horizontal one lets the choices share the row.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, 32}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the one-pixel border wholly inside the widget; drawn on the
        // very edge, its outer half would be clipped away.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        painter.fillPath(path, (isChecked() ? VTPalette::cardBackground : VTPalette::mutedFill).resolved());
        painter.setPen(QPen((isChecked() ? VTPalette::strongBorder : VTPalette::hairline).resolved(), 1));
        painter.drawPath(path);
        painter.setPen((isChecked() ? VTPalette::primaryText : VTPalette::secondaryText).resolved());
        // The weight is changed on a copy. Setting the widget's own font here would ask for
        // another repaint from within painting.
        QFont f = font();
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        painter.setFont(f);
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (VTFocusRing::isVisible(this))
            VTFocusRing::paint(painter, QRectF(rect()), 8);
    }
};

// The block is returned without a parent; the layout the caller adds it to gives it one.
VTTextBlock* textBlock(const QString& text, const QFont& font, VTColor color, int maxLines = 0)
{
    auto* block = new VTTextBlock;
    VTTextLine line = VTTextLine::of(text, font, color);
    line.style.maxLines = maxLines;
    block->setLines({line});
    return block;
}

// The last two strings are easily swapped: the accessible name is what assistive tools read out,
// the object name is the identifier used to find the button.
VTButton* actionButton(VTButton::Kind kind, const QString& title, const QString& symbol,
    const QString& accessibleName, const QString& objectName)
{
    auto* button = new VTButton(kind, title);
    button->setSystemImage(symbol);
    button->setAccessibleName(accessibleName);
    button->setObjectName(objectName);
    // Fixed in both directions, so in a narrow window the messages beside the buttons give way,
    // not the buttons.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Any theme other than dark is described as paper, which matches the way updateStyle chooses the
// button to check.
QString styleDescription(ReceiptTheme theme)
{
    return theme == ReceiptTheme::dark ? QStringLiteral("For dark screens and dark documents.")
                                       : QStringLiteral("Warm paper. Best for printing and sharing.");
}

} // namespace

QString ReceiptPreviewView::title(ReceiptKind kind)
{
    // There is no default case, so a compiler can warn when a new kind has no title. The empty
    // string after the switch is reached only by a value outside the named kinds.
    switch (kind) {
    case ReceiptKind::session:
        return QStringLiteral("Session Receipt");
    case ReceiptKind::daily:
        return QStringLiteral("Daily Receipt");
    case ReceiptKind::weekly:
        return QStringLiteral("Weekly Receipt");
    }
    return QString();
}

// Takes the whole shortfall out of the receipt area, so the header and action bar keep their
// heights. ScreenFit calls this first and then copies the view's resulting minimum to the dialog.
void ReceiptPreviewView::limitHeight(int height)
{
    // If the two minimums were 600 and 400, a height of 550 would be 50 short and give 550 and
    // 350. A height of 100 would be capped at 400 missing and give 200 and 0, so the area's
    // minimum cannot go negative. A height at or above the window minimum restores both in full.
    const int missing = std::clamp(minimumWindowHeight - height, 0, receiptAreaMinimumHeight);
    setMinimumHeight(minimumWindowHeight - missing);
    m_receiptArea->setMinimumHeight(receiptAreaMinimumHeight - missing);
}

// The model must not be null: the header and the inspector read its kind, options and theme while
// they are being built. Ownership is shared, so the model can outlive the view.
ReceiptPreviewView::ReceiptPreviewView(std::shared_ptr<ReceiptPreviewViewModel> viewModel, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(viewModel))
{
    setObjectName(QStringLiteral("receiptPreview"));
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);
    vtFollowAppearance(this);
    // Paired with the destructor, which takes the parent back so that a model living on does not
    // keep a pointer to a deleted view.
    m_model->setPanelParent(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(new Divider(Qt::Horizontal));

    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    m_receiptArea = new QWidget;
    m_receiptArea->setObjectName(QStringLiteral("receiptPreview.receiptArea"));
    m_receiptArea->setMinimumSize(receiptAreaMinimumWidth, receiptAreaMinimumHeight);
    auto* areaLayout = new QVBoxLayout(m_receiptArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    auto* image = new ReceiptImageView;
    image->setObjectName(QStringLiteral("receiptPreview.image"));
    // Kept as a plain widget pointer because ReceiptImageView is known only in this file.
    // updatePreview casts it back without a check, so the member must hold nothing else.
    m_receiptImage = image;
    areaLayout->addWidget(image);
    // The empty state sits over the muted backdrop of the image view.
    m_emptyLayout = new QVBoxLayout(image);
    // The stretch gives the receipt area whatever width the inspector column leaves, so it shrinks
    // and grows as that column moves.
    main->addWidget(m_receiptArea, 1);

    m_inspectorHolder = new QWidget;
    m_inspectorHolder->setObjectName(QStringLiteral("receiptPreview.inspectorColumn"));
    auto* holderLayout = new QHBoxLayout(m_inspectorHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    holderLayout->addWidget(new Divider(Qt::Vertical));
    // The inspector has a fixed width of its own, and only the holder around it is animated. Its
    // texts therefore do not wrap anew at every step of opening or closing.
    m_inspector = makeInspector();
    holderLayout->addWidget(m_inspector);
    // Starts closed. The zero width is also the start value of the first opening, since
    // setShowsInspector begins from the current maximum; hiding keeps the controls inside out of
    // the tab order.
    m_inspectorHolder->setMaximumWidth(0);
    m_inspectorHolder->hide();
    main->addWidget(m_inspectorHolder);
    layout->addLayout(main, 1);

    layout->addWidget(new Divider(Qt::Horizontal));
    layout->addWidget(makeActionBar());

    m_inspectorAnimation = new QPropertyAnimation(m_inspectorHolder, "maximumWidth", this);
    m_inspectorAnimation->setDuration(inspectorAnimationMs);
    m_inspectorAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Hides the column only when closing has run to its end, so it stays in sight while it
    // narrows. After an opening the flag is true and nothing happens; stopping the animation
    // halfway does not emit finished.
    connect(m_inspectorAnimation, &QPropertyAnimation::finished, this, [this] {
        if (!m_showsInspector)
            m_inspectorHolder->hide();
    });

    // Keys with the same enabling as their buttons.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The key works while the keyboard focus is on the view or anything inside it.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut belongs to the view and stays active when the button is off, so the button's
    // state has to be asked here.
    connect(save, &QShortcut::activated, this, [this] {
        if (m_savePNG->isEnabled())
            m_model->savePNG();
    });
    auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, [this] {
        if (m_copy->isEnabled())
            m_model->copyImage();
    });

    // Every connection below names the view as its receiver, so Qt drops them when the view goes,
    // even if the model is still held elsewhere.
    ReceiptPreviewViewModel* model = m_model.get();
    // The preview is refreshed as well because the image's accessible description is made from the
    // content.
    connect(model, &ReceiptPreviewViewModel::contentChanged, this, [this] {
        updateEnabling();
        updatePreview();
    });
    connect(model, &ReceiptPreviewViewModel::isSavingChanged, this, &ReceiptPreviewView::updateEnabling);
    connect(model, &ReceiptPreviewViewModel::previewImageChanged, this, &ReceiptPreviewView::updatePreview);
    // An error changes two places: the line in the action bar and, when there is no image, the
    // wording of the empty state.
    connect(model, &ReceiptPreviewViewModel::errorMessageChanged, this, [this] {
        updateMessages();
        updatePreview();
    });
    connect(
        model, &ReceiptPreviewViewModel::feedbackMessageChanged, this, &ReceiptPreviewView::updateMessages);
    connect(model, &ReceiptPreviewViewModel::themeChanged, this, &ReceiptPreviewView::updateStyle);
    connect(model, &ReceiptPreviewViewModel::optionsChanged, this, [this] {
        for (const auto& [box, flag] : m_toggles) {
            // Without the blocker, each box that changes would emit toggled and send the options
            // back to the model in the middle of its own notification.
            const QSignalBlocker blocker(box);
            box->setChecked(m_model->options().*flag);
        }
    });

    // Brings in the state the model already has, as no signal will come for it. updateMessages
    // sets the visibility of both message blocks here for the first time.
    updateEnabling();
    updateMessages();
    updatePreview();
    updateStyle();
    updateOptionsButton();
}

ReceiptPreviewView::~ReceiptPreviewView()
{
    m_model->setPanelParent(nullptr);
}

// Called once, from the constructor. It sets m_optionsButton and m_done, which updateOptionsButton
// and updateEnabling rely on later.
QWidget* ReceiptPreviewView::makeHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("receiptPreview.header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(16);

    auto* titles = new VTTextBlock;
    titles->setObjectName(QStringLiteral("receiptPreview.title"));
    titles->setSpacing(2);
    titles->setLines({VTTextLine::of(title(m_model->kind()), VTFont::pageTitle()),
        VTTextLine::of(QStringLiteral("A record of what this computer observed, generated locally."),
            VTFont::caption(), VTPalette::secondaryText)});
    row->addWidget(titles, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(16);

    // The text is left empty; updateOptionsButton supplies the tool tip and the accessible name.
    m_optionsButton = new VTChipButton(QStringLiteral("sidebar.right"), QString());
    m_optionsButton->setObjectName(QStringLiteral("receiptPreview.optionsButton"));
    m_optionsButton->setBordered(false);
    m_optionsButton->setSymbolSize(14);
    connect(
        m_optionsButton, &QAbstractButton::clicked, this, [this] { setShowsInspector(!m_showsInspector); });
    row->addWidget(m_optionsButton, 0, Qt::AlignVCenter);

    m_done = actionButton(VTButton::Kind::secondary, QStringLiteral("Done"), QString(),
        QStringLiteral("Done"), QStringLiteral("receiptPreview.done"));
    // The view does not close its window itself. It emits doneRequested, which the presenter
    // connects to the dialog's reject.
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (canDismiss())
            emit doneRequested();
    });
    row->addWidget(m_done, 0, Qt::AlignVCenter);
    return header;
}

// One builder serves all the switches: the pointer to member says which option a box stands for,
// both when the user flips it and when optionsChanged writes the model's values back.
QWidget* ReceiptPreviewView::makeToggle(const QString& label, const QString& description,
    bool ReceiptContentOptions::*flag, const QString& objectName)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* box = new QCheckBox(label);
    box->setObjectName(objectName);
    box->setStyle(VTSwitchStyle::shared());
    box->setFont(VTFont::body());
    // Set before toggled is connected, so that showing the starting value does not write to the
    // model.
    box->setChecked(m_model->options().*flag);
    box->setAccessibleDescription(description);
    connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
        // Starts from the model's options as they are now, not from a copy taken when the box was
        // made, so a change made through another switch is kept.
        ReceiptContentOptions options = m_model->options();
        options.*flag = on;
        m_model->setOptions(options);
    });
    // The optionsChanged handler goes through this list; a box missing from it would not follow
    // changes made elsewhere.
    m_toggles.emplace_back(box, flag);
    // The label follows the kit's text colour in light and dark.
    const auto colour = [box] {
        // resolved() gives a fixed colour for the appearance of the moment, so the palette has to
        // be filled again each time the appearance changes.
        QPalette palette = box->palette();
        const QColor text = VTPalette::primaryText.resolved();
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::ButtonText, text);
        palette.setColor(QPalette::Text, text);
        box->setPalette(palette);
    };
    colour();
    // With the box as context the connection ends when the box is deleted, which matters because
    // the lambda holds a plain pointer to it.
    connect(&VTAppearance::instance(), &VTAppearance::changed, box, colour);
    layout->addWidget(box);
    auto* text = textBlock(description, VTFont::footnote(), VTPalette::secondaryText);
    text->setObjectName(objectName + QStringLiteral(".description"));
    layout->addWidget(text);
    return column;
}

QWidget* ReceiptPreviewView::makeInspector()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("receiptPreview.inspector"));
    scroll->setFixedWidth(inspectorWidth);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    // The window's background shows through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    // A window too low for the whole inspector shows a scroll bar at its
    // trailing edge, in the room of the column's trailing margin.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, column,
        [scroll, layout](int minimum, int maximum) {
            // With a bar 14 wide the trailing margin drops from 24 to 10, so bar and margin
            // together still take 24 and the texts keep their width. A bar of 24 would leave 0,
            // which the max raises to 4. When the range is empty again the full margin returns.
            const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
            layout->setContentsMargins(24, 24, maximum > minimum ? std::max(4, 24 - bar) : 24, 24);
        });

    // Paper: the two styles the window offers.
    auto* paper = new QWidget;
    auto* paperLayout = new QVBoxLayout(paper);
    paperLayout->setContentsMargins(0, 0, 0, 0);
    paperLayout->setSpacing(10);
    auto* choices = new QWidget;
    choices->setObjectName(QStringLiteral("receiptPreview.style"));
    choices->setAccessibleName(QStringLiteral("Receipt style"));
    auto* choicesLayout = new QHBoxLayout(choices);
    choicesLayout->setContentsMargins(0, 0, 0, 0);
    choicesLayout->setSpacing(6);
    m_styleGroup = new QButtonGroup(this);
    m_styleGroup->setExclusive(true);
    auto* paperChoice = new StyleChoice(QStringLiteral("Paper"));
    paperChoice->setObjectName(QStringLiteral("receiptPreview.style.paper"));
    auto* darkChoice = new StyleChoice(QStringLiteral("Dark"));
    darkChoice->setObjectName(QStringLiteral("receiptPreview.style.dark"));
    // The ids are the theme values themselves: a click casts the id back to a theme, and
    // updateStyle finds the button by it.
    m_styleGroup->addButton(paperChoice, int(ReceiptTheme::light));
    m_styleGroup->addButton(darkChoice, int(ReceiptTheme::dark));
    choicesLayout->addWidget(paperChoice);
    choicesLayout->addWidget(darkChoice);
    // idClicked reports clicks, not changes made with setChecked, so updateStyle can check a
    // button without setting the theme again.
    connect(m_styleGroup, &QButtonGroup::idClicked, this,
        [this](int id) { m_model->setTheme(static_cast<ReceiptTheme>(id)); });
    paperLayout->addWidget(choices);
    m_styleDescription
        = textBlock(styleDescription(m_model->theme()), VTFont::caption(), VTPalette::secondaryText);
    m_styleDescription->setObjectName(QStringLiteral("receiptPreview.style.description"));
    paperLayout->addWidget(m_styleDescription);
    auto* paperSection
        = new VTSection(QStringLiteral("Paper"), std::nullopt, VTElevation::flat, nullptr, paper);
    layout->addWidget(paperSection);

    // What to include, for this kind of receipt.
    auto* include = new QWidget;
    auto* includeLayout = new QVBoxLayout(include);
    includeLayout->setContentsMargins(0, 0, 0, 0);
    includeLayout->setSpacing(10);
    // Read once, as the switches are built once for the life of the view. A session offers goal,
    // times and name; the other kinds offer times, subjects and name. An option with no switch
    // keeps the model's value, because makeToggle changes one flag and hands the rest back as they
    // were.
    const ReceiptKind kind = m_model->kind();
    if (kind == ReceiptKind::session)
        includeLayout->addWidget(makeToggle(QStringLiteral("Study goal"),
            QStringLiteral("The goal you set when starting the session."),
            &ReceiptContentOptions::includeStudyGoal, QStringLiteral("receiptPreview.include.studyGoal")));
    includeLayout->addWidget(makeToggle(QStringLiteral("Exact start and end time"),
        QStringLiteral("Otherwise only the date is shown."), &ReceiptContentOptions::includeExactTimes,
        QStringLiteral("receiptPreview.include.exactTimes")));
    if (kind != ReceiptKind::session)
        includeLayout->addWidget(makeToggle(QStringLiteral("Subjects studied"),
            QStringLiteral("A list of subjects with time spent on each."),
            &ReceiptContentOptions::includeSubjectSummary,
            QStringLiteral("receiptPreview.include.subjects")));
    includeLayout->addWidget(makeToggle(QStringLiteral("Vantorelle name"),
        QStringLiteral("A small wordmark at the top of the receipt."),
        &ReceiptContentOptions::includeBranding, QStringLiteral("receiptPreview.include.branding")));
    layout->addWidget(
        new VTSection(QStringLiteral("What to include"), std::nullopt, VTElevation::flat, nullptr, include));

    // Never included.
    auto* never = new QWidget;
    auto* neverLayout = new QVBoxLayout(never);
    neverLayout->setContentsMargins(0, 0, 0, 0);
    neverLayout->setSpacing(7);
    // These rows are wording only: nothing here decides what a receipt holds, so the list must be
    // kept true by hand.
    for (const QString& item : {QStringLiteral("Application names"), QStringLiteral("Website addresses"),
             QStringLiteral("Session notes"), QStringLiteral("Individual activity records")}) {
        auto* row = new VTTextBlock;
        row->setLeadingSymbol(VTTextBlock::LeadingSymbol {
            .name = QStringLiteral("lock.fill"), .size = 9, .color = VTPalette::secondaryText, .spacing = 7});
        row->setLines({VTTextLine::of(item, VTFont::caption(), VTPalette::secondaryText)});
        // The section's heading is repeated in the accessible name, so that a row heard on its own
        // is not taken for something the receipt contains.
        row->setAccessibleName(item + QStringLiteral(", never included"));
        neverLayout->addWidget(row);
    }
    neverLayout->addSpacing(2);
    neverLayout->addWidget(
        textBlock(QStringLiteral("A receipt stays on this computer until you copy, save, or share it."),
            VTFont::footnote(), VTPalette::secondaryText));
    layout->addWidget(
        new VTSection(QStringLiteral("Never included"), std::nullopt, VTElevation::inset, nullptr, never));
    // Takes up the spare height, so the sections stay together at the top of a tall window.
    layout->addStretch(1);

    scroll->setWidget(column);
    // setWidget makes the column fill itself with the widget palette's
    // colour; the window's background is to show through instead.
    column->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget* ReceiptPreviewView::makeActionBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("receiptPreview.actionBar"));
    bar->setMinimumHeight(60);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 10, 24, 10);
    row->setSpacing(10);

    m_feedback = new VTTextBlock;
    m_feedback->setObjectName(QStringLiteral("receiptPreview.feedback"));
    m_error = new VTTextBlock;
    m_error->setObjectName(QStringLiteral("receiptPreview.error"));
    m_error->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Needs both blocks made first. Like the image view it is held as a plain widget pointer, and
    // updateMessages casts it back to reach arrange.
    m_messages = new MessageLines(m_feedback, m_error);
    row->addWidget(m_messages, 1, Qt::AlignVCenter);
    row->addStretch(0);
    row->addSpacing(10);

    m_copy = actionButton(VTButton::Kind::secondary, QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
        QStringLiteral("Copy receipt image"), QStringLiteral("receiptPreview.copy"));
    connect(m_copy, &QAbstractButton::clicked, this, [this] { m_model->copyImage(); });
    m_share = actionButton(VTButton::Kind::secondary, QStringLiteral("Share"),
        QStringLiteral("square.and.arrow.up"), QStringLiteral("Share receipt"),
        QStringLiteral("receiptPreview.share"));
    connect(m_share, &QAbstractButton::clicked, this, &ReceiptPreviewView::requestShare);
    m_exportPDF = actionButton(VTButton::Kind::secondary, QStringLiteral("Export PDF"),
        QStringLiteral("doc.richtext"), QStringLiteral("Export receipt as PDF"),
        QStringLiteral("receiptPreview.exportPDF"));
    connect(m_exportPDF, &QAbstractButton::clicked, this, [this] { m_model->exportPDF(); });
    m_savePNG = actionButton(VTButton::Kind::primary, QStringLiteral("Save PNG"),
        QStringLiteral("square.and.arrow.down"), QStringLiteral("Save receipt as PNG"),
        QStringLiteral("receiptPreview.savePNG"));
    connect(m_savePNG, &QAbstractButton::clicked, this, [this] { m_model->savePNG(); });
    for (QWidget* button : {static_cast<QWidget*>(m_copy), static_cast<QWidget*>(m_share),
             static_cast<QWidget*>(m_exportPDF), static_cast<QWidget*>(m_savePNG)})
        row->addWidget(button, 0, Qt::AlignVCenter);
    return bar;
}

void ReceiptPreviewView::requestShare()
{
    // The menu opens at the Share button while the app has an active window.
    m_model->share(QApplication::activeWindow() ? m_share : nullptr);
}

void ReceiptPreviewView::setShowsInspector(bool shown)
{
    // A repeated request ends here, so it cannot restart an animation that is already heading the
    // right way.
    if (m_showsInspector == shown)
        return;
    m_showsInspector = shown;
    updateOptionsButton();
    const int open = inspectorWidth + 1; // with its divider
    m_inspectorAnimation->stop();
    // With reduced motion the end state is set at once. The animation's finished handler does not
    // run in this case, so the column is hidden here.
    if (VTAppearance::instance().reduceMotion()) {
        m_inspectorHolder->setMaximumWidth(shown ? open : 0);
        m_inspectorHolder->setVisible(shown);
        return;
    }
    // A hidden column would not be seen widening, so it is shown before the animation starts; when
    // closing it is normally in sight already.
    m_inspectorHolder->show();
    // Starts from the present width, not from a fixed end. If the button is clicked again while
    // the column is opening and has reached 150, it closes from 150 without a jump.
    m_inspectorAnimation->setStartValue(m_inspectorHolder->maximumWidth());
    m_inspectorAnimation->setEndValue(shown ? open : 0);
    m_inspectorAnimation->start();
}

bool ReceiptPreviewView::isInspectorAnimating() const
{
    return m_inspectorAnimation->state() == QAbstractAnimation::Running;
}

void ReceiptPreviewView::updateOptionsButton()
{
    // Both texts name what a click will do, not the present state: with the options in sight they
    // say hide.
    m_optionsButton->setToolTip(
        m_showsInspector ? QStringLiteral("Hide options") : QStringLiteral("Show options"));
    m_optionsButton->setAccessibleName(
        m_showsInspector ? QStringLiteral("Hide receipt options") : QStringLiteral("Show receipt options"));
}

void ReceiptPreviewView::updateEnabling()
{
    const bool hasContent = m_model->content().has_value();
    const bool saving = m_model->isSaving();
    // A button that goes off with the keyboard on it would hand the keyboard
    // on to the next control (round to the style choice): it rests with the
    // view meanwhile and comes back to the button once the save is over.
    QWidget* keyboard = window()->focusWidget();
    // Only the three buttons that saving turns off matter here; Copy and Share depend on the
    // content alone. If this runs again during the same save, the focus is on the view, so the
    // remembered button is not overwritten.
    if (saving && keyboard && (keyboard == m_done || keyboard == m_exportPDF || keyboard == m_savePNG)) {
        m_keyboardWhileSaving = keyboard;
        // Has to come before the setEnabled calls below, since Qt moves the focus on as soon as
        // the focused button is disabled.
        vtGiveFocusInPlace(this);
    }
    m_done->setEnabled(!saving);
    m_copy->setEnabled(hasContent);
    m_share->setEnabled(hasContent);
    m_exportPDF->setEnabled(hasContent && !saving);
    m_savePNG->setEnabled(hasContent && !saving);
    if (!saving && m_keyboardWhileSaving) {
        // Cleared as it is taken, so the return is tried once for each save.
        QWidget* back = std::exchange(m_keyboardWhileSaving, nullptr);
        // The button gets the keyboard back only if it can use it, for example not when the
        // content has gone meanwhile, and only if the focus still rests on the view. A user who
        // has moved on to another control is left there.
        if (back->isEnabled() && back->isVisible() && window()->focusWidget() == this)
            vtGiveFocusInPlace(back);
    }
}

void ReceiptPreviewView::updateMessages()
{
    const auto& feedback = m_model->feedbackMessage();
    // A block without a message keeps its old lines but is hidden, so they are not seen.
    m_feedback->setVisible(feedback.has_value());
    if (feedback) {
        VTTextLine line = VTTextLine::of(*feedback, VTFont::caption(), VTPalette::green);
        line.systemImage = QStringLiteral("checkmark.circle.fill");
        m_feedback->setLines({line});
    }
    const auto& error = m_model->errorMessage();
    m_error->setVisible(error.has_value());
    if (error) {
        VTTextLine line = VTTextLine::of(*error, VTFont::caption(), VTPalette::red);
        line.systemImage = QStringLiteral("exclamationmark.triangle.fill");
        // errorNeed measures against this limit when it looks for the narrowest width that shows
        // the error whole.
        line.style.maxLines = 2;
        m_error->setLines({line});
    }
    // Comes last because arrange reads the visibility and the text widths set above.
    static_cast<MessageLines*>(m_messages)->arrange();
}

void ReceiptPreviewView::updatePreview()
{
    auto* image = static_cast<ReceiptImageView*>(m_receiptImage);
    const auto& preview = m_model->previewImage();
    image->setImage(preview);
    // The description comes from the content, not the image, so it can be present while there is
    // no image and is cleared when the content goes.
    image->setAccessibleDescription(
        m_model->content() ? ReceiptTexts::accessibilitySummary(*m_model->content()) : QString());
    // With an image the empty state is hidden but kept, ready to be shown again if its wording
    // still fits.
    if (preview) {
        if (m_emptyState)
            m_emptyState->hide();
        return;
    }
    const QString description
        = m_model->errorMessage().value_or(QStringLiteral("This session's activity record is incomplete."));
    // The empty state is built anew only when its message differs from the one on show. value(0)
    // gives a default line when the list is empty, so the comparison does not read past its end.
    if (!m_emptyState || m_emptyState->messageText()->lines().value(0).text != description) {
        // Deleting the widget also takes it out of m_emptyLayout, so two are not stacked there.
        // The first time the pointer is null and the delete does nothing.
        delete m_emptyState.data();
        auto* empty = new QuellmarchEmptyState(QStringLiteral("Receipt unavailable"), description,
            QStringLiteral("doc.text.magnifyingglass"), false, nullptr, nullptr);
        empty->setObjectName(QStringLiteral("receiptPreview.emptyState"));
        m_emptyLayout->addWidget(empty, 0, Qt::AlignCenter);
        m_emptyState = empty;
    }
    m_emptyState->show();
}

void ReceiptPreviewView::updateStyle()
{
    const ReceiptTheme theme = m_model->theme();
    const int id = theme == ReceiptTheme::dark ? int(ReceiptTheme::dark) : int(ReceiptTheme::light);
    // The group is exclusive, so checking one choice unchecks the other. button() returns null for
    // an id it does not know.
    if (QAbstractButton* button = m_styleGroup->button(id))
        button->setChecked(true);
    m_styleDescription->setLines(
        {VTTextLine::of(styleDescription(theme), VTFont::caption(), VTPalette::secondaryText)});
}

void ReceiptPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole view, since the header, the action bar and the inspector do not paint a
    // background and let this one show through.
    painter.fillRect(rect(), VTPalette::contentBackground.resolved());
}
