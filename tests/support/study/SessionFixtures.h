#pragma once

#include "app/accounting/SessionSnapshot.h"
#include "app/preferences/StudyCalendar.h"
#include "tests/support/Moments.h"
#include "tests/support/QtPrinters.h"

#include <QUuid>

// Sessions as the accounting copies them, and study calendars, for the
// personal-best, greeting and receipt tests.
namespace qmtest {

inline StudyCalendar berlin()
{
    return StudyCalendar(zone("Europe/Berlin"));
}

inline StudyCalendar tokyo()
{
    return StudyCalendar(zone("Asia/Tokyo"));
}

inline ReceiptActivitySample sampleOf(Date start, double seconds, ActivityClassification c, const QString& id)
{
    return ReceiptActivitySample {
        start, start.addingSeconds(seconds), seconds, c, false, ActivitySourceType::application, id};
}

// A completed v3 timer session that counts: focused time first, then
// distracting time, covering the timer exactly. Stored totals agree.
inline SessionSnapshot countedSession(Date start, double focused, double distracted = 0.0)
{
    SessionSnapshot s;
    s.fields.id = QUuid::createUuid();
    s.fields.subject = QStringLiteral("Organic chemistry");
    s.fields.startDate = start;
    s.fields.timerDuration = focused + distracted;
    s.fields.plannedDuration = s.fields.timerDuration;
    s.fields.endDate = start.addingSeconds(s.fields.timerDuration);
    s.fields.statusRawValue = toRawValue(StudySessionStatus::completed);
    s.fields.timingModeStorage = toRawValue(SessionTimingMode::timer);
    s.fields.calculationVersionStorage = 3;
    if (focused > 0)
        s.samples.push_back(sampleOf(start, focused, ActivityClassification::focused, QStringLiteral("A")));
    if (distracted > 0) {
        s.samples.push_back(sampleOf(start.addingSeconds(focused), distracted,
            ActivityClassification::distracting, QStringLiteral("B")));
    }
    s.fields.focusedDuration = focused;
    s.fields.distractedDuration = distracted;
    if (focused + distracted >= 1.0)
        s.fields.focusScore = 100.0 * focused / (focused + distracted);
    return s;
}

} // namespace qmtest
