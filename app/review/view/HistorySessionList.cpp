#include "app/review/view/HistorySessionList.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTText.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/model/StudySession.h"
#include "app/review/view/HistorySessionRow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

HistorySessionList::HistorySessionList(Callbacks callbacks, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("history.list"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // One Tab stop for the whole list; the ring goes round its current row.
    setFocusPolicy(Qt::StrongFocus);
    VTFocusRing::track(this);
}

HistorySessionList::~HistorySessionList() = default;

int HistorySessionList::headerHeight() const
{
    return static_cast<int>(std::ceil(QFontMetricsF(VTFont::eyebrow()).height())) + 6;
}

QRect HistorySessionList::columnRect() const
{
    const int w = std::max(0, std::min(maximumWidth, viewport()->width() - 2 * sideMargin));
    return QRect(sideMargin, 0, w, m_contentHeight);
}

void HistorySessionList::setSections(std::vector<HistoryDateSection> sections, bool isSelecting,
    const QSet<QUuid>& selected, const QSet<QUuid>& changed)
{
    const bool selectionChanged = isSelecting != m_isSelecting || selected != m_selected;
    m_sections = std::move(sections);
    m_isSelecting = isSelecting;
    m_selected = selected;
    rebuildItems();
    // A row that handed over and comes back takes its place again, as long
    // as the keys left the current row where the hand-over put it.
    if (m_departed) {
        const std::optional<QUuid> departed = std::exchange(m_departed, std::nullopt);
        const std::optional<QUuid> heir = m_current;
        m_current = departed;
        if (currentIndex() < 0) {
            m_current = heir;
            m_departed = departed;
        }
    }
    // A current row whose session left the list hands over to the row now
    // in its place, else to the one before.
    if (m_current && currentIndex() < 0) {
        m_departed = m_current;
        m_current.reset();
        const int count = static_cast<int>(m_items.size());
        for (int i = std::max(0, m_currentPlace); !m_current && i < count; ++i) {
            if (m_items[static_cast<std::size_t>(i)].session)
                m_current = m_items[static_cast<std::size_t>(i)].session->id();
        }
        for (int i = std::min(m_currentPlace, count - 1); !m_current && i >= 0; --i) {
            if (m_items[static_cast<std::size_t>(i)].session)
                m_current = m_items[static_cast<std::size_t>(i)].session->id();
        }
    }
    m_currentPlace = currentIndex();
    // Rows whose place now holds another session go back to the pool.
    for (auto it = m_onScreen.begin(); it != m_onScreen.end();) {
        const auto index = static_cast<std::size_t>(it->first);
        if (selectionChanged || index >= m_items.size()
            || m_items[index].session != it->second->content().session) {
            m_free.push_back(it->second);
            it = m_onScreen.erase(it);
        } else {
            ++it;
        }
    }
    placeRows(changed);
    viewport()->update();
}

void HistorySessionList::setSelection(bool isSelecting, const QSet<QUuid>& selected)
{
    const bool modeChanged = m_isSelecting != isSelecting;
    m_isSelecting = isSelecting;
    m_selected = selected;
    // The selection indicator takes room of its own, which may leave too
    // little for the wide row: the rows then change height.
    if (modeChanged)
        relayoutRows();
    for (auto& [index, row] : m_onScreen)
        configure(row, m_items[static_cast<std::size_t>(index)]);
    viewport()->update();
}

void HistorySessionList::relayoutRows()
{
    // Rows of another height move everything below the first: the one the
    // student was looking at keeps its place on screen, rather than the
    // offset in pixels, which would show rows from elsewhere in the list.
    // What was in view is judged by the list's height before the change: a
    // shorter list may already hide the row with the ring.
    QScrollBar* bar = verticalScrollBar();
    const int anchor = anchorInView(m_laidOutHeight);
    const int anchorOffset = anchor < 0 ? 0 : m_items[static_cast<std::size_t>(anchor)].top - bar->value();
    const bool ringInView = anchor >= 0 && anchor == currentIndex() && hasFocus();
    const int previousHeight = m_rowHeight;
    rebuildItems();
    m_laidOutHeight = viewport()->height();
    if (previousHeight != m_rowHeight) {
        for (auto& [index, row] : m_onScreen)
            m_free.push_back(row);
        m_onScreen.clear();
        if (anchor >= 0 && anchor < static_cast<int>(m_items.size()))
            bar->setValue(m_items[static_cast<std::size_t>(anchor)].top - anchorOffset);
    }
    // The row with the ring stays wholly in view, taller or with less room
    // below it: the list goes on as far as it takes, its top first where it
    // is taller than the list.
    if (ringInView && anchor < static_cast<int>(m_items.size())) {
        const Item& item = m_items[static_cast<std::size_t>(anchor)];
        if (item.top + item.height > bar->value() + m_laidOutHeight)
            bar->setValue(std::min(item.top, item.top + item.height - m_laidOutHeight));
        else if (item.top < bar->value())
            bar->setValue(item.top);
    }
    placeRows();
}

int HistorySessionList::anchorInView(int visibleHeight) const
{
    const int top = verticalScrollBar()->value();
    const int bottom = top + visibleHeight;
    // The row that carries the ring, where the keyboard is in the list.
    if (const int current = currentIndex(); current >= 0 && hasFocus()) {
        const Item& item = m_items[static_cast<std::size_t>(current)];
        if (item.top < bottom && item.top + item.height > top)
            return current;
    }
    // Else the first heading or row whose top is in view.
    const auto first = std::lower_bound(
        m_items.begin(), m_items.end(), top, [](const Item& item, int y) { return item.top < y; });
    if (first != m_items.end() && first->top < bottom)
        return static_cast<int>(first - m_items.begin());
    // A view shorter than one row: the row it shows.
    const auto under = std::lower_bound(m_items.begin(), m_items.end(), top,
        [](const Item& item, int y) { return item.top + item.height <= y; });
    return under == m_items.end() ? -1 : static_cast<int>(under - m_items.begin());
}

void HistorySessionList::forgetPieces(const QSet<QUuid>& sessions)
{
    for (const QUuid& id : sessions) {
        if (const auto it = m_pieceIndex.find(id); it != m_pieceIndex.end()) {
            m_pieceCache.erase(*it);
            m_pieceIndex.erase(it);
        }
    }
}

void HistorySessionList::rebuildItems()
{
    m_items.clear();
    const int width = columnRect().width();
    m_rowHeight = HistorySessionRow::heightFor(HistorySessionRow::arrangementFor(width, m_isSelecting));
    int y = 0;
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        if (s > 0)
            y += sectionSpacing;
        m_items.push_back(Item {static_cast<int>(s), y, headerHeight(), nullptr, false});
        y += headerHeight() + entrySpacing;
        bool first = true;
        for (const auto& session : m_sections[s].sessions) {
            m_items.push_back(Item {static_cast<int>(s), y, m_rowHeight, session, first});
            y += m_rowHeight + entrySpacing;
            first = false;
        }
    }
    m_contentHeight = m_items.empty() ? 0 : y + bottomMargin;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
}

