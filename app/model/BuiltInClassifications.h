#pragma once

#include "app/model/StudyRecordEnums.h"

#include <QHash>
#include <QString>
#include <optional>
#include <span>

// The classifications the app offers before the user has set any rule for
// an application or website. Constant for the life of the process; safe to
// read from any thread.

struct BuiltInApplication
{
    QString bundleIdentifier;
    QString applicationName;
    ActivityClassification classification;
    // False for a program with no Linux build, whose row stays for the rules
    // and backups that carry its identifier; the starter list leaves it out.
    bool hasLinuxProgram = true;
};

struct BuiltInWebsite
{
    QString hostname; // lower-case, no trailing dot
    QString siteName;
    ActivityClassification classification;
};

namespace builtInClassifications {

// The application rows in table order: the rows carried over from the other
// platform, each class followed by the Linux programs of the same roles.
std::span<const BuiltInApplication> applications();

// Lower-cased bundle identifier to classification, built once from the
// application rows. Look up a bundle identifier lower-cased, exact match.
const QHash<QString, ActivityClassification>& applicationLookup();

// The built-in class of an application: its bundle identifier lower-cased
// and matched exactly. Nothing when no row has it.
std::optional<ActivityClassification> applicationClassification(const QString& bundleIdentifier);

// The website rows in table order (26 rows).
std::span<const BuiltInWebsite> websites();

// The built-in class of a host name: trimmed, lower-cased and with one
// trailing dot removed, it matches a row's host exactly or as a subdomain
// (ends with "." and the row's host); the first matching row wins. Nothing
// for a blank host or when no row matches.
std::optional<ActivityClassification> websiteClassification(const QString& hostname);

} // namespace builtInClassifications
