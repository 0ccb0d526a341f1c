#include "app/design/containers/VTWindowContent.h"

#include "app/design/containers/VTScrollReveal.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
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

// Where the window is narrower than its content, a scrolling area of the
// content (a page) reaches past the window's right edge, and with it the
// vertical scroll bar Qt puts along that edge: the bar is moved in, to the
// edge of what the window shows, over the content there, so that the page
// can be scrolled and seen to scroll without first scrolling sideways. Qt
// places the bar again whenever the area lays itself out; it is moved in
// again each time.
class InnerBarKeeper final : public QObject
{
public:
    static InnerBarKeeper& instance()
    {
        static QPointer<InnerBarKeeper> keeper;
        if (!keeper) {
            keeper = new InnerBarKeeper(qApp);
            qApp->installEventFilter(keeper);
        }
        return *keeper;
    }

    // Lays out again each scrolling area inside `outer` that shows a
    // vertical bar, which moves the bar to where it belongs now.
    void placeAll(QScrollArea* outer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_placing || !watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            break;
        default:
            return false;
        }
        // The holder of an area's vertical bar, which is what Qt places.
        auto* area = qobject_cast<QAbstractScrollArea*>(watched->parent());
        if (!area || area->verticalScrollBar()->parentWidget() != watched)
            return false;
        place(area, static_cast<QWidget*>(watched));
        return false;
    }

private:
    using QObject::QObject;

    void place(QAbstractScrollArea* area, QWidget* bar);

    bool m_placing = false;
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
        InnerBarKeeper::instance();
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { InnerBarKeeper::instance().placeAll(this); });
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

    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        InnerBarKeeper::instance().placeAll(this);
    }

private:
    QPointer<QWidget> m_content;
    Holder* m_holder;
};

void InnerBarKeeper::placeAll(QScrollArea* outer)
{
    QWidget* holder = outer->widget();
    if (!holder)
        return;
    for (QAbstractScrollArea* area : holder->findChildren<QAbstractScrollArea*>()) {
        QWidget* bar = area->verticalScrollBar()->parentWidget();
        if (bar && bar->parentWidget() == area && bar->isVisible()) {
            // Qt's own place first, then the one the window's view asks for.
            QEvent layout(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(area, &layout);
            place(area, bar);
        }
    }
}

void InnerBarKeeper::place(QAbstractScrollArea* area, QWidget* bar)
{
    if (!bar->isVisible() || area->isRightToLeft())
        return;
    QScrollArea* outer = nullptr;
    for (QWidget* up = area->parentWidget(); up && !outer; up = up->parentWidget()) {
        if (up->objectName() == QLatin1String("windowContentScroll"))
            outer = qobject_cast<QScrollArea*>(up);
        else if (up->isWindow())
            return;
    }
    if (!outer)
        return;
    // Where Qt puts the bar: along the area's right edge, inside its frame.
    const int natural = area->width() - area->frameWidth() - bar->width();
    // How far the area reaches past the right edge of what the window shows.
    QWidget* view = outer->viewport();
    const int past = area->mapTo(view, QPoint(area->width(), 0)).x() - view->width();
    const int wanted = std::max(area->frameWidth(), natural - std::max(past, 0));
    if (bar->x() == wanted)
        return;
    m_placing = true;
    bar->move(wanted, bar->y());
    bar->raise();
    m_placing = false;
}

} // namespace

QScrollArea* vtWindowContent(QWidget* content)
{
    return new WindowContentScroll(content);
}
