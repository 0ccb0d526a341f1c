#include "app/design/containers/VTWindowContent.h"

#include "app/design/containers/VTScrollReveal.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>

namespace {

// The smallest size `content` needs: the one set on it, else the one its
// layout asks for.
QSize smallestOf(const QWidget* content)
{
    const QSize set = content->minimumSize();
    const QSize hint = content->minimumSizeHint();
    return {set.width() > 0 ? set.width() : std::max(hint.width(), 0),
        set.height() > 0 ? set.height() : std::max(hint.height(), 0)};
}

// Holds the content at the whole size the scrolling area gives it. Without
// a layout of its own: a content whose height follows its width would
// otherwise be made as tall as that width asks for and scroll as a whole,
// where it scrolls its own parts inside the window.
class Holder final : public QWidget
{
public:
    explicit Holder(QWidget* content)
        : m_content(content)
    {
        content->setParent(this);
    }

    QSize minimumSizeHint() const override { return m_content ? smallestOf(m_content) : QSize(); }

    QSize sizeHint() const override
    {
        return m_content ? m_content->sizeHint().expandedTo(minimumSizeHint()) : QSize();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (m_content)
            m_content->setGeometry(rect());
    }

private:
    QPointer<QWidget> m_content;
};

class WindowContentScroll final : public QScrollArea
{
public:
    explicit WindowContentScroll(QWidget* content)
        : m_content(content)
        , m_holder(new Holder(content))
    {
        setObjectName(QStringLiteral("windowContentScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // The window's own background shows through, as it did round the
        // content before.
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        m_holder->setAutoFillBackground(false);
        setWidget(m_holder);
        vtRevealKeyboardFocus(this);
        // Its layout changed, or the size set on it (told to the holder).
        content->installEventFilter(this);
        m_holder->installEventFilter(this);
    }

    // The window asks for what its content needs.
    QSize minimumSizeHint() const override { return m_holder->minimumSizeHint(); }

    QSize sizeHint() const override { return m_holder->sizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The content's smallest size may have changed: so has the window's.
        if ((watched == m_content || watched == m_holder) && event->type() == QEvent::LayoutRequest) {
            m_holder->updateGeometry();
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_content;
    Holder* m_holder;
};

} // namespace

QScrollArea* vtWindowContent(QWidget* content)
{
    return new WindowContentScroll(content);
}
