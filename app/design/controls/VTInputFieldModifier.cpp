#include "app/design/controls/VTInputFieldModifier.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTFont.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

// As the Linux desktops do, a text cursor stops blinking (and stays shown)
// once nothing has been typed or clicked for a while: each blink draws the
// field again, so a window left open with the cursor in a field would wake
// the app twice a second for as long as it stays open. The next key or click
// brings the blinking back. One for the whole app.
class CursorBlinkTimeout final : public QObject
{
public:
    static CursorBlinkTimeout* instance()
    {
        static QPointer<CursorBlinkTimeout> made;
        if (!made && QCoreApplication::instance())
            made = new CursorBlinkTimeout(QCoreApplication::instance());
        return made;
    }

    void setTimeout(int ms)
    {
        m_timer.setInterval(ms);
        wake();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::InputMethod:
            wake();
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit CursorBlinkTimeout(QObject* parent)
        : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(VTInputFieldModifier::blinkTimeoutMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QStyleHints* hints = QGuiApplication::styleHints();
            if (m_stopped || hints->cursorFlashTime() == 0)
                return;
            m_flashTime = hints->cursorFlashTime();
            m_stopped = true;
            hints->setCursorFlashTime(0);
        });
        QCoreApplication::instance()->installEventFilter(this);
        m_timer.start();
    }

    void wake()
    {
        if (m_stopped) {
            m_stopped = false;
            QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
        }
        m_timer.start();
    }

    QTimer m_timer;
    int m_flashTime = 0;
    bool m_stopped = false;
};

} // namespace

void VTInputFieldModifier::setBlinkTimeout(int ms)
{
    if (auto* timeout = CursorBlinkTimeout::instance())
        timeout->setTimeout(ms);
}

QLineEdit* vtInputField(QLineEdit* field)
{
    CursorBlinkTimeout::instance();
    if (field && !field->findChild<VTInputFieldModifier*>(QString(), Qt::FindDirectChildrenOnly))
        new VTInputFieldModifier(field);
    return field;
}

VTInputFieldModifier::VTInputFieldModifier(QLineEdit* field)
    : QObject(field)
    , m_field(field)
{
    field->setFrame(false);
    field->setFont(VTFont::system(14));
    field->setTextMargins(horizontalPadding, 0, horizontalPadding, 0);
    field->setMinimumHeight(minimumHeight);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    VTFocusRing::track(field);
    field->installEventFilter(this);
    // A field nobody is typing in shows its text from the start (a long name
    // reads "Maximiliane Jo…", not "…Wittelsbach"): Qt puts the cursor after
    // the last character of a text it is given, and scrolls to it.
    // Only a text given to the field: one typed into it (textEdited comes
    // first) keeps the cursor where the typing is, focused or not.
    auto typed = std::make_shared<bool>(false);
    if (!field->hasFocus())
        field->setCursorPosition(0);
    QObject::connect(field, &QLineEdit::textEdited, this, [typed] { *typed = true; });
    QObject::connect(field, &QLineEdit::textChanged, this, [field, typed] {
        if (!std::exchange(*typed, false) && !field->hasFocus())
            field->setCursorPosition(0);
    });
    applyColours();
    QObject::connect(&VTAppearance::instance(), &VTAppearance::changed, this, [this] {
        applyColours();
        m_field->update();
    });
}

VTLook VTInputFieldModifier::look(bool increasedContrast)
{
    VTLook look;
    look.fill = VTPalette::controlBackground;
    look.border = increasedContrast ? VTPalette::strongBorder : VTPalette::hairline;
    look.borderWidth = increasedContrast ? 1.5 : 1.0;
    return look;
}

void VTInputFieldModifier::applyColours()
{
    // The field draws its own text with its palette; without this, text keeps
    // the desktop's colours when the app's appearance differs from them.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, VTPalette::primaryText.resolved());
    palette.setColor(QPalette::PlaceholderText, VTPalette::tertiaryText.resolved());
    palette.setColor(QPalette::Highlight, VTPalette::amber.withOpacity(0.35f).resolved());
    palette.setColor(QPalette::HighlightedText, VTPalette::primaryText.resolved());
    m_field->setPalette(palette);
}

bool VTInputFieldModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::Paint) {
        QPainter painter(m_field);
        vtPaintShape(painter, m_field->rect(), cornerRadius,
            VTResolvedLook::of(look(VTAppearance::instance().increasedContrast())));
        // Reached by the keyboard, the field shows it as every control does,
        // not by its cursor alone.
        if (VTFocusRing::isVisible(m_field))
            VTFocusRing::paint(painter, m_field->rect(), cornerRadius);
    }
    return QObject::eventFilter(watched, event);
}
