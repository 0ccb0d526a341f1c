#pragma once

#include "app/browser/BrowserActivityResolution.h"
#include "common/values/Date.h"

// One resolution and the moment it took effect (when the update was made or
// the browser event was received); the session engine dates the activity
// change back to it, by at most 15 seconds.
struct BrowserResolutionUpdate
{
    BrowserActivityResolution resolution = BrowserActivityResolution::unchanged();
    Date receivedAt;

    friend bool operator==(const BrowserResolutionUpdate&, const BrowserResolutionUpdate&) = default;
};
