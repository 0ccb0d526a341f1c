#pragma once

#include "bridge/BrowserBridgeState.h"

#include <optional>

// What the diagnostics read from the bridge state file at one moment.
struct BrowserBridgeReading
{
    // The state file could be read.
    bool exists = false;
    // The process is alive and the state was written between 10 seconds
    // before and 2 seconds after the moment.
    bool fresh = false;
    bool pidAlive = false;
    std::optional<bridge::BrowserBridgeState> state;

    friend bool operator==(const BrowserBridgeReading&, const BrowserBridgeReading&) = default;
};
