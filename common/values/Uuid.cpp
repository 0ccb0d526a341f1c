#include "common/values/Uuid.h"

namespace uuid {

QString toText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString toLowerText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

QUuid create()
{
    return QUuid::createUuid();
}

QString createText()
{
    return toText(create());
}

static bool hasUuidShape(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                       || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                       || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

std::optional<QUuid> parse(const QString& text)
{
    if (!hasUuidShape(text))
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

bool isCanonicalText(const QString& text)
{
    return hasUuidShape(text) && text == text.toUpper();
}

} // namespace uuid
