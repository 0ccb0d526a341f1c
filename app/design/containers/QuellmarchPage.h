#pragma once

#include <QPointer>
#include <QScrollArea>

class QHBoxLayout;
class QKeyEvent;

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

    // Scrolls as the page's keys do; false for a key the page does not take.
    bool scrollByKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_canvas;
    QHBoxLayout* m_row;
    QPointer<QWidget> m_content;
};
