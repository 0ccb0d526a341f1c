#pragma once

#include <QString>

namespace host {

// The host's own refusals of a request, in case order; each sentence is what
// the reply's "error" carries.
enum class NativeHostError {
    invalidProtocolVersion,
    invalidRequest,
    messageTooLarge,
    appUnavailable,
    sessionUnavailable,
    browserNotFrontmost
};

QString errorDescription(NativeHostError error);

} // namespace host
