// The sections of the session review page, each made from the page's one
// derivation of the reviewed session.
#include "app/design/containers/PageHeader.h"
#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/VTSection.h"
#include "app/design/controls/FocusScoreUnavailableNote.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTMenu.h"
#include "app/design/controls/VTMenuButton.h"
#include "app/design/controls/VTMetric.h"
#include "app/design/controls/VTPicker.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/design/controls/VTSegmentedControl.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/rows/VTValueRow.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "app/review/view/GroupedActivityList.h"
#include "app/review/view/RawLogScroller.h"
#include "app/review/view/RawLogTable.h"
#include "app/review/view/ReplayDisplaySegmentRow.h"
#include "app/review/view/ReplayView.h"
#include "app/review/view/ReviewSheet.h"
#include "app/session/view/FocusScoreExplainer.h"
#include "app/session/view/NoInputPeriodsSection.h"
#include "app/session/view/SessionBreakdownColor.h"
#include "app/templates/view/SheetParts.h"
#include "app/visuals/AttentionTimelineInput.h"
#include "app/visuals/view/ActivityIconView.h"
#include "app/visuals/view/AttentionTimelineView.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// The ring round the header's Actions button and the session picker.
constexpr qreal actionsFocusRadius = 6;

// The picker's options over the session list; texts are made when shown.
// While its list is open, an option wider than the list has room for
// shortens its subject; the date and time after " — " stay whole. The
// whole text is the option's accessible text.
class SessionPickerModel final : public QAbstractListModel
{
public:
    // The list is taken by value, and its shared pointers keep the sessions alive as long as the
    // model. The rows therefore stay fixed while the picker exists; pageShape() includes the ids
    // of the options, so another list gives the page another shape.
    SessionPickerModel(
        const ReplayView::SessionList& sessions, QLocale locale, QTimeZone zone, QObject* parent)
        : QAbstractListModel(parent)
        , m_sessions(sessions)
        , m_locale(std::move(locale))
        , m_zone(std::move(zone))
    { }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A valid parent means a row of this flat list, and a row has no children.
        return parent.isValid() ? 0 : static_cast<int>(m_sessions.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const auto& session = m_sessions[static_cast<std::size_t>(index.row())];
        // This role ignores the room. SessionPickerBox::wholeText() reads it, so the closed box
        // measures and paints the same text whether its list is open or not.
        if (role == Qt::AccessibleTextRole)
            return wholeLabel(*session);
        if (role == Qt::DisplayRole)
            return m_room > 0 ? shownLabel(*session) : wholeLabel(*session);
        // The session's id, for code that holds an index of the model and not the list itself.
        if (role == Qt::UserRole)
            return session->id();
        return {};
    }

    // The options' texts no wider than `room` pixels in `font`; 0: whole.
    void setRoom(int room, const QFont& font)
    {
        // showPopup() may call this several times for one opening. Without this test the view
        // would measure and draw its options again for an unchanged room and font.
        if (room == m_room && font == m_font)
            return;
        m_room = room;
        m_font = font;
        // An empty list has no first or last row to name in the signal. The display text is the
        // one role reported, because the accessible text and the id don't depend on the room.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole});
    }

private:
    QString wholeLabel(const StudySession& session) const
    {
        return replay::pickerOptionLabel(session.subject(), session.startDate(), m_locale, m_zone);
    }

    QString shownLabel(const StudySession& session) const
    {
        // The label is tried whole first. If it is too wide, a label with an empty subject is
        // measured to learn what the date part takes, and the subject is elided to the rest less
        // two pixels. With a room of 300 and a date part of 180 the subject gets 300 - 180 - 2 =
        // 118 pixels. A date part wider than the room leaves the subject 0, not a negative width.
        const QString whole = wholeLabel(session);
        const QFontMetrics metrics(m_font);
        if (metrics.horizontalAdvance(whole) <= m_room)
            return whole;
        const QString date = replay::pickerOptionLabel(QString(), session.startDate(), m_locale, m_zone);
        const QString subject = metrics.elidedText(
            session.subject(), Qt::ElideRight, std::max(0, m_room - metrics.horizontalAdvance(date) - 2));
        return replay::pickerOptionLabel(subject, session.startDate(), m_locale, m_zone);
    }

    // The rows in the order the page was given them; choosing by row index relies on this order
    // matching the page's own list.
    ReplayView::SessionList m_sessions;
    QLocale m_locale;
    QTimeZone m_zone;
    // Width in pixels for an option's text while the list is open. 0 stands for no limit, the
    // state before the list opens and after it closes.
    int m_room = 0;
    QFont m_font;
};

// The session picker: as wide as its selected option needs between 220 and
// 360, and, where an option is wider still, the subject is shortened rather
// than the date and time after " — ". Its open list is as wide as its
// widest option up to about the width of the window, and lies within the
// window.
class SessionPickerBox final : public VTPicker
{
public:
    SessionPickerBox()
    {
        // sizeHint() depends on the selected option, so a new selection has to tell the
        // surrounding layout to ask for the size again.
        connect(this, &QComboBox::currentIndexChanged, this, [this] { updateGeometry(); });
    }

    // Bounds of the closed box in pixels. makePickerRow() also sets them as the widget's minimum
    // and maximum width, so the size hint and the layout limits agree.
    static constexpr int narrowest = 220;
    static constexpr int widest = 360;
    // The open list keeps this far from the window's edges.
    static constexpr int listWindowMargin = 16;

