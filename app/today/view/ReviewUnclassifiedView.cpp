/*
 * Shows the unclassified activity groups as rows, each with a Classify menu, and passes every
 * choice to the session manager. The constructor builds the fixed parts once: the switch, a holder
 * for the list and the Done button. rebuild() fills the holder with rows or, when there are no
 * groups, an empty state. A menu choice runs classify(), which reads the switch, calls the
 * manager, rebuilds the list and then places the keyboard focus. Done and Escape both leave
 * through close().
 */
#include "app/today/view/ReviewUnclassifiedView.h"

#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/VTModal.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTSwitchStyle.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/engine/SessionManager.h"
#include "app/today/UnclassifiedGroupText.h"
#include "app/today/view/TodayRoundedBox.h"
#include "app/visuals/view/ActivityIconView.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// There is no default case, so a compiler that checks enum switches can point out a kind added
// later. Until handled, such a kind falls through to the application source.
bridge::ActivitySourceType iconSource(UnclassifiedActivityGroup::Kind kind)
{
    switch (kind) {
    case UnclassifiedActivityGroup::Kind::website:
        return bridge::ActivitySourceType::website;
    case UnclassifiedActivityGroup::Kind::localPDF:
        return bridge::ActivitySourceType::localPDF;
    case UnclassifiedActivityGroup::Kind::application:
        break;
    }
    return bridge::ActivitySourceType::application;
}

// A divider line indented from the leading edge, ending at the rows'
// trailing inset (short of the card's outline).
class IndentedDivider final : public QWidget
{
public:
    IndentedDivider(int indent, int trailingInset)
        : m_indent(indent)
        , m_trailingInset(trailingInset)
    {
        setObjectName(QStringLiteral("reviewUnclassified.divider"));
        setFixedHeight(1);
    }

    // The stretch the line is drawn along.
    QRect line() const
    {
        // rect() is not mirrored for right-to-left layouts, so the two insets are swapped by hand.
        // With a width of 600, an indent of 72 and a trailing inset of 22, the line covers x 72 to
        // 578 left-to-right and 22 to 528 right-to-left.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        return rect().adjusted(rtl ? m_trailingInset : m_indent, 0, rtl ? -m_indent : -m_trailingInset, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(line(), VTPalette::divider.resolved()); }

private:
    int m_indent;
    int m_trailingInset;
};

// The rows' horizontal padding.
constexpr int rowInset = 22;

// Keeps the family of the body font and replaces size and weight. The size is set in pixels, so 15
// here does not grow with the screen's DPI as a point size would.
QFont systemFont(int pointSize, bool semibold = false)
{
    QFont font = VTFont::body();
    font.setPixelSize(pointSize);
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    return font;
}

} // namespace

ReviewUnclassifiedView::ReviewUnclassifiedView(SessionManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("sheet.reviewUnclassified"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_remember = new QCheckBox(QStringLiteral("Remember application and domain choices for future sessions"));
    m_remember->setObjectName(QStringLiteral("reviewUnclassified.remember"));
    // QWidget::setStyle() takes no ownership, which is what lets one shared style object serve the
    // switch.
    m_remember->setStyle(VTSwitchStyle::shared());
    m_remember->setChecked(true);
    m_remember->setFont(VTFont::body());
    // The title follows the app's appearance, not the platform palette.
    const auto colour = [box = m_remember] {
        // Starts from the box's own palette so that its other roles stay as they are. Both text
        // roles are set, so the title gets this colour whichever of them the style draws with.
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, VTPalette::primaryText.resolved());
        palette.setColor(QPalette::ButtonText, VTPalette::primaryText.resolved());
        box->setPalette(palette);
    };
    // The box is the connection's context object, so the connection ends with it and the captured
    // pointer cannot outlive it. The signal reports only later changes, hence the direct call that
    // follows.
    connect(&VTAppearance::instance(), &VTAppearance::changed, m_remember, colour);
    colour();
    column->addWidget(m_remember);
    m_listHolder = new QWidget;
    m_listLayout = new QVBoxLayout(m_listHolder);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_listHolder, 1);

    m_done = new VTButton(VTButton::Kind::primary, QStringLiteral("Done"));
    m_done->setObjectName(QStringLiteral("reviewUnclassified.done"));
    connect(m_done, &QAbstractButton::clicked, this, &ReviewUnclassifiedView::close);
    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addStretch(1);
    footerLayout->addWidget(m_done);

    auto* modal = new VTModal(title, subtitle, content, footer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);
    setMinimumSize(620, 480);
    resize(700, 580);
    // Comes last because it fills m_listLayout, which must exist by then.
    rebuild();
}

