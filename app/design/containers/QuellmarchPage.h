#pragma once

#include <QPointer>
#include <QScrollArea>

class QHBoxLayout;
class QKeyEvent;
class QLayout;
class QScrollBar;

// The scrolling page of the main window's screens: content at most 1240 wide
// at the leading edge, 40 of padding all round, on a clear background that
// shows the surface behind it. The page is no keyboard stop of its own: it
// scrolls to a control that the keyboard or the program gives focus to, and
// Page Up, Page Down, Home and End (with or without Ctrl) scroll it whatever
// control of it has the keyboard, unless that control uses the key.
class QuellmarchPage : public QScrollArea
{
    Q_OBJECT

public:
    explicit QuellmarchPage(QWidget* content, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    static constexpr int maximumContentWidth = 1240;
    static constexpr int padding = 40;
    // Room left free above and below the scroll bar (the pane's corners).
    static constexpr int scrollBarEndGap = 24;
    // Keeps `area`'s vertical scroll bar that far from its `ends` (top,
    // bottom or both): the ones that meet the pane's rounded corners.
    static void keepScrollBarClearOfCorners(QAbstractScrollArea* area, Qt::Alignment ends);

    // Keeps `area`'s vertical scroll bar in the trailing `padding` of
    // `layout` (the layout of what the area scrolls, or of a part of it
    // that spans its width) rather than narrowing what the layout holds:
    // while the area scrolls, the bar's width comes off that padding, so
    // everything laid out stays where it is as the bar comes and goes.
    static void keepScrollBarInTrailingPadding(QAbstractScrollArea* area, QLayout* layout, int padding);
    // The trailing padding left beside `bar` of `padding`: all of it while
    // the bar has nothing to scroll, else what the bar leaves of it.
    static int trailingPaddingBeside(const QScrollBar* bar, int padding);

    // Scrolls as the page's keys do; false for a key the page does not take.
    bool scrollByKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_canvas;
    QHBoxLayout* m_row;
    QPointer<QWidget> m_content;
};
