/*
 * Turns a refusal code into the fixed English sentence that goes with it.
 */
#include "host/NativeHostError.h"

namespace host {

QString errorDescription(NativeHostError error)
{
    switch (error) {
    case NativeHostError::invalidProtocolVersion:
        return QStringLiteral("Unsupported Vantorelle native-messaging protocol version.");
    case NativeHostError::invalidRequest:
        return QStringLiteral("Malformed Vantorelle native-messaging request.");
    case NativeHostError::messageTooLarge:
        return QStringLiteral("The native-messaging request exceeds Vantorelle's size limit.");
    case NativeHostError::appUnavailable:
        return QStringLiteral("Vantorelle is not running.");
    case NativeHostError::sessionUnavailable:
        return QStringLiteral("No Vantorelle session is currently running.");
    case NativeHostError::browserNotFrontmost:
        return QStringLiteral("The reporting browser is not the frontmost application.");
    }
    // Reached just for a value that matches no enumerator, such as a cast integer. With no default
    // label, a compiler that checks enum switches can point out a new case that has no sentence
    // yet.
    return QString();
}

} // namespace host