    // The width is computed from the selected option's whole text plus one pixel, with the style
    // adding its frame and arrow, and is then held between the two bounds: 190 becomes 220, 300
    // stays, 410 becomes 360. The base class would look at the options of the model; here a long
    // subject elsewhere in the list doesn't widen the box. The height stays that of the base
    // class.
    QSize sizeHint() const override
    {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QSize text(fontMetrics().horizontalAdvance(wholeText()) + 1, fontMetrics().height());
        const QSize whole = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
        return {std::clamp(whole.width(), narrowest, widest), QComboBox::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {narrowest, QComboBox::minimumSizeHint().height()}; }

    // Opening runs in three steps whose order matters: the texts are shortened before Qt sizes its
    // list from them, the opened list is then moved and sized to fit the window and the screen,
    // and last the real option widths are measured against the final viewport, which is not known
    // any earlier.
    void showPopup() override
    {
        // Qt makes the list as wide as its widest text: the texts are
        // shortened first to what the window has room for.
        auto* options = dynamic_cast<SessionPickerModel*>(model());
        int room = 0;
        const QRect within = window()->geometry();
        // The list may fill the window except for a margin on both sides, so a window 1000 wide
        // allows 1000 - 2 * 16 = 968. In a window so narrow that this is less than the box, the
        // width of the box counts instead.
        const int widestList = std::max(width(), within.width() - 2 * listWindowMargin);
        if (options) {
            QStyleOptionComboBox option;
            initStyleOption(&option);
            const int boxChrome
                = style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(0, 0), this).width();
            // Room for the text is what remains after the larger of the two surrounds, that of the
            // closed box and that of an option in the list, since Qt may size the list by either.
            // With 968 available and surrounds of 40 and 52 the text gets 916.
            room = std::max(0, widestList - std::max(boxChrome, optionChrome()));
            options->setRoom(room, font());
        }
        QComboBox::showPopup();
        // Qt puts the view into a popup window of its own once it is shown. If there is no view,
        // or it still belongs to this window, there is no list to place, and changing the geometry
        // would move the page's window.
        QWidget* list = view() ? view()->window() : nullptr;
        if (!list || list == window())
            return;
        QRect placed = list->geometry();
        placed.setWidth(std::min(placed.width(), widestList));
        const int left = within.left() + listWindowMargin;
        const int right = within.right() - listWindowMargin;
        // The right edge is corrected first and the left edge second, so for a list too wide for
        // both margins the left one wins and the beginning of the options stays in view.
        if (placed.right() > right)
            placed.moveRight(right);
        if (placed.left() < left)
            placed.moveLeft(left);
        // The desktop's style opens the list as tall as the screen to show
        // every session: it shows as many as the box says, below the box
        // (above where the screen ends first), and scrolls to the chosen one.
        const int shownRows = std::min(count(), maxVisibleItems());
        // One row stands for the height of the others. An empty list gives no positive height, and
        // the test on rowHeight below then leaves the list as Qt made it.
        const int rowHeight = view()->sizeHintForRow(0);
        // What the popup adds above and below the rows. It is measured from the opened list, so it
        // covers whatever the style puts there. Ten rows of 24 pixels with 8 of surround make a
        // list at most 10 * 24 + 8 = 248 tall.
        const int chrome = placed.height() - view()->viewport()->height();
        const int tallest = shownRows * rowHeight + chrome;
        const bool shortened = rowHeight > 0 && placed.height() > tallest;
        if (shortened) {
            // The box in global coordinates, as the geometry of a popup window and of the screen
            // are given in them too.
            const QRect box(mapToGlobal(QPoint(0, 0)), size());
            const QRect screenRoom = screen()->availableGeometry();
            placed.setHeight(tallest);
            // Below the box if the shortened list ends on the screen, otherwise with its bottom
            // edge just above the box. The height must be set first, because moveTop() and
            // moveBottom() keep the size.
            if (box.bottom() + tallest <= screenRoom.bottom())
                placed.moveTop(box.bottom() + 1);
            else
                placed.moveBottom(box.top() - 1);
            // A list opened upwards can pass the top of the screen when the box sits high up; it
            // is then pushed down, even if it covers the box.
            if (placed.top() < screenRoom.top())
                placed.moveTop(screenRoom.top());
        }
        if (placed != list->geometry())
            list->setGeometry(placed);
        // Qt scrolled to the selection for the taller list. In the shorter viewport the selected
        // row could lie outside, so it is brought to the middle once the final geometry is set.
        if (shortened)
            view()->scrollTo(view()->currentIndex(), QAbstractItemView::PositionAtCenter);
        // The list draws an option in more room than the box does: where
        // one is still wider than the list, all are shortened that much more.
        if (!options)
            return;
        QStyleOptionViewItem item;
        item.initFrom(view());
        item.font = font();
        // Each pass finds the option that sticks out most and takes that much from the room of
        // all: with a room of 900 and a worst overflow of 30 the next room is 870. Eliding does
        // not shrink a text by an exact number of pixels, so one pass may not be enough. It stops
        // when nothing sticks out, and four passes bound the work on a long list.
        for (int pass = 0; pass < 4 && room > 0; ++pass) {
            int overflow = 0;
            for (int i = 0; i < count(); ++i) {
                // The rect is as wide as the text at the present room, so the delegate's size hint
                // is that of the shortened option and the overflow drops from pass to pass.
                item.rect = QRect(0, 0, fontMetrics().horizontalAdvance(itemText(i)), fontMetrics().height());
                const QModelIndex option = model()->index(i, modelColumn(), rootModelIndex());
                overflow = std::max(overflow,
                    view()->itemDelegate()->sizeHint(item, option).width() - view()->viewport()->width());
            }
            if (overflow <= 0)
                break;
            room = std::max(0, room - overflow);
            options->setRoom(room, font());
        }
    }

    void hidePopup() override
    {
        // The list is closed first, so that the texts don't grow back to full length in a list
        // still on screen. Afterwards the model gives whole texts again to anything that reads the
        // display role.
        QComboBox::hidePopup();
        if (auto* options = dynamic_cast<SessionPickerModel*>(model()))
            options->setRoom(0, font());
    }

protected:
    // The style would paint the model's display text, which is shortened to the room of the list
    // while that is open. The whole text is put in its place and then shortened to the edit field
    // of the box itself.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText = wholeText();
        const int room
            = style()
                  ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
                  .width();
        const QFontMetrics metrics = fontMetrics();
        // The last separator is taken because a subject may contain one too: "Maths — Algebra — 3
        // May" is split before "3 May". A text without a separator is handed to the style as it
        // is.
        const qsizetype split = option.currentText.lastIndexOf(QStringLiteral(" \u2014 "));
        if (metrics.horizontalAdvance(option.currentText) > room && split >= 0) {
            const QString tail = option.currentText.mid(split);
            // The tail keeps its width and the subject gets the rest: a field of 230 with a tail
            // of 150 leaves 80 pixels for the subject. The tail starts with the separator, so no
            // second one is added.
            option.currentText = metrics.elidedText(option.currentText.left(split), Qt::ElideRight,
                                     std::max(0, room - metrics.horizontalAdvance(tail)))
                + tail;
        }
        // The frame and arrow are drawn before the label, which would otherwise be painted over.
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    // The selected option's whole text, also while the list shows it shortened.
    QString wholeText() const
    {
        // No option is selected when the reviewed session isn't in the list; the box is then blank
        // and takes its narrowest width.
        return currentIndex() >= 0 ? itemData(currentIndex(), Qt::AccessibleTextRole).toString() : QString();
    }

    // What an option of the list takes beside its text: its margins and the
    // column of the current option's mark, and the list's scroll bar.
    int optionChrome() const
    {
        // Without a first option there is nothing to ask the delegate about, so showPopup() goes
        // by the surround of the closed box alone.
        if (!view() || count() == 0)
            return 0;
        QStyleOptionViewItem item;
        item.initFrom(view());
        item.font = font();
        item.rect = QRect(0, 0, 100, fontMetrics().height());
        const QModelIndex first = model()->index(0, modelColumn(), rootModelIndex());
        const int delegate = view()->itemDelegate()->sizeHint(item, first).width() - item.rect.width();
        // A hint smaller than the rect it was asked with counts as no margin rather than a
        // negative one. The scroll bar's width is added whether or not a bar is shown, because
        // whether the list needs one isn't settled until it has opened.
        return std::max(0, delegate) + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view())
            + 2 * view()->frameWidth();
    }
};

