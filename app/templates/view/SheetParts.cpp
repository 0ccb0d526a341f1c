#include "app/templates/view/SheetParts.h"

#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/tokens/VTFont.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace sheetparts {

VTTextBlock* text(const QString& text, const QFont& font, VTColor color, int maxLines, QWidget* parent)
{
    auto* block = new VTTextBlock(parent);
    VTTextLine line = VTTextLine::of(text, font, color);
    line.style.maxLines = maxLines;
    block->setLines({line});
    return block;
}

VTTextBlock* messageLine(const QString& objectName, QWidget* parent)
{
    auto* block = new VTTextBlock(parent);
    block->setObjectName(objectName);
    block->hide();
    return block;
}

void setMessage(VTTextBlock* line, const std::optional<QString>& message, const QString& symbol,
    VTColor color, int fontSize)
{
    if (!message) {
        line->setLines({});
        line->setAccessibleName(QString());
        line->hide();
        return;
    }
    VTTextLine text = VTTextLine::of(*message, VTFont::system(fontSize), color);
    text.systemImage = symbol;
    line->setLines({text});
    line->show();
    // A message in a sheet must be seen: the sheet grows for it, or scrolls
    // to it where the screen ends.
    vtRevealInSheet(line);
}

QLineEdit* field(const QString& objectName, const QString& placeholder, const QString& accessibleName)
{
    auto* edit = vtInputField(new QLineEdit);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(accessibleName);
    return edit;
}

QWidget* group(const QString& label, QWidget* content, int spacing, VTColor labelColor)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(text(label, VTFont::bodyMedium(), labelColor, 1));
    layout->addWidget(content);
    return holder;
}

CancelConfirmFooter cancelConfirmFooter(
    const QString& confirmText, const QString& cancelObjectName, const QString& confirmObjectName)
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* cancel = new VTButton(VTButton::Kind::secondary, QStringLiteral("Cancel"));
    cancel->setObjectName(cancelObjectName);
    auto* confirm = new VTButton(VTButton::Kind::primary, confirmText);
    confirm->setObjectName(confirmObjectName);
    row->addWidget(cancel);
    row->addWidget(confirm);
    return {footer, cancel, confirm};
}

QString literalMenuText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

QString plainToolTip(const QString& text)
{
    // Qt keeps plain text on its lines unless one is wider than the screen,
    // but wraps rich text at a width of its own, far short of the screen
    // ("Use Reading: Biology, 37m 30s" took two lines). So a text stays
    // plain unless Qt would read it as markup; only then is it escaped, and
    // kept on its lines while the widest fits the narrowest screen.
    if (!Qt::mightBeRichText(text))
        return text;
    int screenWidth = std::numeric_limits<int>::max();
    for (const QScreen* screen : QGuiApplication::screens())
        screenWidth = std::min(screenWidth, screen->geometry().width());
    const QFontMetrics metrics(QToolTip::font());
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The tip's frame and margins.
    constexpr int tipPadding = 16;
    if (widest + tipPadding <= screenWidth)
        return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QWidget* minutesRow(QLineEdit* field, int spacing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    field->setMaximumWidth(120);
    field->setPlaceholderText(QStringLiteral("Minutes"));
    layout->addWidget(field, 1, Qt::AlignVCenter);
    auto* word = text(QStringLiteral("minutes"), VTFont::body(), VTPalette::secondaryText, 1);
    word->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(word, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

} // namespace sheetparts
