#pragma once

#include "app/accounting/ReceiptEffectiveClassification.h"
#include "common/values/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <optional>

// One interval of a session's time as the attention timeline draws it: where
// it lies on the track (as fractions of the track's width), its class and
// what its texts say.
struct TimelinePiece
{
    // The stable identifier of the stretch it was cut from, "|" and its start
    // in seconds since 2001 (shortest round-trip form): unique in one list.
    QString id;
    // The activity segment it came from; absent when none has its identifier.
    std::optional<QUuid> segmentID;
    // Where it begins, from the leading edge, 0 to 1.
    double offset = 0.0;
    // Its width; never negative and never past the track's end.
    double fraction = 0.0;
    ReceiptEffectiveClassification classification = ReceiptEffectiveClassification::unclassified;
    // The segment's application name, or "Recorded activity" without a segment.
    QString applicationName;
    // The stretch's own start and end (not clipped to the track) and length.
    Date startDate;
    Date endDate;
    double duration = 0.0;

    // The display name of a class: "Focused", "Distracted", …, "Unconfirmed"
    // for unlabelled time without input.
    static QString classificationTitle(ReceiptEffectiveClassification classification);
    QString classificationTitle() const { return classificationTitle(classification); }

    // "Safari · Focused · 2:05:09 PM · 5m 3s": the start with seconds.
    QString tooltip(
        const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    // "Focused, 5m 3s, starting 2:05 PM".
    QString accessibilityLabel(
        const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    friend bool operator==(const TimelinePiece&, const TimelinePiece&) = default;
};
