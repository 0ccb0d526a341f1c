#pragma once

#include <QString>

// The pseudo-application recorded while the machine, its screens or the
// user's desktop session sleep.
namespace sleepActivity {

// Its stored bundle identifier, the same in every store and backup.
inline const QString bundleIdentifier = QStringLiteral("com.apple.system.sleep");

// The name new sleep segments are stored with, and the one every sleep
// segment is shown with: stores written before hold another name under the
// same bundle identifier, and nothing compares the stored name.
inline const QString applicationName = QStringLiteral("Computer asleep");

// The name to show for a segment's application: the stored one, except for
// the sleeping machine.
inline QString displayedApplicationName(const QString& bundleIdentifier, const QString& storedName)
{
    return bundleIdentifier == sleepActivity::bundleIdentifier ? applicationName : storedName;
}

} // namespace sleepActivity
