#pragma once

#include <QPointer>
#include <QScrollArea>

class QHBoxLayout;

// The scrolling page of the main window's screens: content at most 1240 wide
// at the leading edge, 40 of padding all round, on a clear background that
// shows the surface behind it.
class QuellmarchPage : public QScrollArea
{
    Q_OBJECT

public:
    explicit QuellmarchPage(QWidget* content, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    static constexpr int maximumContentWidth = 1240;
    static constexpr int padding = 40;

private:
    QWidget* m_canvas;
    QHBoxLayout* m_row;
    QPointer<QWidget> m_content;
};