// A thin line in the divider colour.
class Divider final : public QWidget
{
public:
    // A vertical line is fixed in both directions at one pixel by `length`. A horizontal one fixes
    // its height alone and takes its width from the layout, so `length` has no effect there and
    // the caller passes 0.
    Divider(Qt::Orientation orientation, int length)
        : m_orientation(orientation)
    {
        if (orientation == Qt::Vertical)
            setFixedSize(1, length);
        else
            setFixedHeight(1);
    }

    // Drawn only while `shows` says so; its room stays either way.
    void setShows(std::function<bool()> shows) { m_shows = std::move(shows); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Without a function the line is drawn at each paint. The answer is asked for anew while
        // painting, so a change of arrangement needs no signal, just a repaint.
        if (m_shows && !m_shows())
            return;
        QPainter p(this);
        p.fillRect(rect(), VTColor(VTPalette::divider).resolved());
    }

private:
    Qt::Orientation m_orientation;
    // Must not refer to objects that may be gone at paint time; makeScoreOverview() therefore
    // hands in a guarded pointer to the layout.
    std::function<bool()> m_shows;
};

// Callers pass 1 for texts that keep to a single line, and leave 0 for running text such as the
// notes and the method description. The block is returned without a parent; the layout it is added
// to gives it one and with that its owner.
VTTextBlock* textBlock(const QString& text, const QFont& font, VTColor color = VTPalette::primaryText,
    int maxLines = 0, const QString& objectName = QString())
{
    auto* block = new VTTextBlock;
    VTTextLine line = VTTextLine::of(text, font, color);
    line.style.maxLines = maxLines;
    block->setLines({line});
    if (!objectName.isEmpty())
        block->setObjectName(objectName);
    return block;
}

// A plain box of `children` along one direction, `spacing` apart (absent
// children are skipped).
QWidget* box(Qt::Orientation orientation, int spacing, std::initializer_list<QWidget*> children)
{
    auto* w = new QWidget;
    // Both branches are cast to the common base because the conditional operator needs one type
    // for its two results. Installing the layout on `w` makes the added children children of `w`,
    // so they are deleted with it.
    QBoxLayout* layout = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(w))
                                                     : static_cast<QBoxLayout*>(new QHBoxLayout(w));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) {
        if (child)
            layout->addWidget(child);
    }
    return w;
}

// The layout is a QVBoxLayout; makeHeader() and makeMethodSection() depend on this when they cast
// it back.
QWidget* column(int spacing, std::initializer_list<QWidget*> children = {})
{
    return box(Qt::Vertical, spacing, children);
}

// The layout is a QHBoxLayout; makeActionsBar() and makePickerRow() depend on this when they cast
// it back.
QWidget* row(int spacing, std::initializer_list<QWidget*> children = {})
{
    return box(Qt::Horizontal, spacing, children);
}

// Sets a widget's value only when the text changed: every new text makes
// the page lay out again, and the running session's figures come each second.
template<typename Widget> auto valueSetter(Widget* widget, const QString& shown)
{
    // `last` starts as the text the widget was built with, so a first update with the same figure
    // does nothing. After "A", the texts A, A, B lead to a single setValue(). The closure changes
    // its own state, so a lambda that captures it must be mutable as well. The guarded pointer
    // makes a call after the widget is deleted harmless to the widget.
    return [widget = QPointer<Widget>(widget), last = shown](const QString& text) mutable {
        if (!widget || text == last)
            return;
        last = text;
        widget->setValue(text);
    };
}

// The proportion bar and the rows beneath it both take their colours from here, so a kind looks
// the same in both.
VTColor kindColor(SessionBreakdown::Kind kind)
{
    return vtColor(SessionBreakdown::color(kind));
}

} // namespace

// Reads neither the session nor the derivation, so it can be built while both are null. Sections
// such as the header and the score tiles dereference them without a test.
QWidget* ReplayView::makeEmptyState()
{
    auto* start = new VTButton(VTButton::Kind::primary, QStringLiteral("Start a session"));
    start->setObjectName(QStringLiteral("review.startSession"));
    start->setSystemImage(QStringLiteral("play.fill"));
    connect(start, &QAbstractButton::clicked, this, &ReplayView::showToday);
    auto* empty = new QuellmarchEmptyState(QStringLiteral("No session selected"),
        QStringLiteral(
            "Open a session from Today or History to see its timeline and how its numbers were reached."),
        std::nullopt, true, start, nullptr);
    empty->setObjectName(QStringLiteral("review.empty"));
    return empty;
}

QWidget* ReplayView::makeHeader()
{
    auto* header = column(10);
    // Without a way back the link is left out altogether rather than shown disabled.
    if (m_onBack) {
        auto* back = new VTButton(VTButton::Kind::link, QStringLiteral("All sessions"));
        back->setObjectName(QStringLiteral("review.back"));
        back->setSystemImage(QStringLiteral("chevron.left"));
        back->setTint(VTPalette::amber);
        back->setAccessibleName(QStringLiteral("Back to all sessions"));
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (m_onBack)
                m_onBack();
        });
        header->layout()->addWidget(back);
        // A vertical layout would stretch the link across the whole column, and clicks far to the
        // right of its text would count as well.
        static_cast<QVBoxLayout*>(header->layout())->setAlignment(back, Qt::AlignLeft);
    }
    auto* pageHeader = new PageHeader(replay::headerTitle(m_session->subject()),
        replay::headerSubtitle(m_session->goal()), makeActionsBar());
    pageHeader->setObjectName(QStringLiteral("review.header"));
    header->layout()->addWidget(pageHeader);
    return header;
}

QWidget* ReplayView::makeActionsBar()
{
    auto* bar = row(9);
    static_cast<QHBoxLayout*>(bar->layout())->setAlignment(Qt::AlignVCenter);
    auto* receipt = new VTButton(VTButton::Kind::primary, QStringLiteral("Create Receipt"));
    receipt->setObjectName(QStringLiteral("review.createReceipt"));
    receipt->setSystemImage(QStringLiteral("receipt"));
    const bool canCreate = canCreateReceipt();
    // Both conditions are needed: a session that qualifies for a receipt still has to be over.
    // Both values are also part of pageShape(), so a change in either gives the page another
    // shape, and this method registers no update of its own.
    receipt->setEnabled(canCreate && !isSessionActive());
    receipt->setToolTip(replay::receiptHelp(canCreate));
    connect(receipt, &QAbstractButton::clicked, this, &ReplayView::createReceipt);
    bar->layout()->addWidget(receipt);

    auto* actions = new VTMenuButton;
    actions->setObjectName(QStringLiteral("review.actions"));
    actions->setText(QStringLiteral("Actions"));
    actions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The symbol is a picture in the label's colour: drawn again with the look.
    const auto drawSymbol = [actions] {
        actions->setIcon(
            VTSymbol::icon(QStringLiteral("ellipsis.circle"), VTPalette::primaryText.resolved()));
    };
    drawSymbol();
    // The button is the connection's context object, so the connection ends with it. That matters
    // because the lambda holds a plain pointer to the button, while the appearance object lives on
    // when the header is rebuilt.
    connect(&VTAppearance::instance(), &VTAppearance::changed, actions, drawSymbol);
    // Room round the label for the focus ring.
    actions->setMinimumSize(actions->sizeHint() + QSize(12, 8));
    VTFocusRing::drawOver(actions, actionsFocusRadius);
    // The menu is a child of the button and goes with it when the header is replaced. The member
    // is a guarded pointer and then turns null, which fillActionsMenu() tests for.
    m_actionsMenu = new VTMenu(actions);
    m_actionsMenu->setObjectName(QStringLiteral("review.actionsMenu"));
    actions->setMenu(m_actionsMenu);
    connect(m_actionsMenu, &QMenu::aboutToShow, this, &ReplayView::fillActionsMenu);
    // Filled once at building too, so that actionsMenu() gives a menu with its items before it has
    // first been opened.
    fillActionsMenu();
    bar->layout()->addWidget(actions);
    return bar;
}

