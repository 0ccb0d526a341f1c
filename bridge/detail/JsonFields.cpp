/*
 * Reads UUID and Base64 fields out of JSON, and parses and writes whole documents. The field
 * readers return nothing on bad input and report the reason through fail() or typeMismatch(); the
 * document functions work without exceptions.
 */
#include "bridge/detail/JsonFields.h"

#include "common/values/Uuid.h"

namespace bridge::detail {

std::optional<QUuid> JsonFields::uuid(const char* key, bool isRequired)
{
    const std::optional<QString> text = string(key, isRequired);
    // string() found no usable text, so no second failure is added here.
    if (!text)
        return std::nullopt;
    const std::optional<QUuid> id = ::uuid::parse(*text);
    if (!id)
        fail(QString::fromLatin1(key),
            QStringLiteral("The key \"%1\" is not a UUID.").arg(QLatin1StringView(key)));
    return id;
}

std::optional<QByteArray> JsonFields::bytes(const char* key, bool isRequired)
{
    const nlohmann::json* v = isRequired ? required(key) : find(key);
    if (!v)
        return std::nullopt;
    if (!v->is_string()) {
        typeMismatch(key);
        return std::nullopt;
    }
    const std::string& s = v->get_ref<const std::string&>();
    // Borrows the characters of `s` without copying, so it must not outlive the JSON value.
    const QByteArray encoded = QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size()));
    // Padding is required: its absence makes the length not a multiple of 4.
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // The decoder alone accepts missing padding: "QQ==" passes, while "QQ" would decode too but is
    // refused for its length of 2.
    if (!decoded || encoded.size() % 4 != 0) {
        fail(QString::fromLatin1(key),
            QStringLiteral("The key \"%1\" is not Base64 text.").arg(QLatin1StringView(key)));
        return std::nullopt;
    }
    return QByteArray(decoded.decoded); // detach from `s`
}

// Malformed or empty input gives a discarded value instead of an exception, so callers must test
// is_discarded() before use.
nlohmann::json parseJson(const QByteArray& bytes)
{
    return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
        /*allow_exceptions=*/false);
}

// Indent -1 puts everything on one line, and the ordered type keeps keys in insertion order.
QByteArray compactBytes(const nlohmann::ordered_json& document)
{
    // Texts come from QString and are valid UTF-8; replacing keeps dump() from
    // ever throwing should that change.
    const std::string text = document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string uuidText(const QUuid& id)
{
    return utf8(::uuid::toText(id));
}

} // namespace bridge::detail
