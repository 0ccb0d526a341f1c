#pragma once

#include <QString>

// Why the update configuration of the Info dictionary cannot be used, in the
// order the rules are checked.
enum class VantorelleUpdateConfigurationError {
    missingFeedURL,
    invalidFeedURL,
    missingPublicKey,
    invalidPublicKey
};

// The one sentence the user sees for each case.
QString errorDescription(VantorelleUpdateConfigurationError error);