// Builds the items from scratch at each call, so their availability follows the session's state at
// the moment the menu opens, with no need to track changes in between.
void ReplayView::fillActionsMenu()
{
    if (!m_actionsMenu)
        return;
    // The menu owns the actions made with addAction(), so clearing deletes them together with
    // their connections. Filling it again therefore doesn't make one choice run its handler twice.
    m_actionsMenu->clear();
    const bool active = isSessionActive();
    // Filled as the menu opens: its symbols in the look of the moment.
    const QColor symbolColor = VTPalette::primaryText.resolved();
    auto add = [this, active, symbolColor](const QString& text, const QString& symbol, const QString& name,
                   bool available, auto action) {
        QAction* item = m_actionsMenu->addAction(
            VTSymbol::icon(symbol, symbolColor), sheetparts::literalMenuText(text));
        item->setObjectName(name);
        // An active session disables the whole menu, whatever the item's own condition. For a
        // session that is over and no exporter, editing and deleting are enabled and the two
        // exports are not.
        item->setEnabled(!active && available);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    add(QStringLiteral("Edit Subject, Goal, and Notes"), QStringLiteral("square.and.pencil"),
        QStringLiteral("review.action.edit"), true, [this] { editDetails(); });
    // Saving to a file waits for the export service behind the seam.
    const bool canExport = m_services.exporter != nullptr;
    add(QStringLiteral("Session as JSON"), QStringLiteral("curlybraces"),
        QStringLiteral("review.action.exportJSON"), canExport,
        [this] { startExport(SessionExporting::Format::json); });
    add(QStringLiteral("Detailed CSV"), QStringLiteral("tablecells"),
        QStringLiteral("review.action.exportCSV"), canExport,
        [this] { startExport(SessionExporting::Format::segmentsCSV); });
    m_actionsMenu->addSeparator();
    VTMenu::markDestructive(add(QStringLiteral("Delete Session"), QStringLiteral("trash"),
        QStringLiteral("review.action.delete"), true, [this] { requestDeletion(); }));
}

// Places the date and badges beside the picker, or the one above the other where the width is
// short. The badges and the date have no update registered, as the start date, the timing mode and
// the status are part of pageShape().
QWidget* ReplayView::makePickerRow()
{
    auto* summary = row(10);
    summary->layout()->addWidget(
        textBlock(replay::summaryDateText(m_session->startDate(), m_services.locale, m_services.timeZone),
            VTFont::body(), VTPalette::secondaryText, 1, QStringLiteral("review.startDate")));
    if (m_session->timingMode() == SessionTimingMode::openEnded) {
        auto* badge = new StatusBadge(QStringLiteral("Open-ended"), QString(), QuellmarchStatusTone::neutral);
        badge->setObjectName(QStringLiteral("review.badge.openEnded"));
        summary->layout()->addWidget(badge);
    }
    // Some states have no badge, in which case the optional is empty and the row shows the date
    // with at most the open-ended badge.
    if (const auto status = replay::statusBadge(m_session->status())) {
        auto* badge = new StatusBadge(status->title, QString(),
            status->warning ? QuellmarchStatusTone::warning : QuellmarchStatusTone::accent);
        badge->setObjectName(QStringLiteral("review.badge.status"));
        summary->layout()->addWidget(badge);
    }
    // Takes up the spare width, so the date and badges stay together at the left.
    static_cast<QHBoxLayout*>(summary->layout())->addStretch(1);

    m_picker = new SessionPickerBox;
    m_picker->setObjectName(QStringLiteral("review.picker"));
    VTFocusRing::drawOver(m_picker, actionsFocusRadius);
    m_picker->setAccessibleName(QStringLiteral("Selected session for review"));
    m_picker->setToolTip(QStringLiteral("Review session"));
    m_picker->setMinimumWidth(SessionPickerBox::narrowest);
    m_picker->setMaximumWidth(SessionPickerBox::widest);
    // The picker is the model's parent, so the model with its copy of the session list is freed
    // along with the picker.
    m_picker->setModel(new SessionPickerModel(m_sessions, m_services.locale, m_services.timeZone, m_picker));
    // Stays -1 when the reviewed session isn't in the list. The box then shows no option, instead
    // of naming a session that is not the one on the page.
    int current = -1;
    for (std::size_t i = 0; i < m_sessions.size(); ++i) {
        // Compared by id and not by pointer, since the list may hold another object for the same
        // stored session.
        if (m_sessions[i]->id() == m_session->id()) {
            current = static_cast<int>(i);
            break;
        }
    }
    m_picker->setCurrentIndex(current);
    // This signal comes from a choice made by the user and not from setCurrentIndex(), so
    // selecting the reviewed session above doesn't ask the main window for it again.
    connect(m_picker, &QComboBox::activated, this, &ReplayView::choosePickerIndex);

    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("review.pickerRow"));
    VTFitLayout::Metrics metrics;
    metrics.wideSpacing = 10;
    metrics.minimumSpacer = 16;
    metrics.narrowSpacing = 10;
    new VTFitLayout(summary, m_picker, metrics, holder);
    return holder;
}

// The slot is put on the page even when there is no message, so that a later export can show one
// through rebuildExportLine() without the page being built again.
QWidget* ReplayView::makeExportLine()
{
    m_exportSlot = column(0);
    m_exportSlot->setObjectName(QStringLiteral("review.exportSlot"));
    rebuildExportLine();
    return m_exportSlot;
}

void ReplayView::rebuildExportLine()
{
    // The slot is null until the page has been built with a session, and again after its widgets
    // are deleted.
    if (!m_exportSlot)
        return;
    auto* layout = m_exportSlot->layout();
    // Taking an item out of a layout frees neither the item nor its widget, so both are deleted
    // here. The widget goes first, as it is reached through the item.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // An empty slot is hidden rather than left at zero height: a layout skips hidden widgets along
    // with the spacing round them.
    m_exportSlot->setVisible(m_exportMessage.has_value());
    if (!m_exportMessage)
        return;
    VTTextLine line = VTTextLine::of(*m_exportMessage, VTFont::body(), VTPalette::green);
    line.systemImage = QStringLiteral("checkmark.circle.fill");
    auto* block = new VTTextBlock;
    block->setObjectName(QStringLiteral("review.exportMessage"));
    block->setLines({line});
    layout->addWidget(block);
}

