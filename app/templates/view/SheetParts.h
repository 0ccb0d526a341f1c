#pragma once

#include "app/design/controls/VTTextBlock.h"

#include <QString>

class QLineEdit;
class QWidget;
class VTButton;

// The pieces the template sheets and the setup form share: labels, message
// lines and fields, every text shown as plain text.
namespace sheetparts {

// One line of text in a font and colour, wrapping unless `maxLines` says.
VTTextBlock* text(
    const QString& text, const QFont& font, VTColor color, int maxLines = 0, QWidget* parent = nullptr);

// A red message with the warning symbol, wrapping; hidden while empty.
VTTextBlock* messageLine(const QString& objectName, QWidget* parent = nullptr);
// Sets the message and shows the line, or hides it for none.
void setMessage(VTTextBlock* line, const std::optional<QString>& message, const QString& symbol,
    VTColor color, int fontSize = 13);

// A one-line field in the kit's look.
QLineEdit* field(const QString& objectName, const QString& placeholder, const QString& accessibleName);

// A column of a label in `labelFont` and `content`, `spacing` apart.
QWidget* group(
    const QString& label, QWidget* content, int spacing = 7, VTColor labelColor = VTPalette::primaryText);

// A user's text for a menu item or a tool button, which read "&" as a
// keyboard mnemonic marker: doubled, so the "&" shows as typed.
QString literalMenuText(const QString& text);

// A tooltip that shows a user's text as typed (tooltips would otherwise
// read anything that looks like markup as rich text), on one line, or on
// the lines it was typed on, wherever the screen is wide enough for them.
QString plainToolTip(const QString& text);

// A sheet's footer: "Cancel" and the confirming button at the trailing
// edge, in that order.
struct CancelConfirmFooter
{
    QWidget* widget;
    VTButton* cancel;
    VTButton* confirm;
};
CancelConfirmFooter cancelConfirmFooter(
    const QString& confirmText, const QString& cancelObjectName, const QString& confirmObjectName);

// A minutes field at most 120 wide and the word "minutes".
QWidget* minutesRow(QLineEdit* field, int spacing);

} // namespace sheetparts