HistorySessionRow* HistorySessionList::takeRow()
{
    if (!m_free.empty()) {
        HistorySessionRow* row = m_free.back();
        m_free.pop_back();
        return row;
    }
    auto* row = new HistorySessionRow(viewport());
    m_rowWidgets.push_back(row);
    connect(row, &HistorySessionRow::clicked, this, [this, row] {
        const auto session = row->content().session;
        if (!session)
            return;
        // The keyboard goes on from the row last clicked.
        setCurrentSession(session->id());
        if (m_callbacks.clicked)
            m_callbacks.clicked(session);
    });
    connect(row, &HistorySessionRow::contextMenuRequested, this, [this, row](const QPoint& at) {
        if (m_callbacks.contextMenu && row->content().session)
            m_callbacks.contextMenu(row->content().session, at);
    });
    connect(row, &HistorySessionRow::receiptRequested, this, [this, row] {
        if (m_callbacks.createReceipt && row->content().session)
            m_callbacks.createReceipt(row->content().session);
    });
    return row;
}

const std::optional<std::vector<TimelinePiece>>& HistorySessionList::piecesFor(const StudySession& session)
{
    if (const auto it = m_pieceIndex.find(session.id()); it != m_pieceIndex.end()) {
        m_pieceCache.splice(m_pieceCache.end(), m_pieceCache, *it);
        return (*it)->second;
    }
    std::optional<std::vector<TimelinePiece>> pieces;
    if (m_callbacks.loadPieces)
        pieces = m_callbacks.loadPieces(session);
    m_pieceCache.emplace_back(session.id(), std::move(pieces));
    m_pieceIndex.insert(session.id(), std::prev(m_pieceCache.end()));
    while (m_pieceCache.size() > pieceCacheSize) {
        m_pieceIndex.remove(m_pieceCache.front().first);
        m_pieceCache.pop_front();
    }
    return m_pieceCache.back().second;
}

