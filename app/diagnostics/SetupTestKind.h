#pragma once

#include "common/RawText.h"

#include <QString>

// The checks of the setup test, in the order of the report's items; the last
// one is the verdict over the others. The raw values are the case names.
enum class SetupTestKind {
    applicationTracking,
    activitySampling,
    sessionPersistence,
    chromeApplication,
    nativeHost,
    chromeExtension,
    nativeMessaging,
    notifications,
    overallReadiness
};

template<> struct RawValueTraits<SetupTestKind>
{
    using E = SetupTestKind;
    static constexpr std::array cases {E::applicationTracking, E::activitySampling, E::sessionPersistence,
        E::chromeApplication, E::nativeHost, E::chromeExtension, E::nativeMessaging, E::notifications,
        E::overallReadiness};
    static constexpr std::array<std::string_view, 9> rawValues {"applicationTracking", "activitySampling",
        "sessionPersistence", "chromeApplication", "nativeHost", "chromeExtension", "nativeMessaging",
        "notifications", "overallReadiness"};
};

// "Computer application tracking", "Activity sampling", ...
QString title(SetupTestKind kind);
