#pragma once

#include "app/records/UnclassifiedActivityGroup.h"

#include <QString>

// The texts of one row of the unclassified-activity review.
namespace UnclassifiedGroupText {

// "3 segments · 5m · 1 session".
QString countsLine(const UnclassifiedActivityGroup& group);
// The subtitle, or "Unknown application" when it is empty.
QString subtitle(const UnclassifiedActivityGroup& group);
// What the row's icon is named by: the subtitle, else the title.
QString iconApplicationName(const UnclassifiedActivityGroup& group);
// The browser's bundle identifier for a page of a browser, else the group's own.
QString iconBundleIdentifier(const UnclassifiedActivityGroup& group);

} // namespace UnclassifiedGroupText