bool ReviewUnclassifiedView::rememberForFuture() const
{
    return m_remember->isChecked();
}

void ReviewUnclassifiedView::classify(
    const UnclassifiedActivityGroup& group, ActivityClassification classification)
{
    int place = 0;
    // The position has to be found before the rebuild replaces m_groups. Of A, B and C,
    // classifying B gives place 1, and button 1 of the new list belongs to C. Classifying C gives
    // place 2, past the end of the new list, so Done is chosen. An unknown id gives the old list's
    // size.
    while (
        place < static_cast<int>(m_groups.size()) && m_groups[static_cast<std::size_t>(place)].id != group.id)
        ++place;
    m_manager.classifyUnclassifiedGroup(group, classification, rememberForFuture());
    // A failure shows as the engine's error; the list is read again either way.
    ++m_refreshToken;
    // From here on group must not be used: it may refer to an element of m_groups, which
    // shownGroups() hands out and rebuild() replaces.
    rebuild();
    // The row classified is gone with its button: the keyboard goes on to
    // the row that followed it, now in its place, or to Done after the last.
    const QList<VTButton*> buttons = classifyButtons();
    QWidget* next = place < buttons.size() ? static_cast<QWidget*>(buttons.at(place)) : m_done;
    next->setFocus(Qt::OtherFocusReason);
    // Focus set from code does not scroll the area as Tab does, so the row is brought into view
    // here with 16 pixels to spare above and below. Done lies outside the list and needs no
    // scrolling.
    if (auto* list = findChild<QScrollArea*>(QStringLiteral("reviewUnclassified.list"));
        list && next != m_done)
        list->ensureWidgetVisible(next, 0, 16);
}

// The search returns children in the order they were added, and each row has one such button, so
// an index here matches the index in m_groups. The result is empty while the empty state is shown.
QList<VTButton*> ReviewUnclassifiedView::classifyButtons() const
{
    return m_listHolder->findChildren<VTButton*>(QStringLiteral("reviewUnclassified.classify"));
}