void HistorySessionList::configure(HistorySessionRow* row, const Item& item)
{
    const auto& session = item.session;
    HistorySessionRow::Content content;
    content.session = session;
    content.values = m_callbacks.values ? m_callbacks.values(*session) : HistoryRowValues {};
    content.isSelecting = m_isSelecting;
    content.isSelected = m_selected.contains(session->id());
    content.showsChevron = !m_isSelecting;
    content.hasReceiptAction = !content.values.isActive;
    row->setContent(std::move(content));
    row->setPieces(piecesFor(*session));
}

void HistorySessionList::placeRows(const QSet<QUuid>& changed)
{
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const QRect column = columnRect();
    // The first item that ends below the top edge.
    const auto first = std::lower_bound(m_items.begin(), m_items.end(), top,
        [](const Item& item, int y) { return item.top + item.height <= y; });
    std::map<int, HistorySessionRow*> placed;
    for (auto it = first; it != m_items.end() && it->top < bottom; ++it) {
        if (!it->session)
            continue;
        const int index = static_cast<int>(it - m_items.begin());
        HistorySessionRow* row = nullptr;
        if (const auto found = m_onScreen.find(index); found != m_onScreen.end()) {
            row = found->second;
            m_onScreen.erase(found);
        }
        const bool fresh = row == nullptr;
        if (fresh)
            row = takeRow();
        placed.emplace(index, row);
        row->setGeometry(column.left(), it->top - top, column.width(), it->height);
        if (fresh || changed.contains(it->session->id()))
            configure(row, *it);
        row->show();
    }
    for (auto& [index, row] : m_onScreen) {
        row->hide();
        m_free.push_back(row);
    }
    m_onScreen = std::move(placed);
    for (HistorySessionRow* row : m_free) {
        row->hide();
        row->setPointerInside(false);
    }
    showCurrent();
    if (!m_hoverRefreshPending) {
        m_hoverRefreshPending = true;
        QMetaObject::invokeMethod(this, &HistorySessionList::refreshHoverUnderPointer, Qt::QueuedConnection);
    }
}

void HistorySessionList::refreshHoverUnderPointer()
{
    m_hoverRefreshPending = false;
    // Scrolling and recycling move rows under a pointer that stays where it
    // is. Qt hands the hover from row to row only when the pointer moves, and
    // a row shown in the middle of the shuffle may get an enter meant for
    // another: a move to where the pointer already is lets Qt follow the row
    // now under it, and every other row is told the pointer is not over it.
    // Nothing is hovered while a menu, a dialog or another window lies under
    // the pointer; nothing changes while a button is held, nor while a menu
    // or list is open: the move would go to it, which takes a move off its
    // items as the pointer leaving them, and drops the item the keyboard
    // chose (a running session refreshes the rows every second).
    if (!isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget())
        return;
    QWindow* handle = window()->windowHandle();
    const QPoint global = QCursor::pos();
    QWidget* under = QApplication::widgetAt(global);
    if (!handle || !under || under->window() != window()
        || !viewport()->rect().contains(viewport()->mapFromGlobal(global))) {
        under = nullptr;
    } else {
        const QPointF local = handle->mapFromGlobal(QPointF(global));
        QMouseEvent move(QEvent::MouseMove, local, local, QPointF(global), Qt::NoButton, Qt::NoButton,
            QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(handle, &move);
    }
    for (auto& [index, row] : m_onScreen)
        row->setPointerInside(under && (under == row || row->isAncestorOf(under)));
}

std::vector<HistorySessionRow*> HistorySessionList::visibleRows() const
{
    std::vector<HistorySessionRow*> rows;
    for (const auto& [index, row] : m_onScreen)
        rows.push_back(row);
    return rows;
}

HistorySessionRow* HistorySessionList::rowFor(const QUuid& sessionID) const
{
    for (const auto& [index, row] : m_onScreen) {
        if (row->content().session && row->content().session->id() == sessionID)
            return row;
    }
    return nullptr;
}

void HistorySessionList::scrollToSession(const QUuid& sessionID)
{
    for (const Item& item : m_items) {
        if (item.session && item.session->id() == sessionID) {
            verticalScrollBar()->setValue(item.top);
            return;
        }
    }
}

std::shared_ptr<StudySession> HistorySessionList::currentSession() const
{
    const int index = currentIndex();
    return index < 0 ? nullptr : m_items[static_cast<std::size_t>(index)].session;
}

void HistorySessionList::setCurrentSession(const QUuid& sessionID)
{
    m_current = sessionID;
    m_departed.reset();
    m_currentPlace = currentIndex();
    showCurrent();
}

int HistorySessionList::currentIndex() const
{
    if (!m_current)
        return -1;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].session && m_items[i].session->id() == *m_current)
            return static_cast<int>(i);
    }
    return -1;
}

