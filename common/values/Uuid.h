#pragma once

#include <QString>
#include <QUuid>
#include <optional>

// Identifiers are written as the upper-case 36-character form
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); Qt's own form is lower case in braces.
namespace uuid {

QString toText(const QUuid& id);
QString toLowerText(const QUuid& id);
QUuid create();
QString createText();

// Accepts the 36-character form in either case, without braces; anything else
// (including the nil UUID's absence of digits being fine) is refused.
std::optional<QUuid> parse(const QString& text);

// True when `text` is exactly the upper-case 36-character form.
bool isCanonicalText(const QString& text);

} // namespace uuid
