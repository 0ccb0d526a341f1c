#pragma once

// The one step the setup test recommends; the diagnostics screen carries it
// out when the user chooses it in the results sheet.
enum class SetupTestAction {
    // Write Google Chrome's host manifest again.
    repairNativeHost,
    // Open Google Chrome's extensions page.
    openChromeExtensions,
    // Ask the system for notification permission.
    requestNotifications,
    // Open the system's notification settings.
    openNotificationSettings
};