QWidget* ReplayView::makeScoreOverview()
{
    // This reference points into the present derivation, which is immutable and is replaced as a
    // whole when the page derives again. It may be used while building; the update below has to
    // read m_derivation afresh.
    const SessionBreakdown& b = m_derivation->breakdown;
    auto* duration = new VTMetric(QStringLiteral("Duration"),
        VTFormat::compactDuration(m_session->timerDuration()), VTMetricProminence::hero);
    duration->setObjectName(QStringLiteral("review.tile.duration"));
    // The prominence is fixed when the tile is made, and the update below changes its value and
    // help alone. pageShape() therefore includes focusTileIsSecondary(), so that a change of look
    // is seen as a change of shape.
    auto* focus = new VTMetric(QStringLiteral("Focus score"), replay::focusTileValue(b),
        replay::focusTileIsSecondary(b) ? VTMetricProminence::secondary : VTMetricProminence::primary,
        std::nullopt, QString(), b.scoreCoverageExplanation());
    focus->setObjectName(QStringLiteral("review.tile.focusScore"));
    auto* focused = new VTMetric(QStringLiteral("Focused"),
        VTFormat::compactDuration(b.duration(SessionBreakdown::Kind::focused)), VTMetricProminence::primary,
        VTColor(VTPalette::green), QStringLiteral("target"));
    focused->setObjectName(QStringLiteral("review.tile.focused"));
    auto* distracted = new VTMetric(QStringLiteral("Distracted"),
        VTFormat::compactDuration(b.duration(SessionBreakdown::Kind::distracted)),
        VTMetricProminence::primary, VTColor(VTPalette::red),
        QStringLiteral("exclamationmark.triangle.fill"));
    distracted->setObjectName(QStringLiteral("review.tile.distracted"));

    auto* rule = new Divider(Qt::Vertical, 46);
    rule->setObjectName(QStringLiteral("review.tiles.divider"));
    auto* leading = row(24, {duration, rule});
    auto* trailing = row(24, {focus, focused, distracted});
    auto* tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("review.tiles"));
    VTFitLayout::Metrics metrics;
    metrics.wideSpacing = 24;
    metrics.narrowSpacing = 16;
    metrics.rowAlignment = VTFitLayout::RowAlignment::top;
    auto* fit = new VTFitLayout(leading, trailing, metrics, tiles);
    // The line parts the duration from the tiles beside it; with the tiles
    // below, it would stand alone at the card's edge. Its room stays, so
    // that the arrangement never depends on whether it is drawn.
    rule->setShows([fit = QPointer<VTFitLayout>(fit)] {
        return !fit || fit->currentArrangement() == VTFitLayout::Arrangement::wide;
    });

    // How the focus score was formed, between the tiles and the note on an
    // unavailable score.
    auto makeExplainer = [](const SessionBreakdown& from) {
        // An explainer is made for one breakdown and swapped for a new one when its lines differ.
        // The lambda captures nothing, so the update can keep a copy of it past the end of this
        // method.
        auto* explainer = new FocusScoreExplainer(from);
        explainer->setObjectName(QStringLiteral("review.focusScoreExplainer"));
        return explainer;
    };
    // A slot of its own lets the update replace the explainer without disturbing its place between
    // the tiles and the note.
    auto* explainerSlot = column(0, {makeExplainer(b)});

    auto* note = new FocusScoreUnavailableNote(b.scoredDuration(), b.focusScore().has_value());
    // The update compares with the texts last shown, kept in its own captures, and touches just
    // the parts whose text differs. A refresh that changes no visible text leads to no new layout.
    // The widgets are held by guarded pointers, as they may be deleted before the update is.
    onFigures([this, setDuration = valueSetter(duration, duration->value()),
                  setFocus = valueSetter(focus, focus->value()),
                  setFocused = valueSetter(focused, focused->value()),
                  setDistracted = valueSetter(distracted, distracted->value()), note = QPointer(note),
                  focusTile = QPointer(focus), slot = QPointer(explainerSlot),
                  lines = FocusScoreExplainer::lines(b), help = b.scoreCoverageExplanation(),
                  makeExplainer]() mutable {
        const SessionBreakdown& now = m_derivation->breakdown;
        // The lines under the tiles and the focus tile's help name durations too.
        if (const QString nowHelp = now.scoreCoverageExplanation(); focusTile && nowHelp != help) {
            help = nowHelp;
            focusTile->setHelp(help);
        }
        // The comparison is by the finished lines and not by durations, so a change too small to
        // alter the wording leaves the explainer in place.
        if (QStringList nowLines = FocusScoreExplainer::lines(now); slot && nowLines != lines) {
            lines = std::move(nowLines);
            while (QLayoutItem* item = slot->layout()->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            slot->layout()->addWidget(makeExplainer(now));
        }
        setDuration(VTFormat::compactDuration(m_session->timerDuration()));
        setFocus(replay::focusTileValue(now));
        setFocused(VTFormat::compactDuration(now.duration(SessionBreakdown::Kind::focused)));
        setDistracted(VTFormat::compactDuration(now.duration(SessionBreakdown::Kind::distracted)));
        const double scored = now.scoredDuration();
        const bool hasScore = now.focusScore().has_value();
        // The note is compared by the message it would show, for the same reason: scored time may
        // grow without changing the text.
        if (note && note->message() != FocusScoreUnavailableNote::message(scored, hasScore))
            note->setSession(scored, hasScore);
    });
    auto* content = column(16, {tiles, explainerSlot, note});
    auto* section = new VTSection(std::nullopt, std::nullopt, VTElevation::raised, nullptr, content);
    section->setObjectName(QStringLiteral("review.scoreOverview"));
    return section;
}

