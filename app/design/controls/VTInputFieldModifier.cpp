#include "app/design/controls/VTInputFieldModifier.h"

#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTFont.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

QLineEdit* vtInputField(QLineEdit* field)
{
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
    field->installEventFilter(this);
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
    }
    return QObject::eventFilter(watched, event);
}
