#pragma once

#include "app/accounting/ReceiptEffectiveClassification.h"
#include "app/accounting/SessionAccounting.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/accounting/TrackingCalculationVersion.h"
#include "app/model/SleepActivity.h"
#include "app/model/StudyRecordEnums.h"
#include "app/session/SessionBreakdown.h"
#include "common/values/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <array>
#include <optional>

class StudySession;

// The texts and rules of the session review, pure so that tables of cases
// can pin them. Main thread or any.
namespace replay {

inline const QString passiveStudyStateText = QStringLiteral("Studying Away from Computer");
inline const QString unconfirmedStateText = QStringLiteral("Unconfirmed");
inline const QString mixedAwayStatesText = QStringLiteral("Mixed away states");
inline const QString sleepBundleIdentifier = sleepActivity::bundleIdentifier;
inline constexpr double receiptTolerance = 1.25;
inline constexpr double scoredMinimum = 60.0;

// Grouped or raw activity details; stored and compared by its text.
enum class ActivityMode { grouped, raw };
QString rawValue(ActivityMode mode);
std::optional<ActivityMode> activityMode(const QString& raw);

// The five classes in the order every menu lists them.
inline constexpr std::array classificationOrder {ActivityClassification::focused,
    ActivityClassification::distracting, ActivityClassification::neutral,
    ActivityClassification::unclassified, ActivityClassification::ignored};
QString classificationLabel(ActivityClassification classification);

QString effectiveClassText(ReceiptEffectiveClassification classification);
QString fallbackStateText(const ActivitySegmentSnapshot& segment);

// The title of one recorded segment: the host of a website, the label of a
// local PDF ("Local PDF" without one), else the application's name
// ("Unknown application" when empty).
QString segmentTitle(const ActivitySegmentSnapshot& segment);
// The raw-log title: the state for inactive time, else segmentTitle.
QString rawRowTitle(const ActivitySegmentSnapshot& segment, const QString& state);
// The browser's name for website and PDF activity, else the bundle identifier.
QString rawRowSubtitle(const ActivitySegmentSnapshot& segment);
bool isWebsiteRow(const ActivitySegmentSnapshot& segment);
bool isLocalPDFRow(const ActivitySegmentSnapshot& segment);
bool isClassificationLocked(const ActivitySegmentSnapshot& segment, const QString& ownBundleIdentifier);
// Inactive time with a confirmed state shows that state instead of a menu.
bool showsResolvedStateText(const ActivitySegmentSnapshot& segment, const QString& state);

// "87%" for 86.5: whole percent, halves away from zero.
QString coverageText(double percent);
// "Calculation v3" or "Unavailable", and the sentence that explains it.
QString methodLabel(std::optional<TrackingCalculationVersion> version);
QString methodDescription(std::optional<TrackingCalculationVersion> version);
// "—" without a timer duration, else recorded over timer, clamped to 0...100.
QString activityCoverageText(const SessionAccounting& accounting);
// The larger of uncovered and overrun time is beyond the tolerance.
bool showsGapWarning(const SessionAccounting& accounting);
// A receipt needs a positive timer and both gaps within 1.25 seconds.
bool canCreateReceipt(const SessionAccounting& accounting);
QString receiptHelp(bool canCreate);
// The focus-score tile is secondary only for a shown score resting on less
// than half of the accounted activity.
bool focusTileIsSecondary(const SessionBreakdown& breakdown);
QString focusTileValue(const SessionBreakdown& breakdown);

struct KindPresentation
{
    QString identifier;
    QString label;
    QString symbol;
    QString explanation;
};
KindPresentation kindPresentation(SessionBreakdown::Kind kind);
inline constexpr std::array onThisMacKinds {SessionBreakdown::Kind::focused,
    SessionBreakdown::Kind::distracted, SessionBreakdown::Kind::neutral, SessionBreakdown::Kind::unclassified,
    SessionBreakdown::Kind::ignored};
inline constexpr std::array awayKinds {SessionBreakdown::Kind::passiveStudy,
    SessionBreakdown::Kind::confirmedBreak, SessionBreakdown::Kind::unconfirmedNoInput,
    SessionBreakdown::Kind::systemExcluded};
// The sum of all nine rows, a negative row adding nothing.
double breakdownTotal(const SessionBreakdown& breakdown);

// Header and picker.
QString headerTitle(const QString& subject);
QString headerSubtitle(const QString& goal);
struct StatusBadgeText
{
    QString title;
    bool warning = false; // else the accent tone
};
std::optional<StatusBadgeText> statusBadge(StudySessionStatus status);
bool isActive(StudySessionStatus status);
QString pickerOptionLabel(const QString& subject, Date start, const QLocale& locale, const QTimeZone& zone);
QString summaryDateText(Date start, const QLocale& locale, const QTimeZone& zone);
bool showsNotes(const std::optional<QString>& notes);
QString deleteConfirmationMessage(
    const QString& subject, Date start, double timerDuration, const QLocale& locale, const QTimeZone& zone);

// Grouped rows.
// "9:00:00 AM–9:25:00 AM": both ends as medium times joined by an en dash.
QString timeRangeText(Date start, Date end, const QLocale& locale, const QTimeZone& zone);
// For a run whose segments are all inactive: the one state, or "Mixed away states".
std::optional<QString> awayStateText(const std::vector<QString>& rawStates, bool allInactive);
// How a grouped row's state text is painted.
enum class StateTone { green, gold, classification, secondary };
StateTone groupedStateTone(const std::optional<QString>& awayState, bool allInactive,
    std::optional<ActivityClassification> dominant);
QString groupedAccessibilityLabel(const QString& title, const QString& timeRange, const QString& total,
    const QString& state, std::size_t rawCount);

// Notes counter: user-perceived characters of the text as typed, "/5000".
QString notesCounterText(const QString& notes);
qsizetype graphemeCount(const QString& text);

} // namespace replay
