/*
 * Draws two banners, an error strip and a capsule that offers Undo, with small buttons and symbols
 * of their own. A click only runs the callback handed in, so neither banner hides itself. The undo
 * banner also joins the window's Tab order: followInTabOrder names the widget it comes after and
 * installs an application-wide event filter, a focus watch replaces that widget once it is gone,
 * and eventFilter moves the keyboard between it, Undo and Dismiss.
 */
#include "app/shell/ShellBanners.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/shell/ShellText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace {

// A symbol drawn by the design kit in a fixed colour.
class SymbolView final : public QWidget
{
public:
    SymbolView(const QString& name, VTColor color, int size, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_name(name)
        , m_color(color)
        , m_size(size)
    {
        setFixedSize(size + 2, size + 2);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        vtFollowAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        VTSymbol::paint(p, QRectF(rect()), m_name, m_color.resolved(), m_size);
    }

private:
    QString m_name;
    VTColor m_color;
    int m_size;
};

// Return and Enter press a focused banner button as Space does: the banner
// stands in a window, not a dialog, where no button would take them.
bool pressOnReturn(QAbstractButton* button, QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier, which is masked out; with Ctrl, Shift or Alt
    // the key is left to the button's own handler.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    // A held key presses once: its repeats are still taken, so that they go no further, but click
    // nothing.
    if (!event->isAutoRepeat())
        button->click();
    event->accept();
    return true;
}

// A plain button whose label is the "xmark" symbol.
class CloseButton final : public QToolButton
{
public:
    explicit CloseButton(QWidget* parent = nullptr)
        : QToolButton(parent)
    {
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(22, 22);
        setFocusPolicy(Qt::StrongFocus);
        vtFollowAppearance(this);
        VTFocusRing::track(this);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!pressOnReturn(this, event))
            QToolButton::keyPressEvent(event);
    }

    // Replaces the style's drawing entirely, in order: hover fill, symbol, focus ring on top. The
    // inset of 5 leaves 22 - 10 = 12 pixels, the symbol's size.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            vtPaintShape(p, QRectF(rect()), 6, VTPalette::hoverFill.resolved(), Qt::transparent, 0);
        VTSymbol::paint(p, QRectF(rect()).adjusted(5, 5, -5, -5), QStringLiteral("xmark"),
            VTPalette::secondaryText.resolved(), 12);
        if (VTFocusRing::isVisible(this))
            VTFocusRing::paint(p, QRectF(rect()), 6);
    }
};

// The banner's Undo: the platform's button, with the app's focus ring. It is
// no default button, which the platform's look would draw as if it had the
// keyboard.
class UndoButton final : public QPushButton
{
public:
    explicit UndoButton(const QString& text, QWidget* parent = nullptr)
        : QPushButton(text, parent)
    {
        setAutoDefault(false);
        setFocusPolicy(Qt::StrongFocus);
        VTFocusRing::track(this);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!pressOnReturn(this, event))
            QPushButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        // The style paints the button first; the ring goes over it, one pixel in from the widget's
        // edge.
        QPushButton::paintEvent(event);
        if (VTFocusRing::isVisible(this)) {
            QPainter p(this);
            VTFocusRing::paint(p, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
        }
    }
};

const QColor standardRed(0xFF, 0x3B, 0x30);

} // namespace

QuellmarchErrorBanner::QuellmarchErrorBanner(
    const QString& message, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("errorBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(10);
    row->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), VTColor::fixed(standardRed), 14));
    m_text = new VTTextBlock;
    m_text->setObjectName(QStringLiteral("errorBanner.message"));
    row->addWidget(m_text, 1);
    row->addSpacing(12);
    m_dismiss = new CloseButton;
    m_dismiss->setObjectName(QStringLiteral("errorBanner.dismiss"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss error"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss error"));
    row->addWidget(m_dismiss);
    connect(m_dismiss, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    vtFollowAppearance(this);
    setMessage(message);
}

void QuellmarchErrorBanner::setMessage(const QString& message)
{
    m_message = message;
    // The full text is kept in m_message, while the display stops at maximumLines.
    VTTextLine line = VTTextLine::of(message, VTFont::system(14), VTPalette::primaryText);
    line.style.maxLines = maximumLines;
    m_text->setLines({line});
}

void QuellmarchErrorBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fill = standardRed;
    // A copy of the red at 9 percent, so what lies behind shows through. The divider below it is
    // the bottom pixel row, y = 39 at a height of 40.
    fill.setAlphaF(0.09);
    p.fillRect(rect(), fill);
    p.fillRect(QRect(0, height() - 1, width(), 1), VTPalette::divider.resolved());
}

