/*
 * Places two widgets from the caller in private frames within one horizontal row. SidebarFrame
 * bounds its width, while ContentPane takes the remaining room, clips its content to a rounded
 * shape and keeps a border above it. Each frame has its own layout without margins, and the
 * shell's constructor adds the caller's widget to it, which makes the frame that widget's parent.
 * The shell paints the window colour beneath both, so it shows in the gaps around the pane.
 */
#include "app/design/shell/VTAppShell.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Holds the sidebar at 240–272 wide (248 ideally) on the sidebar colour.
class SidebarFrame : public VTWidget
{
public:
    explicit SidebarFrame(QWidget* parent)
        : VTWidget(parent)
    {
        setMinimumWidth(VTAppShell::sidebarMinimumWidth);
        setMaximumWidth(VTAppShell::sidebarMaximumWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Only the width is fixed here; the height still comes from the base class.
    QSize sizeHint() const override { return {VTAppShell::sidebarIdealWidth, VTWidget::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::sidebarBackground.resolved());
    }
};

// The rounded content pane: its content is clipped to the rounded shape, and
// the hairline is drawn over everything by a silent overlay.
class ContentPane : public VTWidget
{
public:
    explicit ContentPane(QWidget* parent)
        : VTWidget(parent)
    {
        // Created in the body: its own ChildAdded event reads m_border.
        m_border = new Border(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumWidth(0);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Hides the content's own minimum from the row, so wide content is clipped by the pane and
    // cannot force the shell wider.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        VTWidget::resizeEvent(event);
        // A mask clips the child widgets too, which painting a rounded background would not do. It
        // is made for one size, so each resize needs a new one.
        setMask(QRegion(vtRoundedPath(QRectF(rect()), VTAppShell::paneRadius).toFillPolygon().toPolygon()));
        // The border is not in the layout, so its geometry has to follow the pane by hand.
        m_border->setGeometry(rect());
        m_border->raise();
    }
    void childEvent(QChildEvent* event) override
    {
        VTWidget::childEvent(event);
        // A new child is stacked on top of its siblings and would cover the border, so the border
        // is raised again. The pointer is still null while the border itself is being added.
        if (event->added() && m_border)
            m_border->raise();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Fills the shape without an outline; a hairline painted here would lie under the content.
        vtPaintShape(painter, rect(), VTAppShell::paneRadius, VTPalette::contentBackground.resolved(),
            Qt::transparent, 0);
    }

private:
    class Border : public VTWidget
    {
    public:
        explicit Border(QWidget* parent)
            : VTWidget(parent)
        {
            // The border covers the whole pane, so without this it would take the clicks meant for
            // the content.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        bool vtIsSingleElement() const override { return true; }
        bool vtIsHiddenFromAccessibility() const override { return true; }
        QAccessible::Role vtAccessibleRole() const override { return QAccessible::Graphic; }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            vtPaintShape(
                painter, rect(), VTAppShell::paneRadius, Qt::transparent, VTPalette::hairline.resolved(), 1);
        }
    };
    // A QPointer starts out null, which the check in childEvent() relies on during the border's
    // construction; a plain pointer would hold an undefined value there.
    QPointer<Border> m_border;
};

} // namespace

VTAppShell::VTAppShell(QWidget* sidebar, QWidget* content, QWidget* parent)
    : VTWidget(parent)
    , m_sidebar(sidebar)
    , m_content(content)
    , m_sidebarFrame(new SidebarFrame(this))
    , m_pane(new ContentPane(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(m_sidebarFrame);
    // The pane has 18 of padding above, after and below it; the row's spacing
    // separates it from the sidebar.
    auto* paneColumn = new QVBoxLayout;
    paneColumn->setContentsMargins(0, spacing, spacing, spacing);
    paneColumn->addWidget(m_pane);
    // The stretch of 1 against the sidebar's 0 gives spare width to the pane, so the sidebar stays
    // at its ideal 248 in a wide window.
    row->addLayout(paneColumn, 1);
    // Either widget may be null, and its frame then stays empty.
    if (sidebar)
        m_sidebarFrame->layout()->addWidget(sidebar);
    if (content)
        m_pane->layout()->addWidget(content);
}

void VTAppShell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VTPalette::windowBackground.resolved());
}
