#include "app/shell/StorageUnavailableView.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/tokens/VTFont.h"
#include "app/shell/ShellText.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

StorageUnavailableView::StorageUnavailableView(
    const QString& message, std::function<void()> quit, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
{
    setObjectName(QStringLiteral("storageUnavailable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    column->setFixedWidth(fixedWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* headline = new VTTextBlock;
    headline->setObjectName(QStringLiteral("storageUnavailable.headline"));
    VTTextLine line = VTTextLine::of(QStringLiteral("Vantorelle could not start"),
        VTFont::system(15, VTFont::Weight::semibold), VTColor::fixed(0xFFFF9500));
    line.systemImage = QStringLiteral("exclamationmark.triangle.fill");
    headline->setLines({line});
    layout->addWidget(headline);
    auto* text = shellText(message, VTFont::caption(), VTPalette::secondaryText);
    text->setObjectName(QStringLiteral("storageUnavailable.message"));
    layout->addWidget(text);
    m_quit = new QPushButton(QStringLiteral("Quit"));
    m_quit->setObjectName(QStringLiteral("storageUnavailable.quit"));
    connect(m_quit, &QPushButton::clicked, this, [quit = std::move(quit)] {
        if (quit)
            quit();
    });
    // The app's ring rather than the style's thin frame; tracking it also
    // gives it Return and keypad Enter, which a push button outside a
    // dialog leaves alone.
    VTFocusRing::drawOver(m_quit, quitFocusRadius);
    layout->addWidget(m_quit, 0, Qt::AlignLeft);
    outer->addWidget(column, 0, Qt::AlignCenter);
}

void StorageUnavailableView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Nothing else here takes the keyboard: without this, Return and Enter
    // in a window that has just opened on this screen went nowhere.
    const QWidget* focus = window()->focusWidget();
    if (m_quit->isEnabled() && !(focus && isAncestorOf(focus)))
        m_quit->setFocus(Qt::OtherFocusReason);
}

void StorageUnavailableView::keyPressEvent(QKeyEvent* event)
{
    // Where the ring does not show (the panel opened by a click on the
    // tray's item), Return reaches the screen, whose default is Quit.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (!event->isAutoRepeat() && m_quit->isEnabled())
            m_quit->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
