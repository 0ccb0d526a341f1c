#include "app/design/containers/QuellmarchPage.h"

#include "app/design/containers/VTScrollReveal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

QuellmarchPage::QuellmarchPage(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
    , m_canvas(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The page scrolls vertically, with a scroll bar while its content goes
    // on past the window, and never sideways: its content follows the width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keepScrollBarClearOfCorners(this, Qt::AlignTop | Qt::AlignBottom);
    auto* layout = new QVBoxLayout(m_canvas);
    layout->setContentsMargins(padding, padding, padding, padding);
    // The header's controls and everything set at the trailing edge stay
    // where they are whether or not the page scrolls (a week with content
    // and an empty one, clicked in turn at one place).
    keepScrollBarInTrailingPadding(this, layout, padding);
    layout->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    layout->addLayout(m_row);
    layout->addStretch(1);
    setWidget(m_canvas);
    // Clear all the way down: the page shows the surface behind it. (Setting
    // the scrolled widget turns its background filling on, so this comes after.)
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_canvas->setAutoFillBackground(false);
    // Its controls take the keyboard; the page itself is no stop of Tab.
    vtRevealKeyboardFocus(this);
    setContent(content);
}

bool QuellmarchPage::scrollByKey(int key, Qt::KeyboardModifiers modifiers)
{
    modifiers &= ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
        return false;
    QAbstractSlider::SliderAction action;
    switch (key) {
    case Qt::Key_PageUp:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = QAbstractSlider::SliderToMinimum;
        break;
    case Qt::Key_End:
        action = QAbstractSlider::SliderToMaximum;
        break;
    default:
        return false;
    }
    verticalScrollBar()->triggerAction(action);
    return true;
}

void QuellmarchPage::keyPressEvent(QKeyEvent* event)
{
    if (scrollByKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

int QuellmarchPage::trailingPaddingBeside(const QScrollBar* bar, int padding)
{
    return bar->maximum() > bar->minimum() ? std::max(0, padding - bar->sizeHint().width()) : padding;
}

void QuellmarchPage::keepScrollBarInTrailingPadding(QAbstractScrollArea* area, QLayout* layout, int padding)
{
    QScrollBar* bar = area->verticalScrollBar();
    const auto keepContentWidth = [layout, bar, padding] {
        QMargins margins = layout->contentsMargins();
        const int trailing = trailingPaddingBeside(bar, padding);
        if (margins.right() == trailing)
            return;
        margins.setRight(trailing);
        layout->setContentsMargins(margins);
    };
    // The layout's widget is scrolled by the area: the connection goes with it.
    QObject* scope = layout->parentWidget() ? static_cast<QObject*>(layout->parentWidget()) : layout;
    QObject::connect(bar, &QScrollBar::rangeChanged, scope, keepContentWidth);
    keepContentWidth();
}

void QuellmarchPage::keepScrollBarClearOfCorners(QAbstractScrollArea* area, Qt::Alignment ends)
{
    // The window's content pane has rounded corners, which would cut off
    // the scroll bar's ends and its arrows: the bar stops short of them.
    for (const Qt::Alignment end : {Qt::AlignTop, Qt::AlignBottom}) {
        if (!(ends & end))
            continue;
        auto* gap = new QWidget;
        gap->setObjectName(QStringLiteral("page.scrollBarGap"));
        gap->setFixedHeight(scrollBarEndGap);
        area->addScrollBarWidget(gap, end);
    }
}

void QuellmarchPage::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    while (QLayoutItem* item = m_row->takeAt(0))
        delete item;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        // Up to 1240 wide at the leading edge; the rest of a wide page stays empty.
        content->setMaximumWidth(maximumContentWidth);
        m_row->addWidget(content, 1);
        m_row->addStretch(0);
    }
}
