/*
 * Builds errors of one kind and turns them into text. Each factory sets the kind and the one field
 * belonging to it and leaves the others at their defaults, so the defaulted comparison finds two
 * errors with the same cause equal. Readers choose by kind.
 */
#include "bridge/BridgeError.h"

#include <cerrno>
#include <cstring>

namespace bridge {

QString description(BrowserBridgeStoreError error)
{
    switch (error) {
    case BrowserBridgeStoreError::tokenUnavailable:
        return QStringLiteral("Vantorelle is not running or its browser bridge is not ready.");
    case BrowserBridgeStoreError::payloadTooLarge:
        return QStringLiteral("The browser message exceeds Vantorelle's size limit.");
    case BrowserBridgeStoreError::malformedEnvelope:
        return QStringLiteral("The browser bridge message is malformed.");
    }
    return QString();
}

BridgeError BridgeError::store(BrowserBridgeStoreError error)
{
    BridgeError e;
    e.m_kind = Kind::store;
    e.m_store = error;
    return e;
}

BridgeError BridgeError::system(int code)
{
    BridgeError e;
    e.m_kind = Kind::system;
    // Negative codes become EIO too, so an error built here carries a positive errno: 2 stays 2,
    // while 0 and -1 both become EIO.
    e.m_code = code > 0 ? code : EIO;
    return e;
}

BridgeError BridgeError::decoding(DecodingError error)
{
    BridgeError e;
    e.m_kind = Kind::decoding;
    e.m_decoding = std::move(error);
    return e;
}

std::optional<BrowserBridgeStoreError> BridgeError::storeError() const
{
    // The kind decides, because m_store holds malformedEnvelope by default even in system and
    // decoding errors.
    if (m_kind != Kind::store)
        return std::nullopt;
    return m_store;
}

QString BridgeError::description() const
{
    switch (m_kind) {
    case Kind::store:
        return bridge::description(m_store);
    case Kind::system: {
        char buffer[256] = {};
        // The GNU variant returns a pointer that may or may not be `buffer`.
        const char* text = strerror_r(m_code, buffer, sizeof buffer);
        return QString::fromLocal8Bit(text ? text : buffer);
    }
    case Kind::decoding:
        return m_decoding.description;
    }
    return QString();
}

} // namespace bridge
