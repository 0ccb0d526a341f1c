/*
 * Builds the confirmation sentence for a relabelling from the range's length and its new state;
 * the previous state plays no part in the text.
 */
#include "app/engine/passivestudy/StudyStateEdit.h"

#include "app/format/VTFormat.h"

#include <algorithm>

QString StudyStateEdit::summary() const
{
    const QString length = VTFormat::compactDuration(std::max(0.0, endDate.secondsSince(startDate)));
    if (!newState)
        return length + QStringLiteral(" returned to Unconfirmed");
    switch (*newState) {
    case ConfirmedStudyState::confirmedBreak:
        return length + QStringLiteral(" marked as ") + QStringLiteral("Break");
    case ConfirmedStudyState::passiveStudy:
        return length + QStringLiteral(" marked as ") + QStringLiteral("Studying away from computer");
    }
    // A state outside the two known ones leaves just the length.
    return length;
}
