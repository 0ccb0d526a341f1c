/*
 * Gives bridge tests a store inside a temporary folder, plus a fixed date and UUID parsing.
 */
#include "tests/bridge/BridgeTestSupport.h"

namespace bridgetest {

// Members initialise in declaration order: dir, then root, then store, each needing the one
// before.
TempBridge::TempBridge()
    : root(dir.path() + QStringLiteral("/bridge"))
    , store(root)
{ }

Date january2026()
{
    return Date::fromUnixSeconds(1767225600.0);
}

QUuid uuidFrom(const char* text)
{
    return QUuid::fromString(QLatin1StringView(text));
}

} // namespace bridgetest