SessionDeletionUndoBanner::SessionDeletionUndoBanner(
    const QString& message, std::function<void()> undo, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("undoBanner"));
    setMaximumWidth(maximumWidth);
    auto* row = new QHBoxLayout(this);
    // The extra 8 on each side is the room for the shadow that paintEvent draws; both have to
    // change together.
    row->setContentsMargins(14 + 8, 10 + 8, 14 + 8, 10 + 8);
    row->setSpacing(12);
    row->addWidget(new SymbolView(QStringLiteral("trash"), VTPalette::primaryText, 14));
    m_text = new VTTextBlock;
    m_text->setObjectName(QStringLiteral("undoBanner.message"));
    // On the line of the buttons beside it, which are taller than the text.
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addSpacing(12);
    auto* undoButton = new UndoButton(QStringLiteral("Undo"));
    undoButton->setObjectName(QStringLiteral("undoBanner.undo"));
    row->addWidget(undoButton);
    m_undo = undoButton;
    auto* dismissButton = new CloseButton;
    dismissButton->setObjectName(QStringLiteral("undoBanner.dismiss"));
    dismissButton->setAccessibleName(QStringLiteral("Dismiss undo"));
    row->addWidget(dismissButton);
    m_dismiss = dismissButton;
    connect(undoButton, &QAbstractButton::clicked, this, [undo = std::move(undo)] {
        if (undo)
            undo();
    });
    connect(dismissButton, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    vtFollowAppearance(this);
    setMessage(message);
}

void SessionDeletionUndoBanner::setMessage(const QString& message)
{
    m_message = message;
    m_text->setLines({VTTextLine::of(message, VTFont::system(14), VTPalette::primaryText)});
}

void SessionDeletionUndoBanner::followInTabOrder(QWidget* widget)
{
    // The banner must already stand in the window, since a widget of another window is ignored and
    // the earlier place kept.
    if (!widget || widget->window() != window())
        return;
    if (!m_installed) {
        // Set up once, as a second connection would do the same work twice; later calls only
        // change the place. The filter sits on the application because the followed widget is
        // outside the banner and its keys would not be seen here otherwise.
        qApp->installEventFilter(this);
        // Once the place went (the deleted session's row), the next place
        // the keyboard is put in the window (the row now in its place) is
        // where Undo follows, whether the page gave it the keyboard before
        // the banner came or after.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // The banner's own buttons are left out: otherwise Undo could become the place that
            // Undo follows.
            if (now && now->window() == window() && !isAncestorOf(now) && !placeIsShown())
                m_followed = now;
        });
    }
    m_installed = true;
    m_followed = widget;
}

bool SessionDeletionUndoBanner::placeIsShown() const
{
    return m_followed && m_followed->isVisible() && m_followed->window() == window();
}

QWidget* SessionDeletionUndoBanner::followed() const
{
    if (placeIsShown())
        return m_followed;
    // With the place gone and no new one focused yet, the parent stands in, so Shift+Tab from Undo
    // still has somewhere to go.
    return m_installed ? parentWidget() : nullptr;
}

bool SessionDeletionUndoBanner::eventFilter(QObject* watched, QEvent* event)
{
    // Qt offers an unhandled key to the parents in turn, and this filter sees each offer; only the
    // one to the focused widget counts, so one press moves the keyboard once.
    if (event->type() != QEvent::KeyPress || !isVisible() || watched != QApplication::focusWidget())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Tab can arrive as Backtab or as Tab with Shift held; both mean back. Ctrl+Tab and the
    // like pass untouched.
    const bool back = key->key() == Qt::Key_Backtab
        || (key->key() == Qt::Key_Tab && key->modifiers().testFlag(Qt::ShiftModifier));
    const bool forward = key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier);
    if ((!forward && !back) || (key->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier))
        return false;
    // With the keyboard on the followed widget, Tab goes to Undo and a second Tab to Dismiss; a
    // third finds no next and is left to Qt's own order. Shift+Tab runs the same way back, and
    // from the followed widget it is again Qt's.
    QWidget* from = followed();
    QWidget* next = nullptr;
    if (forward && from && watched == from)
        next = m_undo;
    else if (forward && watched == m_undo)
        next = m_dismiss;
    else if (back && watched == m_dismiss)
        next = m_undo;
    else if (back && watched == m_undo && from)
        next = from;
    if (!next)
        return false;
    next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // The key is taken here, or the focused widget would act on it too and could move the keyboard
    // on again.
    return true;
}

void SessionDeletionUndoBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow: a few widening capsules of falling opacity (radius 8, no offset).
    const QRectF capsule = QRectF(rect()).adjusted(8, 8, -8, -8);
    // Widest first: at i = 8 the opacity is 0.33 * 0.16 / 8 = 0.0066 and the shape touches the
    // widget's edge; at i = 1 it is 0.0528, close to the capsule. The fills overlap, so the shadow
    // darkens inwards.
    for (int i = 8; i >= 1; --i) {
        QColor shade(0, 0, 0);
        shade.setAlphaF(0.33 * 0.16 * (9 - i) / 8.0);
        const QRectF r = capsule.adjusted(-i, -i, i, i);
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, shade);
    }
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    QColor material = VTPalette::cardBackground.resolved();
    material.setAlphaF(0.96);
    p.fillPath(path, material);
}