// Lists the kinds that have time, under a proportion bar, then the total and the method. Kinds at
// zero get no row, and the updates can alter rows but not add or remove them. pageShape() notes
// which kinds have time, so the first second of a new kind is a change of shape and not a mere new
// figure.
QWidget* ReplayView::makeStudyBreakdown()
{
    const SessionBreakdown& b = m_derivation->breakdown;
    auto* content = column(16);
    auto* layout = content->layout();
    auto* study = new VTValueRow(QStringLiteral("Study time"),
        VTFormat::compactDuration(b.focusedStudyDuration()), QString(), std::nullopt, true,
        QStringLiteral("Focused activity plus time confirmed as Studying away from computer."));
    study->setObjectName(QStringLiteral("review.breakdown.studyTime"));
    layout->addWidget(study);
    auto* accounted = new VTValueRow(QStringLiteral("Accounted activity"),
        VTFormat::compactDuration(b.accountedDuration()), QString(), std::nullopt, false,
        QStringLiteral(
            "Focused, Distracted, Neutral, Unclassified, and confirmed study away from computer."));
    accounted->setObjectName(QStringLiteral("review.breakdown.accounted"));
    layout->addWidget(accounted);

    // Used for the first drawing and for each update, so the bar's parts come from the same rule
    // both times. It captures nothing and can be copied into the update.
    auto proportions = [](const SessionBreakdown& from) {
        QList<VTProportion> parts;
        for (const auto& r : from.rowsWithTime()) {
            const auto k = replay::kindPresentation(r.kind);
            parts << VTProportion {k.identifier, k.label, r.duration, kindColor(r.kind), k.symbol};
        }
        return parts;
    };
    auto* bar = new VTProportionBar(proportions(b), 12);
    bar->setObjectName(QStringLiteral("review.breakdown.bar"));
    layout->addWidget(bar);

    // Captures by reference, which is fine as it is called before this method returns. `kinds` is
    // generic so that either list of kinds can be passed, whatever its size.
    auto group = [&](const QString& title, const auto& kinds, const QString& name) {
        std::vector<SessionBreakdown::Kind> withTime;
        for (const auto kind : kinds) {
            if (b.duration(kind) > 0)
                withTime.push_back(kind);
        }
        // A group in which no kind has time leaves out its heading too. With 1500 seconds focused
        // and none away, the page shows "On this computer" with one row and no second group.
        if (withTime.empty())
            return;
        auto* g = column(6);
        g->setObjectName(name);
        VTTextLine heading = VTTextLine::of(title, VTFont::eyebrow(), VTPalette::tertiaryText);
        heading.style.uppercase = true;
        heading.style.tracking = 0.6;
        auto* headingBlock = new VTTextBlock;
        headingBlock->setLines({heading});
        g->layout()->addWidget(headingBlock);
        for (const auto kind : withTime) {
            const auto k = replay::kindPresentation(kind);
            auto* r = new VTValueRow(k.label, VTFormat::compactDuration(b.duration(kind)), k.symbol,
                kindColor(kind), false, k.explanation);
            r->setObjectName(QStringLiteral("review.breakdown.") + k.identifier);
            // Unlike the enclosing lambda this one outlives the method, so it captures the kind by
            // value and reads the breakdown through the page.
            onFigures(
                [this, set = valueSetter(r, VTFormat::compactDuration(b.duration(kind))), kind]() mutable {
                    set(VTFormat::compactDuration(m_derivation->breakdown.duration(kind)));
                });
            g->layout()->addWidget(r);
        }
        layout->addWidget(g);
    };
    group(QStringLiteral("On this computer"), replay::onThisMacKinds,
        QStringLiteral("review.breakdown.onThisMac"));
    group(QStringLiteral("Away from your computer"), replay::awayKinds,
        QStringLiteral("review.breakdown.away"));
    layout->addWidget(new Divider(Qt::Horizontal, 0));
    auto* total = new VTValueRow(QStringLiteral("Total"),
        VTFormat::compactDuration(replay::breakdownTotal(b)), QString(), std::nullopt, true);
    total->setObjectName(QStringLiteral("review.breakdown.total"));
    layout->addWidget(total);
    // The three sums go through setters that drop unchanged texts. The bar is handed its parts at
    // each update, because its proportions can shift while the texts stay the same.
    onFigures([this, setStudy = valueSetter(study, VTFormat::compactDuration(b.focusedStudyDuration())),
                  setAccounted = valueSetter(accounted, VTFormat::compactDuration(b.accountedDuration())),
                  setTotal = valueSetter(total, VTFormat::compactDuration(replay::breakdownTotal(b))),
                  bar = QPointer(bar), proportions]() mutable {
        const SessionBreakdown& now = m_derivation->breakdown;
        setStudy(VTFormat::compactDuration(now.focusedStudyDuration()));
        setAccounted(VTFormat::compactDuration(now.accountedDuration()));
        setTotal(VTFormat::compactDuration(replay::breakdownTotal(now)));
        if (bar)
            bar->setSegments(proportions(now));
    });
    layout->addWidget(makeMethodSection());

    auto* section = new VTSection(QStringLiteral("Study breakdown"),
        QStringLiteral("Every minute of this session, accounted for once."), VTElevation::raised, nullptr,
        content);
    section->setObjectName(QStringLiteral("review.studyBreakdown"));
    return section;
}

QWidget* ReplayView::makeMethodSection()
{
    const SessionAccounting& a = m_derivation->accounting;
    auto* method = column(10);
    // Decided once, at building. pageShape() includes the same condition, so a gap that appears
    // later changes the shape of the page.
    if (replay::showsGapWarning(a)) {
        VTTextLine line = VTTextLine::of(
            QStringLiteral(
                "Vantorelle could not record part of this session, so it will not create a receipt for it."),
            VTFont::caption(), VTPalette::gold);
        line.systemImage = QStringLiteral("exclamationmark.triangle.fill");
        auto* warning = new VTTextBlock;
        warning->setObjectName(QStringLiteral("review.gapWarning"));
        warning->setLines({line});
        method->layout()->addWidget(warning);
    }
    auto* coverage = new VTValueRow(QStringLiteral("Activity coverage"), replay::activityCoverageText(a));
    coverage->setObjectName(QStringLiteral("review.method.coverage"));
    auto* recorded
        = new VTValueRow(QStringLiteral("Recorded activity"), VTFormat::compactDuration(a.recordedDuration));
    recorded->setObjectName(QStringLiteral("review.method.recorded"));
    // The label and the description below depend on the calculation version and have no update;
    // the label is part of pageShape(). Coverage and recorded time can grow with the session and
    // are updated in place.
    auto* label
        = new VTValueRow(QStringLiteral("Calculation method"), replay::methodLabel(a.calculationVersion));
    label->setObjectName(QStringLiteral("review.method.label"));
    onFigures(
        [this, setCoverage = valueSetter(coverage, replay::activityCoverageText(a)),
            setRecorded = valueSetter(recorded, VTFormat::compactDuration(a.recordedDuration))]() mutable {
            setCoverage(replay::activityCoverageText(m_derivation->accounting));
            setRecorded(VTFormat::compactDuration(m_derivation->accounting.recordedDuration));
        });
    auto* description = textBlock(replay::methodDescription(a.calculationVersion), VTFont::caption(),
        VTPalette::secondaryText, 0, QStringLiteral("review.method.description"));
    auto* detail = column(6, {coverage, recorded, label, description});
    // Index 3 lies after the three rows and before the description, which sets the text two pixels
    // further off than the rows are from one another. A row added above would need this index
    // raised.
    static_cast<QVBoxLayout*>(detail->layout())->insertSpacing(3, 2);
    auto* disclosure = new VTDisclosure(
        QStringLiteral("How this was measured"), std::nullopt, m_showsMethodDetail, detail);
    disclosure->setObjectName(QStringLiteral("review.methodDisclosure"));
    // Remembering the state is enough here: the detail was built whether open or not, and the flag
    // makes a section built later start the same way. Compare makeActivityDetails(), which has to
    // build its rows on opening.
    connect(disclosure, &VTDisclosure::expandedChanged, this,
        [this](bool expanded) { m_showsMethodDetail = expanded; });
    method->layout()->addWidget(disclosure);
    return method;
}

