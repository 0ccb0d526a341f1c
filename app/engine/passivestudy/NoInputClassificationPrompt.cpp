#include "app/engine/passivestudy/NoInputClassificationPrompt.h"

#include "app/format/TimeStyle.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

QString NoInputClassificationPrompt::message(const QLocale& locale, const QTimeZone& zone) const
{
    const double length = gap();
    if (offersEndingSession()) {
        const QTime startTime = startDate.toQDateTime().toTimeZone(zone).time();
        return QStringLiteral("No meaningful activity was recorded after ")
            + timeStyle::shortTime(startTime, locale) + QStringLiteral(". End the session there?");
    }
    // A run whose length is not a number counts as none; it is still at
    // least a minute to the reader.
    const double seconds = std::isfinite(length) ? std::max(length, 0.0) : 0.0;
    const auto minutes = static_cast<long long>(rounding::halfAwayFromZero(seconds / 60.0));
    return QStringLiteral("You had no computer input for ")
        + text::counted(std::max(minutes, 1LL), u"minute", u"minutes")
        + QStringLiteral(". What were you doing?");
}
