#pragma once

#include "app/design/controls/StatusBadge.h"
#include "app/design/shell/VTSessionTimer.h"
#include "app/model/StudyRecordEnums.h"
#include "common/browser/BrowserActivityEnums.h"

#include <QString>
#include <optional>

class StudySession;

// Everything the live session card shows that is worked out from the
// session and the engine's published current activity, recomputed at each
// update.
struct LiveSessionCardValues
{
    QString title;
    std::optional<QString> goal;
    VTSessionTimer::Mode mode = VTSessionTimer::Mode::elapsed;
    double progress = 0.0;
    double remaining = 0.0;
    QString time;
    QString status;
    bool isPaused = false;
    QString primaryTitle;
    QString primarySymbol;

    static LiveSessionCardValues make(const StudySession& session);

    struct Badge
    {
        QString title;
        QuellmarchStatusTone tone;
        friend bool operator==(const Badge&, const Badge&) = default;
    };
    static Badge badge(ActivityClassification classification, bool isInactive);

    // localPDF, else website, else application.
    static bridge::ActivitySourceType source(bool hasPDF, bool hasHostname);
    static QString statusWord(StudySessionStatus status);
};
