#pragma once

#include <QString>
#include <optional>

namespace bridge {

// The bridge store's own refusals; each sentence is what reaches the user or
// the extension when a caller passes the error on.
enum class BrowserBridgeStoreError { tokenUnavailable, payloadTooLarge, malformedEnvelope };

QString description(BrowserBridgeStoreError error);

// Why a JSON document did not decode into a record: the key involved (empty
// for the document itself) and a short English description.
struct DecodingError
{
    QString key;
    QString description;

    friend bool operator==(const DecodingError&, const DecodingError&) = default;
};

// Any failure of a bridge file operation: one of the store's own errors, a
// POSIX error of the file system, or a document that did not decode.
class BridgeError
{
public:
    enum class Kind { store, system, decoding };

    static BridgeError store(BrowserBridgeStoreError error);
    // `code` is an errno value; 0 is taken as EIO.
    static BridgeError system(int code);
    static BridgeError decoding(DecodingError error);

    Kind kind() const { return m_kind; }
    std::optional<BrowserBridgeStoreError> storeError() const;
    int systemCode() const { return m_code; }
    const DecodingError& decodingError() const { return m_decoding; }

    // The user-facing text: the store's sentence, the system's description of
    // the errno value, or the decoding description.
    QString description() const;

    bool operator==(const BridgeError& other) const = default;
    bool operator==(BrowserBridgeStoreError error) const { return storeError() == error; }

private:
    Kind m_kind = Kind::store;
    BrowserBridgeStoreError m_store = BrowserBridgeStoreError::malformedEnvelope;
    int m_code = 0;
    DecodingError m_decoding;
};

} // namespace bridge