QWidget* ReplayView::makeTimelineSection()
{
    // The timeline takes its input from the session itself and not from the derivation, here and
    // in the update below.
    m_timeline = new AttentionTimelineView(
        AttentionTimelineInput::of(*m_session), AttentionTimelineOptions::sessionReview());
    m_timeline->setObjectName(QStringLiteral("review.timeline"));
    m_timeline->setTimeZone(m_services.timeZone);
    // Set before the signal is connected, so that restoring the selection of a rebuilt page isn't
    // taken for a new choice.
    m_timeline->setSelection(m_selectedSegmentID);
    connect(m_timeline, &AttentionTimelineView::selectionChanged, this,
        [this](const std::optional<QUuid>& id) { selectSegment(id); });
    onFigures([this] {
        if (m_timeline)
            m_timeline->setInput(AttentionTimelineInput::of(*m_session));
        // The selected stretch may have a new end or duration, or may no longer exist, so the card
        // is made again along with the timeline's new input.
        rebuildSelectionCard();
    });
    m_cardSlot = column(0);
    m_cardSlot->setObjectName(QStringLiteral("review.selectionCardSlot"));
    // A page rebuilt while a stretch is selected has its card from the start.
    rebuildSelectionCard();
    auto* section = new VTSection(QStringLiteral("Attention timeline"),
        QStringLiteral("The session in order. Hover a stretch to isolate it, or click to see what it was."),
        VTElevation::raised, nullptr, column(16, {m_timeline, m_cardSlot}));
    section->setObjectName(QStringLiteral("review.timelineSection"));
    return section;
}

void ReplayView::rebuildSelectionCard()
{
    if (!m_cardSlot)
        return;
    auto* layout = m_cardSlot->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Null when nothing is selected, when there is no derivation, or when the derivation doesn't
    // know the id. In the last case the card is hidden but the id is kept, so the card returns if
    // the segment does.
    const ActivitySegmentSnapshot* segment
        = (m_selectedSegmentID && m_derivation) ? m_derivation->segment(*m_selectedSegmentID) : nullptr;
    m_cardSlot->setVisible(segment != nullptr);
    if (segment) {
        QWidget* card = makeSelectionCard();
        layout->addWidget(card);
        // Shown now rather than at the next turn of the event loop, as a
        // widget added to a shown one would be: the page lays out with it.
        card->show();
    }
}

// Needs a selection that the derivation knows and dereferences it without a test.
// rebuildSelectionCard() calls this after checking exactly that; another caller would have to do
// the same.
QWidget* ReplayView::makeSelectionCard()
{
    const ActivitySegmentSnapshot& segment = *m_derivation->segment(*m_selectedSegmentID);
    class Card final : public QWidget
    {
    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            // The colour is resolved while painting, so the card follows a change of appearance at
            // its next repaint.
            p.setBrush(VTPalette::mutedFill.withOpacity(0.55f).resolved());
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
    };
    auto* card = new Card;
    card->setObjectName(QStringLiteral("review.selectionCard"));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(10);
    h->addWidget(new ActivityIconView(segment.fields, 26));
    const QString detail = m_derivation->stateText(segment) + QStringLiteral(" \u00B7 ")
        + timeStyle::mediumTime(segment.fields.startDate, m_services.locale, m_services.timeZone)
        + QStringLiteral(" \u2013 ")
        + timeStyle::mediumTime(segment.fields.endDate, m_services.locale, m_services.timeZone);
    // The stretch factor gives the text column the spare width, which pushes the duration and the
    // Clear link to the right edge.
    h->addWidget(column(2,
                     {textBlock(replay::segmentTitle(segment), VTFont::bodyMedium(), VTPalette::primaryText,
                          1, QStringLiteral("review.selectionCard.title")),
                         textBlock(detail, VTFont::caption(), VTPalette::secondaryText, 1,
                             QStringLiteral("review.selectionCard.detail"))}),
        1);
    h->addSpacing(10);
    h->addWidget(textBlock(VTFormat::compactDuration(segment.fields.duration), VTFont::metricSecondary(),
        VTPalette::primaryText, 1, QStringLiteral("review.selectionCard.duration")));
    auto* clear = new VTButton(VTButton::Kind::link, QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("review.clearSelection"));
    clear->setTint(VTPalette::amber);
    clear->setAccessibleName(QStringLiteral("Clear timeline selection"));
    connect(clear, &QAbstractButton::clicked, this, &ReplayView::clearSelection);
    h->addWidget(clear);
    return card;
}

QWidget* ReplayView::makeNoInputPeriodsSlot()
{
    // The time away from the computer: the no-input periods with their editor.
    auto* section = new NoInputPeriodsSection(m_services.sessionManager, m_session->id());
    section->setObjectName(QStringLiteral("review.noInputPeriods"));
    return section;
}

QWidget* ReplayView::makeActivityDetails()
{
    // Marks the span in which makeActivityContent() calls onFigures(). This section can be rebuilt
    // apart from the page, so its updates have to be told from those of the other sections. The
    // flag must be cleared again before any other section registers an update.
    m_buildingActivity = true;
    m_activitySlot = column(16);
    m_activitySlot->setObjectName(QStringLiteral("review.activityContent"));
    // Filled before the disclosure takes it, so that the page's first layout
    // already counts the rows (a page laid out short would lose its place).
    rebuildActivityContent();
    auto* disclosure = new VTDisclosure(QStringLiteral("Activity details"),
        QStringLiteral("Every application, website, and idle period Vantorelle recorded."),
        m_showsActivityDetails, m_activitySlot);
    disclosure->setObjectName(QStringLiteral("review.activityDisclosure"));
    disclosure->header()->setAccessibleDescription(
        QStringLiteral("Shows the full per-segment record for this session"));
    connect(disclosure, &VTDisclosure::expandedChanged, this, [this](bool expanded) {
        // The flag is set at once, so code that runs before the delayed rebuild already sees the
        // new state. The timer is bound to the page and is dropped if the page is deleted first.
        m_showsActivityDetails = expanded;
        // Built again on the next turn: the disclosure that sent this goes with it.
        QTimer::singleShot(0, this, [this] { rebuildActivitySection(); });
    });
    m_buildingActivity = false;
    auto* section = new VTSection(std::nullopt, std::nullopt, VTElevation::raised, nullptr, disclosure);
    section->setObjectName(QStringLiteral("review.activityDetails"));
    return section;
}

