#pragma once

#include "app/review/HistoryListModel.h"
#include "app/review/HistoryTexts.h"
#include "app/visuals/TimelinePiece.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QUuid>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class HistorySessionRow;
class StudySession;

// The history's date sections as one virtual list: section headers and
// dividers are painted, and session rows are a small pool of widgets placed
// over the part that is on screen, so 5,000 sessions cost as much as the
// dozen rows one sees. A row's timeline pieces are read when the row comes on
// screen and kept only in a small cache.
//
// The list is one Tab stop. It keeps a current row, which carries the focus
// ring while the list has the keyboard: Up and Down (Home, End, Page Up and
// Page Down) move it, Return, Enter and Space act on it as a click does, and
// the menu key opens its menu.
class HistorySessionList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    struct Callbacks
    {
        std::function<void(const std::shared_ptr<StudySession>&)> clicked;
        std::function<void(const std::shared_ptr<StudySession>&, const QPoint&)> contextMenu;
        std::function<void(const std::shared_ptr<StudySession>&)> createReceipt;
        // The session's timeline pieces; none when it has no segments.
        std::function<std::optional<std::vector<TimelinePiece>>(const StudySession&)> loadPieces;
        std::function<HistoryRowValues(const StudySession&)> values;
    };

    static constexpr int maximumWidth = 1240;
    static constexpr int sideMargin = 40;
    static constexpr int bottomMargin = 40;
    static constexpr int sectionSpacing = 24;
    static constexpr int entrySpacing = 2;
    static constexpr std::size_t pieceCacheSize = 48;

    explicit HistorySessionList(Callbacks callbacks, QWidget* parent = nullptr);
    ~HistorySessionList() override;

    // New sections (a filter, sort or list change). The scroll position is
    // kept. A row that shows the same session in the same place keeps its
    // widget and is read again only when its session is among `changed`.
    void setSections(std::vector<HistoryDateSection> sections, bool isSelecting, const QSet<QUuid>& selected,
        const QSet<QUuid>& changed = {});
    // Only the selection changed: the rows on screen are told.
    void setSelection(bool isSelecting, const QSet<QUuid>& selected);
    // Drops the cached timeline pieces of these sessions (their activity
    // changed); rows read them again when next configured.
    void forgetPieces(const QSet<QUuid>& sessions);

    const std::vector<HistoryDateSection>& sections() const { return m_sections; }
    // The rows on screen, top to bottom.
    std::vector<HistorySessionRow*> visibleRows() const;
    HistorySessionRow* rowFor(const QUuid& sessionID) const;
    // Every row widget the list made (on screen or waiting in the pool).
    int rowWidgetCount() const { return static_cast<int>(m_rowWidgets.size()); }
    std::size_t cachedPieceCount() const { return m_pieceCache.size(); }
    int contentHeight() const { return m_contentHeight; }
    // The content's column: at most 1240 wide, inset 40 at the sides.
    QRect columnRect() const;
    void scrollToSession(const QUuid& sessionID);

    // The session of the current row; none before the list first takes the
    // keyboard, or when the list is empty.
    std::shared_ptr<StudySession> currentSession() const;
    void setCurrentSession(const QUuid& sessionID);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Where the keyboard is in the list: the row that carries the ring, or
    // the one that takes it when the keyboard comes in (what a scrolling
    // area round the list brings into view).
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    struct Item
    {
        int section = 0;
        int top = 0;
        int height = 0;
        std::shared_ptr<StudySession> session; // none: the section's header
        bool firstInSection = false;
    };
    void rebuildItems();
    // Lays the rows out again for the column's width and the selection mode.
    void relayoutRows();
    // Index into m_items of what the student is looking at in the list
    // `visibleHeight` high, -1 for nothing.
    int anchorInView(int visibleHeight) const;
    void placeRows(const QSet<QUuid>& changed = {});
    void refreshHoverUnderPointer();
    void configure(HistorySessionRow* row, const Item& item);
    HistorySessionRow* takeRow();
    const std::optional<std::vector<TimelinePiece>>& piecesFor(const StudySession& session);
    int headerHeight() const;
    // Index into m_items of the current row, -1 for none.
    int currentIndex() const;
    // Index of the row the ring goes to as the keyboard comes in: the
    // current one when it is on screen, else the first on screen.
    int rowForKeyboard() const;
    // Makes the item at `index` current and scrolls it into view.
    void moveCurrent(int index);
    void ensureVisible(int index);
    // Tells the rows on screen which one carries the ring.
    void showCurrent();

    Callbacks m_callbacks;
    std::vector<HistoryDateSection> m_sections;
    bool m_isSelecting = false;
    bool m_hoverRefreshPending = false;
    QSet<QUuid> m_selected;
    std::optional<QUuid> m_current;
    // The list has taken in the keyboard it has.
    bool m_keyboardIn = false;
    // Where the current row was, for when its session leaves the list.
    int m_currentPlace = -1;
    // The session of a current row that left the list (deleted, filtered
    // out), while its place is held by the row that took it over and the
    // keys have not moved on: it takes the row back when it comes back (an
    // undone deletion).
    std::optional<QUuid> m_departed;
    std::vector<Item> m_items;
    int m_contentHeight = 0;
    int m_rowHeight = 0;
    // The list's visible height the rows were last laid out for.
    int m_laidOutHeight = 0;
    std::vector<HistorySessionRow*> m_rowWidgets; // owned by the viewport
    std::map<int, HistorySessionRow*> m_onScreen; // item index -> row
    std::vector<HistorySessionRow*> m_free;
    // Least recently used first.
    std::list<std::pair<QUuid, std::optional<std::vector<TimelinePiece>>>> m_pieceCache;
    QHash<QUuid, decltype(m_pieceCache)::iterator> m_pieceIndex;
};
