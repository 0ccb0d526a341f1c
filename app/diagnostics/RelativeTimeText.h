#pragma once

#include "common/values/Date.h"

#include <QString>

// A moment relative to now in English words with whole units: "now",
// "2 minutes ago", "in 5 seconds", "yesterday", "last week". The largest
// unit with a whole count is used and the count is cut, not rounded.
namespace RelativeTimeText {

QString text(Date moment, Date now);

} // namespace RelativeTimeText