void ReviewUnclassifiedView::keyPressEvent(QKeyEvent* event)
{
    // Returning without calling the base class leaves the event accepted, so it does not go on to
    // a surrounding QDialog, which would reject itself on Escape.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Hides QWidget::close(), which is not virtual: a call through a QWidget pointer closes the widget
// without emitting finished().
void ReviewUnclassifiedView::close()
{
    // The signal goes out before the dialog is accepted, so a receiver must not delete this view
    // directly; window() is still called on it afterwards. Outside a dialog the signal is all that
    // happens. Escape accepts as well, since each choice has already been applied by then.
    emit finished();
    if (auto* dialog = qobject_cast<QDialog*>(window()); dialog && static_cast<QWidget*>(dialog) != this)
        dialog->accept();
}

void ReviewUnclassifiedView::rebuild()
{
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once: nothing finds the old sections.
            w->hide();
            w->setParent(nullptr);
            // Deletion is deferred because classify() usually runs from an action in one of these
            // rows' menus; deleting the row at once would destroy the signal's sender while it is
            // still emitting.
            w->deleteLater();
        }
        // takeAt() hands over the layout item but not its widget, so the two are disposed of
        // separately.
        delete item;
    }
    m_groups = m_manager.unclassifiedActivityGroups();
    if (m_groups.empty()) {
        auto* empty = new QuellmarchEmptyState(QStringLiteral("You’re all caught up."),
            QStringLiteral("There is no unclassified activity waiting for review."),
            QStringLiteral("checkmark.circle.fill"), false, nullptr, nullptr);
        empty->setObjectName(QStringLiteral("reviewUnclassified.empty"));
        m_listLayout->addWidget(empty, 1);
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("reviewUnclassified.list"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The card follows the viewport's width, which goes with the horizontal scroll bar being off.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its rows' buttons take the keyboard, and Tab brings them into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* box = new TodayRoundedBox(16, VTPalette::mutedFill.withOpacity(0.56f), VTPalette::hairline);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const UnclassifiedActivityGroup& group = m_groups[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("reviewUnclassified.row"));
        row->setProperty("groupID", group.id);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(rowInset, 16, rowInset, 16);
        h->setSpacing(16);
        h->addWidget(
            new ActivityIconView(iconSource(group.kind), UnclassifiedGroupText::iconBundleIdentifier(group),
                group.hostname, UnclassifiedGroupText::iconApplicationName(group), 30));
        auto* texts = new VTTextBlock;
        texts->setObjectName(QStringLiteral("reviewUnclassified.rowTexts"));
        texts->setSpacing(4);
        VTTextLine titleLine = VTTextLine::of(group.title, systemFont(15, true));
        titleLine.style.maxLines = 1;
        VTTextLine subtitleLine = VTTextLine::of(
            UnclassifiedGroupText::subtitle(group), systemFont(13), VTPalette::secondaryText);
        subtitleLine.style.maxLines = 1;
        VTTextLine counts = VTTextLine::of(
            UnclassifiedGroupText::countsLine(group), systemFont(12), VTPalette::tertiaryText);
        texts->setLines({titleLine, subtitleLine, counts});
        h->addWidget(texts, 1);
        // Adds to the layout's own spacing, so texts and button are 16 + 16 = 32 apart.
        h->addSpacing(16);
        auto* classifyButton = new VTButton(VTButton::Kind::secondary, QStringLiteral("Classify"));
        classifyButton->setObjectName(QStringLiteral("reviewUnclassified.classify"));
        classifyButton->setMinimumWidth(100);
        // Owned by the button, so the menu goes away with its row at the next rebuild.
        auto* menu = new QMenu(classifyButton);
        menu->setObjectName(QStringLiteral("reviewUnclassified.classifyMenu"));
        connect(classifyButton, &QAbstractButton::clicked, menu, [menu, classifyButton] {
            // popup() returns at once instead of running a nested event loop as exec() does. The
            // point is the button's bottom-left corner: a button 32 high at global (500, 300)
            // opens its menu at (500, 332).
            menu->popup(classifyButton->mapToGlobal(QPoint(0, classifyButton->height())));
        });
        const std::pair<const char*, ActivityClassification> items[] = {
            {"Focused", ActivityClassification::focused},
            {"Distracted", ActivityClassification::distracting},
            {"Neutral", ActivityClassification::neutral},
            {"Ignored", ActivityClassification::ignored},
        };
        for (const auto& [text, classification] : items) {
            QAction* action = menu->addAction(QString::fromUtf8(text));
            const ActivityClassification chosen = classification;
            // The action keeps its own copy, because group refers into m_groups, which classify()
            // replaces while this handler is still running.
            const UnclassifiedActivityGroup copy = group;
            connect(action, &QAction::triggered, this, [this, copy, chosen] { classify(copy, chosen); });
        }
        h->addWidget(classifyButton);
        // Dividers stand only between rows: three rows get two.
        if (i > 0)
            rows->addWidget(new IndentedDivider(72, rowInset));
        rows->addWidget(row);
    }
    // Takes the spare height, so a few rows stay at the top of the card instead of spreading over
    // it.
    rows->addStretch(1);
    scroll->setWidget(box);
    // The scroll area fills what it holds; the rounded card draws its own.
    box->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    m_listLayout->addWidget(scroll, 1);
}