// Empties the slot and fills it for the present disclosure state and mode. Open, it holds the mode
// switch above the chosen list; closed, it holds nothing.
void ReplayView::rebuildActivityContent()
{
    if (!m_activitySlot)
        return;
    auto* layout = m_activitySlot->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Just the chosen view sets its pointer again, so at most one of the two is non-null
    // afterwards, and neither is while the details are closed.
    m_rawLog = nullptr;
    m_groupedList = nullptr;
    // Collapsed, nothing is built: a long session's rows cost nothing until opened.
    if (!m_showsActivityDetails)
        return;
    // The order of the two names is a contract with the code below: index 0 is grouped and 1 is
    // raw, both when the present mode is shown and when a click is turned back into a mode.
    auto* modes = new VTSegmentedControl(
        {replay::rawValue(replay::ActivityMode::grouped), replay::rawValue(replay::ActivityMode::raw)});
    modes->setObjectName(QStringLiteral("review.activityMode"));
    modes->setAccessibleName(QStringLiteral("Grouped or raw activity"));
    modes->setMaximumWidth(220);
    modes->setCurrentIndex(m_activityMode == replay::ActivityMode::grouped ? 0 : 1);
    connect(modes, &VTSegmentedControl::activated, this, [this](int index) {
        // On the next turn: the control that sent this is rebuilt too.
        QTimer::singleShot(0, this, [this, index] {
            setActivityMode(index == 0 ? replay::ActivityMode::grouped : replay::ActivityMode::raw);
        });
    });
    layout->addWidget(modes);
    layout->addWidget(makeActivityContent());
}

// Returns the list for the present mode, or an empty state if it would have no rows. The empty
// states register no update, because pageShape() includes whether the grouped rows and the sorted
// segments are empty: the first recorded row changes the shape.
QWidget* ReplayView::makeActivityContent()
{
    const ReplayDerivation& d = *m_derivation;
    if (m_activityMode == replay::ActivityMode::grouped) {
        if (d.groupedRows.empty()) {
            auto* empty = new QuellmarchEmptyState(QStringLiteral("No recorded activity"),
                QStringLiteral("This session has no completed activity segments to review."),
                QStringLiteral("rectangle.stack.badge.minus"), false, nullptr, nullptr);
            empty->setObjectName(QStringLiteral("review.groupedEmpty"));
            return empty;
        }
        // The list is given the shared derivation, not a copy of the rows, so it shows the same
        // figures as the other sections.
        m_groupedList = new GroupedActivityList(m_derivation, m_services.locale, m_services.timeZone);
        onFigures([this] {
            if (m_groupedList)
                m_groupedList->setDerivation(m_derivation);
        });
        return m_groupedList;
    }
    if (d.sortedSegments.empty()) {
        auto* empty = new QuellmarchEmptyState(QStringLiteral("No completed activity segments"),
            QStringLiteral("The session contains no activity rows with a positive duration."),
            QStringLiteral("list.bullet.rectangle"), false, nullptr, nullptr);
        empty->setObjectName(QStringLiteral("review.rawEmpty"));
        return empty;
    }
    // The table keeps the callback below, so it holds the page through a guarded pointer and does
    // nothing once the page is gone.
    QPointer<ReplayView> self(this);
    // The preference for PDF labels is read once, when the table is made. It is part of
    // pageShape(), so switching it counts as a change of the page's shape.
    ActivitySegmentRowActions actions {m_services.sessionManager, m_session,
        m_services.preferences.manualPDFLabelsEnabled(), m_services.showLocalPDFInBrowser,
        [self](const QUuid& id) {
            if (self)
                self->editPDFLabel(id);
        }};
    m_rawLog
        = new RawLogTable(m_derivation, std::move(actions), m_services.sessionManager.ownBundleIdentifier());
    m_rawLog->setLocale(m_services.locale, m_services.timeZone);
    // Carries a selection made in the timeline, or before a change of mode, into the new table.
    m_rawLog->setSelectedSegment(m_selectedSegmentID);
    // The selection card opens above the log: the row chosen stays where it
    // was, under the pointer, with its menu beside it.
    connect(m_rawLog, &RawLogTable::segmentChosen, this,
        [this](const QUuid& id) { keepInPlace(m_rawLog, [this, id] { selectSegment(id); }); });
    auto* scroller = new RawLogScroller(m_rawLog);
    onFigures([this, scroller = QPointer(scroller)] {
        if (!m_rawLog || !scroller)
            return;
        // The new rows go in before the height is fitted, since the height the scroller needs
        // depends on them.
        m_rawLog->setDerivation(m_derivation);
        scroller->fitHeight();
    });
    return scroller;
}

// Absent notes are shown as an empty text. No update is registered, because the notes' full text
// is part of pageShape().
QWidget* ReplayView::makeNotes()
{
    auto* notes = textBlock(m_session->notesStorage().value_or(QString()), VTFont::body(),
        VTPalette::secondaryText, 0, QStringLiteral("review.notes"));
    auto* section
        = new VTSection(QStringLiteral("Session notes"), std::nullopt, VTElevation::raised, nullptr, notes);
    section->setObjectName(QStringLiteral("review.notesSection"));
    return section;
}

// Joins into one string everything that is fixed while the widgets are built, to be compared with
// the string of the page on screen. Whatever a section decides at building and doesn't renew
// through onFigures() belongs in here; left out, it would stay stale on the page until something
// else changed the shape. Durations stay out, or a running session would give a new shape at every
// tick.
QString ReplayView::pageShape() const
{
    if (!m_session || !m_derivation)
        return QString();
    const StudySession& s = *m_session;
    const SessionBreakdown& b = m_derivation->breakdown;
    const SessionAccounting& a = m_derivation->accounting;
    // The sign before the notes keeps absent notes apart from present ones: none give "-", empty
    // ones "+", and notes that read "-" give "+-". The start date is written with 17 significant
    // digits, enough to tell any two different doubles apart.
    QStringList parts {s.id().toString(), s.subject(), s.goal(),
        s.notesStorage() ? QStringLiteral("+") + *s.notesStorage() : QStringLiteral("-"), s.statusRawValue(),
        QString::number(static_cast<int>(s.timingMode())),
        QString::number(s.startDate().secondsSinceReferenceDate(), 'g', 17),
        QString::number(canCreateReceipt()), QString::number(isSessionActive()),
        QString::number(m_services.preferences.manualPDFLabelsEnabled())};
    // The ids go in by position, so a session added, removed or moved in the list changes the
    // shape as well.
    for (const auto& option : m_sessions)
        parts << option->id().toString();
    // The focus tile's look.
    parts << QString::number(replay::focusTileIsSecondary(b));
    // Which rows the breakdown lists.
    for (const auto& r : b.rowsWithTime())
        parts << replay::kindPresentation(r.kind).identifier;
    // Just whether a kind has time is noted, as "1" or "0". Going from 0 to 1 second changes the
    // shape, since a row has to appear, while going from 61 to 62 does not and is left to the
    // row's update.
    for (const auto kind : replay::onThisMacKinds)
        parts << QString::number(b.duration(kind) > 0);
    for (const auto kind : replay::awayKinds)
        parts << QString::number(b.duration(kind) > 0);
    parts << QString::number(replay::showsGapWarning(a)) << replay::methodLabel(a.calculationVersion);
    // The activity details: open or not, which view, and whether it is empty.
    parts << QString::number(m_showsActivityDetails) << replay::rawValue(m_activityMode)
          << QString::number(m_derivation->groupedRows.empty())
          << QString::number(m_derivation->sortedSegments.empty());
    // A control character that ordinary typed text doesn't contain keeps neighbouring parts apart.
    // Joined without it, the subject "ab" with the goal "c" would equal "a" with "bc".
    return parts.join(QChar(0x1F));
}