void HistorySessionList::moveCurrent(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size())
        || !m_items[static_cast<std::size_t>(index)].session)
        return;
    m_current = m_items[static_cast<std::size_t>(index)].session->id();
    m_currentPlace = index;
    m_departed.reset();
    ensureVisible(index);
    showCurrent();
}

void HistorySessionList::ensureVisible(int index)
{
    const Item& item = m_items[static_cast<std::size_t>(index)];
    // The first row of a section brings its heading along.
    const int top = item.firstInSection ? item.top - headerHeight() - entrySpacing : item.top;
    const int bottom = item.top + item.height;
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

void HistorySessionList::showCurrent()
{
    const bool ring = VTFocusRing::isVisible(this);
    for (auto& [index, row] : m_onScreen) {
        const auto& session = row->content().session;
        row->setShowsFocusRing(ring && m_current && session && session->id() == *m_current);
    }
}

void HistorySessionList::keyPressEvent(QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int count = static_cast<int>(m_items.size());
    const int current = currentIndex();
    // The next row from `from` in direction `step` (headings are skipped).
    const auto rowFrom = [&](int from, int step) {
        for (int i = from; i >= 0 && i < count; i += step) {
            if (m_items[static_cast<std::size_t>(i)].session)
                return i;
        }
        return -1;
    };
    // The row nearest to `y` in the content, looking in direction `step`.
    const auto rowAt = [&](int y, int step) {
        const auto at = std::lower_bound(m_items.begin(), m_items.end(), y,
            [](const Item& item, int v) { return item.top + item.height <= v; });
        const int index = std::min(static_cast<int>(at - m_items.begin()), count - 1);
        const int found = rowFrom(index, step);
        return found >= 0 ? found : rowFrom(index, -step);
    };
    switch (event->key()) {
    case Qt::Key_Up:
        moveCurrent(current < 0 ? rowAt(verticalScrollBar()->value(), 1) : rowFrom(current - 1, -1));
        break;
    case Qt::Key_Down:
        moveCurrent(current < 0 ? rowAt(verticalScrollBar()->value(), 1) : rowFrom(current + 1, 1));
        break;
    case Qt::Key_Home:
        moveCurrent(rowFrom(0, 1));
        break;
    case Qt::Key_End:
        moveCurrent(rowFrom(count - 1, -1));
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int step = event->key() == Qt::Key_PageDown ? 1 : -1;
        const int from
            = current < 0 ? verticalScrollBar()->value() : m_items[static_cast<std::size_t>(current)].top;
        moveCurrent(rowAt(std::max(0, from + step * viewport()->height()), step));
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (const auto session = currentSession(); session && m_callbacks.clicked) {
            ensureVisible(current);
            m_callbacks.clicked(session);
        }
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

int HistorySessionList::rowForKeyboard() const
{
    const int current = currentIndex();
    const int top = verticalScrollBar()->value();
    const auto onScreen = [&](const Item& item) {
        return item.top >= top && item.top + item.height <= top + viewport()->height();
    };
    if (current >= 0 && onScreen(m_items[static_cast<std::size_t>(current)]))
        return current;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].session && m_items[i].top >= top)
            return static_cast<int>(i);
    }
    return current;
}

void HistorySessionList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_keyboardIn = true;
    // Coming in from the keyboard, the ring goes to a row one can see: the
    // current one when it is on screen, else the first on screen.
    if (event->reason() != Qt::MouseFocusReason) {
        if (const int row = rowForKeyboard(); row >= 0 && row != currentIndex())
            moveCurrent(row);
    }
    showCurrent();
}

void HistorySessionList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_keyboardIn = false;
    showCurrent();
}

QVariant HistorySessionList::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        if (const int index = m_keyboardIn ? currentIndex() : rowForKeyboard(); index >= 0) {
            const Item& item = m_items[static_cast<std::size_t>(index)];
            const QRect column = columnRect();
            return QRect(column.left(), item.top - verticalScrollBar()->value(), column.width(), item.height)
                .translated(viewport()->pos());
        }
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

void HistorySessionList::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key opens the current row's menu under the row; a click
    // between rows opens nothing (each row answers its own clicks).
    const int current = currentIndex();
    if (event->reason() != QContextMenuEvent::Keyboard || current < 0 || !m_callbacks.contextMenu) {
        event->ignore();
        return;
    }
    ensureVisible(current);
    placeRows();
    const auto session = m_items[static_cast<std::size_t>(current)].session;
    QPoint at = viewport()->mapToGlobal(QPoint(columnRect().left(), 0));
    if (HistorySessionRow* row = rowFor(session->id()))
        at = row->mapToGlobal(QPoint(HistorySessionRow::horizontalInset, row->height()));
    m_callbacks.contextMenu(session, at);
    event->accept();
}

void HistorySessionList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int top = verticalScrollBar()->value();
    const QRect exposed = event->rect().translated(0, top);
    const QRect column = columnRect();
    const QColor secondary = VTPalette::secondaryText.resolved();
    const QColor tertiary = VTPalette::tertiaryText.resolved();
    const QColor divider = VTPalette::divider.resolved();
    const auto first = std::lower_bound(m_items.begin(), m_items.end(), exposed.top(),
        [](const Item& item, int y) { return item.top + item.height <= y; });
    // A divider sits in the gap above a row that is not its section's first.
    auto begin = first == m_items.begin() ? first : std::prev(first);
    for (auto it = begin; it != m_items.end() && it->top <= exposed.bottom() + entrySpacing; ++it) {
        const int y = it->top - top;
        if (!it->session) {
            const auto& section = m_sections[static_cast<std::size_t>(it->section)];
            VTText::Style title;
            title.font = VTFont::eyebrow();
            title.tracking = 0.7;
            title.uppercase = true;
            title.maxLines = 1;
            const QString titleText = HistoryDateSection::title(section.kind);
            const VTText::Layout laid = VTText::layout(titleText, title, column.width() - 8);
            VTText::draw(painter, QPointF(column.left() + 4, y), laid.width, laid, secondary);
            VTText::Style count;
            count.font = VTFont::footnote();
            count.maxLines = 1;
            const VTText::Layout counted
                = VTText::layout(QString::number(section.sessions.size()), count, column.width());
            // On the title's first baseline.
            VTText::draw(painter,
                QPointF(column.left() + 4 + laid.width + 6, y + laid.ascent - counted.ascent), counted.width,
                counted, tertiary);
            continue;
        }
        if (!it->firstInSection) {
            const int inset = m_isSelecting ? 42 : 12;
            painter.fillRect(
                QRectF(column.left() + inset, y - entrySpacing / 2.0 - 0.5, column.width() - inset, 1),
                divider);
        }
    }
}

void HistorySessionList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayoutRows();
}

void HistorySessionList::scrollContentsBy(int, int)
{
    placeRows();
    viewport()->update();
}

bool HistorySessionList::viewportEvent(QEvent* event)
{
    return QAbstractScrollArea::viewportEvent(event);
}
