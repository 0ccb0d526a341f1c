/*
 * Loads the user's settings from a defaults store into fields, and carries each change to
 * observers and back to that store. The property setters are thin: each hands its field, signal
 * and a write lambda to assign or assignUnchanged, and assign fixes the order of signal,
 * normalisation and write. One clamping helper serves both construction and the setters, so a
 * number read and a number set obey the same limits. The celebrated sessions and the goal
 * acknowledgement have no field; they are looked up in the defaults at each check and written when
 * something new is recorded.
 */
#include "app/preferences/PreferencesStore.h"

#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferenceKeys.h"
#include "app/preferences/StudyCalendar.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "common/values/TextMetrics.h"
#include "common/values/Uuid.h"

#include <algorithm>
#include <cmath>

namespace keys = preferenceKeys;

namespace {

// Brings a number into its range, with the fallback standing in for NaN and the infinities. For
// the default duration, 30 becomes 60, while infinity becomes 1500 and not the maximum of 86400.
// The minimum must not exceed the maximum, or std::clamp is undefined.
double clampedNumber(double value, double fallback, double minimum, double maximum)
{
    // std::clamp would let NaN through, since every comparison with it is false, so this test has
    // to come first.
    if (!std::isfinite(value))
        value = fallback;
    return std::clamp(value, minimum, maximum);
}

// A missing number starts as the fallback and is then clamped like a stored one, so the result
// lies in the range whatever the defaults hold.
double storedNumber(
    const UserDefaults& defaults, QLatin1StringView key, double fallback, double minimum, double maximum)
{
    return clampedNumber(defaults.numberValue(key).value_or(fallback), fallback, minimum, maximum);
}

// Merges "no value" with "empty text", for the settings where the two need no telling apart.
QString storedText(const UserDefaults& defaults, QLatin1StringView key)
{
    return defaults.stringValue(key).value_or(QString());
}

// A missing study mode is the preference default; a text nobody knows is
// computer-based, the one mode that needs no confirmation of time away.
StudySessionMode storedStudyMode(const UserDefaults& defaults)
{
    const auto raw = defaults.stringValue(keys::defaultStudyMode);
    if (!raw)
        return StudySessionMode::mixedStudy;
    return fromRawValue<StudySessionMode>(*raw).value_or(StudySessionMode::computerBased);
}

// The normaliser that changes nothing: its result equals the input, so assign goes straight on to
// the write after a single signal.
template<typename T> T same(const T& value)
{
    return value;
}

} // namespace

// Sets the fields directly and not through the setters, which would emit signals and write every
// key back. The fallbacks for the plain switches, numbers and modes repeat what resetAll assigns,
// so a changed default has to be changed in both places.
PreferencesStore::PreferencesStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    const UserDefaults& d = defaults;
    m_launchAtLogin = d.boolValue(keys::launchAtLogin).value_or(false);
    m_startHidden = d.boolValue(keys::startHidden).value_or(false);
    // A text that names no appearance ends as the system one.
    m_appearance = fromRawValue<QuellmarchAppearance>(storedText(d, keys::appearance))
                       .value_or(QuellmarchAppearance::system);
    // A stored 10 is read as 60 here, but the defaults keep the 10 until the duration is next
    // assigned.
    m_defaultDuration = storedNumber(
        d, keys::defaultDuration, defaultDurationDefault, defaultDurationMinimum, defaultDurationMaximum);
    m_rememberLastDuration = d.boolValue(keys::rememberLastDuration).value_or(false);
    // Texts read as stored; the length cuts apply on the next assignment.
    m_defaultSubject = storedText(d, keys::defaultSubject);
    // Stores written before the setup test was left out may hold its subject.
    if (analytics::isSetupTestSubject(m_defaultSubject))
        m_defaultSubject.clear();
    m_rememberLastSubject = d.boolValue(keys::rememberLastSubject).value_or(false);
    m_defaultGoal = storedText(d, keys::defaultGoal);
    m_rememberLastGoal = d.boolValue(keys::rememberLastGoal).value_or(false);
    m_defaultStudyMode = storedStudyMode(d);
    // Only the exact text "open_ended" selects the open-ended mode; a missing or different text
    // means a timer. setLastTimingMode writes toRawValue's text, so the two spellings have to stay
    // in step.
    m_lastTimingMode = storedText(d, keys::lastTimingMode) == QLatin1String("open_ended")
        ? SessionTimingMode::openEnded
        : SessionTimingMode::timer;
    m_hasSeenPassiveStudyIntroduction = d.boolValue(keys::hasSeenPassiveStudyIntroduction).value_or(false);
    m_globalHotkeyEnabled = d.boolValue(keys::globalHotkeyEnabled).value_or(false);
    // Both halves are passed as optionals, so that validated judges the pair as a whole, a missing
    // half included, instead of each half getting a fallback of its own.
    m_globalHotkey = GlobalHotkeyBinding::validated(
        d.integerValue(keys::globalHotkeyKeyCode), d.integerValue(keys::globalHotkeyModifiers));
    m_passiveStudyPromptThreshold
        = storedNumber(d, keys::passiveStudyPromptThreshold, passiveStudyPromptThresholdDefault,
            passiveStudyPromptThresholdMinimum, passiveStudyPromptThresholdMaximum);
    m_inactivityThreshold = storedNumber(d, keys::inactivityThreshold, inactivityThresholdDefault,
        inactivityThresholdMinimum, inactivityThresholdMaximum);
    // Two fallbacks are at work: a missing number counts as 600 seconds, and a number that matches
    // no choice becomes ten minutes. The qualifier before :: is looked up among namespaces and
    // types only, so the member function longSleep() does not get in the way.
    m_longSleep = longSleep::fromSeconds(d.integerValue(keys::longSleep).value_or(600))
                      .value_or(LongSleepPreference::tenMinutes);
    m_notificationsEnabled = d.boolValue(keys::notificationsEnabled).value_or(false);
    m_notificationsIncludeSubject = d.boolValue(keys::notificationsIncludeSubject).value_or(false);
    m_browserTrackingEnabled = d.boolValue(keys::browserTrackingEnabled).value_or(true);
    m_hostnameTrackingEnabled = d.boolValue(keys::hostnameTrackingEnabled).value_or(true);
    m_localPDFDetectionEnabled = d.boolValue(keys::localPDFDetectionEnabled).value_or(true);
    m_manualPDFLabelsEnabled = d.boolValue(keys::manualPDFLabelsEnabled).value_or(true);
    m_pauseAllBrowserTracking = d.boolValue(keys::pauseAllBrowserTracking).value_or(false);
    m_onboardingCompletedVersion = d.integerValue(keys::onboardingCompletedVersion).value_or(0);
    m_onboardingLastStep = d.integerValue(keys::onboardingLastStep).value_or(0);
    // Unlike the subject and goal above, the name is normalised already on reading.
    m_firstName = normalizedName(storedText(d, keys::firstName));
    // A missing goal reads as 0, meaning none; a stored 900 reads as 720 and a negative number as
    // 1.
    m_dailyStudyGoalMinutes
        = normalizedDailyStudyGoalMinutes(d.integerValue(keys::dailyStudyGoalMinutes).value_or(0));
    m_sessionCelebrationsEnabled = d.boolValue(keys::sessionCelebrationsEnabled).value_or(true);
    m_insightsAIPhrasingEnabled = d.boolValue(keys::insightsAIPhrasingEnabled).value_or(false);
    // Never read: no provider exists yet.
    m_insightsAIProviderIdentifier = QStringLiteral("none");
}

PreferencesStore::~PreferencesStore() = default;

// The setter: tell observers, then normalise. A changed value is assigned
// again, so the value before normalisation is never written.
template<typename T, typename Signal, typename Normalize, typename Store>
void PreferencesStore::assign(T& field, T value, Signal signal, Normalize normalize, Store store)
{
    // The field changes before the signal, so an observer that calls the getter sees the value it
    // is being told about.
    field = std::move(value);
    // A copy, because some signals pass a reference: a slot that assigns the property again would
    // otherwise change the value under the slots still to run.
    const T notified = field;
    emit(this->*signal)(notified);
    // An observer may have assigned again meanwhile; the current value counts.
    const T current = field;
    // Normalising must settle after a few rounds, since a result that kept changing would recurse
    // without end. Setting the default duration to 30 announces 30, gives 60 here, announces 60 in
    // the inner call, and finds 60 unchanged there.
    T normalized = normalize(current);
    // Written with == so that it also holds for NaN, which equals nothing: the number normalisers
    // replace NaN with the default, and the next round ends.
    if (!(normalized == current)) {
        assign(field, std::move(normalized), signal, normalize, store);
        // The inner call has already written the settled value; going on would write the one
        // before normalisation over it.
        return;
    }
    // Runs after the signal, so an observer that looks into the defaults from its slot still finds
    // the earlier value there.
    store(current);
}

// For settings where each value of the type is acceptable. The type still needs ==, because assign
// compares before it writes.
template<typename T, typename Signal, typename Store>
void PreferencesStore::assignUnchanged(T& field, T value, Signal signal, Store store)
{
    assign(field, std::move(value), signal, same<T>, store);
}

void PreferencesStore::storeBool(QLatin1StringView key, bool value)
{
    m_defaults.setBool(key, value);
}

void PreferencesStore::setLaunchAtLogin(bool value)
{
    // The lambda captures this but is not kept: assign calls it before the setter returns.
    assignUnchanged(m_launchAtLogin, value, &PreferencesStore::launchAtLoginChanged,
        [this](bool v) { storeBool(keys::launchAtLogin, v); });
}

void PreferencesStore::setStartHidden(bool value)
{
    assignUnchanged(m_startHidden, value, &PreferencesStore::startHiddenChanged,
        [this](bool v) { storeBool(keys::startHidden, v); });
}

void PreferencesStore::setAppearance(QuellmarchAppearance value)
{
    // Saved as text; the constructor's fromRawValue has to know every text that toRawValue gives,
    // or the choice is lost at the next start.
    assignUnchanged(m_appearance, value, &PreferencesStore::appearanceChanged,
        [this](QuellmarchAppearance v) { m_defaults.setString(keys::appearance, toRawValue(v)); });
}

void PreferencesStore::setDefaultDuration(double value)
{
    assign(m_defaultDuration, value, &PreferencesStore::defaultDurationChanged, normalizedDefaultDuration,
        [this](double v) { m_defaults.setNumber(keys::defaultDuration, v); });
}

void PreferencesStore::setRememberLastDuration(bool value)
{
    assignUnchanged(m_rememberLastDuration, value, &PreferencesStore::rememberLastDurationChanged,
        [this](bool v) { storeBool(keys::rememberLastDuration, v); });
}

void PreferencesStore::setDefaultSubject(const QString& value)
{
    // A text longer than 120 is announced twice, first whole and then cut, and only the cut one
    // reaches the defaults.
    assign(
        m_defaultSubject, value, &PreferencesStore::defaultSubjectChanged,
        [](const QString& v) { return text::graphemePrefix(v, defaultSubjectMaximumLength); },
        [this](const QString& v) { m_defaults.setString(keys::defaultSubject, v); });
}

void PreferencesStore::setRememberLastSubject(bool value)
{
    assignUnchanged(m_rememberLastSubject, value, &PreferencesStore::rememberLastSubjectChanged,
        [this](bool v) { storeBool(keys::rememberLastSubject, v); });
}

void PreferencesStore::setDefaultGoal(const QString& value)
{
    assign(
        m_defaultGoal, value, &PreferencesStore::defaultGoalChanged,
        [](const QString& v) { return text::graphemePrefix(v, defaultGoalMaximumLength); },
        [this](const QString& v) { m_defaults.setString(keys::defaultGoal, v); });
}

void PreferencesStore::setRememberLastGoal(bool value)
{
    assignUnchanged(m_rememberLastGoal, value, &PreferencesStore::rememberLastGoalChanged,
        [this](bool v) { storeBool(keys::rememberLastGoal, v); });
}

void PreferencesStore::setDefaultStudyMode(StudySessionMode value)
{
    assignUnchanged(m_defaultStudyMode, value, &PreferencesStore::defaultStudyModeChanged,
        [this](StudySessionMode v) { m_defaults.setString(keys::defaultStudyMode, toRawValue(v)); });
}

void PreferencesStore::setLastTimingMode(SessionTimingMode value)
{
    assignUnchanged(m_lastTimingMode, value, &PreferencesStore::lastTimingModeChanged,
        [this](SessionTimingMode v) { m_defaults.setString(keys::lastTimingMode, toRawValue(v)); });
}

void PreferencesStore::setHasSeenPassiveStudyIntroduction(bool value)
{
    assignUnchanged(m_hasSeenPassiveStudyIntroduction, value,
        &PreferencesStore::hasSeenPassiveStudyIntroductionChanged,
        [this](bool v) { storeBool(keys::hasSeenPassiveStudyIntroduction, v); });
}

void PreferencesStore::setGlobalHotkeyStatusMessage(const std::optional<QString>& value)
{
    // Goes through the common path for the sake of the signal. The write step is empty because
    // this message has no key, and for the same reason resetAll does not touch it.
    assignUnchanged(m_globalHotkeyStatusMessage, value, &PreferencesStore::globalHotkeyStatusMessageChanged,
        [](const std::optional<QString>&) {});
}

void PreferencesStore::setGlobalHotkeyEnabled(bool value)
{
    assignUnchanged(m_globalHotkeyEnabled, value, &PreferencesStore::globalHotkeyEnabledChanged,
        [this](bool v) { storeBool(keys::globalHotkeyEnabled, v); });
}

void PreferencesStore::setGlobalHotkey(const GlobalHotkeyBinding& value)
{
    // Written as given: only reading validates a binding.
    assignUnchanged(
        m_globalHotkey, value, &PreferencesStore::globalHotkeyChanged, [this](const GlobalHotkeyBinding& v) {
            // The two keys form one binding and are written one after the other, after observers
            // have been told.
            m_defaults.setInteger(keys::globalHotkeyKeyCode, v.keyCode);
            m_defaults.setInteger(keys::globalHotkeyModifiers, v.modifiers);
        });
}

void PreferencesStore::setPassiveStudyPromptThreshold(double value)
{
    // 300 is both the default and the lower limit, so this setting can only be raised from its
    // default, up to 3600.
    assign(m_passiveStudyPromptThreshold, value, &PreferencesStore::passiveStudyPromptThresholdChanged,
        normalizedPassiveStudyPromptThreshold,
        [this](double v) { m_defaults.setNumber(keys::passiveStudyPromptThreshold, v); });
}

void PreferencesStore::setInactivityThreshold(double value)
{
    assign(m_inactivityThreshold, value, &PreferencesStore::inactivityThresholdChanged,
        normalizedInactivityThreshold,
        [this](double v) { m_defaults.setNumber(keys::inactivityThreshold, v); });
}

void PreferencesStore::setNoInputThresholdsForTesting(double inactivity, double prompt)
{
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // numbers. If either value is bad, neither is applied.
    if (!(inactivity > 0) || !(prompt > 0))
        return;
    // Bypasses assign, whose normalisation would lift an inactivity of 5 to 90. Both fields are
    // set before the first signal, so an observer of either one sees the new pair.
    m_inactivityThreshold = inactivity;
    m_passiveStudyPromptThreshold = prompt;
    emit inactivityThresholdChanged(inactivity);
    emit passiveStudyPromptThresholdChanged(prompt);
}

void PreferencesStore::setLongSleep(LongSleepPreference value)
{
    // Stored as seconds, the form that fromSeconds reads in the constructor.
    assignUnchanged(m_longSleep, value, &PreferencesStore::longSleepChanged,
        [this](LongSleepPreference v) { m_defaults.setInteger(keys::longSleep, longSleep::seconds(v)); });
}

void PreferencesStore::setNotificationsEnabled(bool value)
{
    assignUnchanged(m_notificationsEnabled, value, &PreferencesStore::notificationsEnabledChanged,
        [this](bool v) { storeBool(keys::notificationsEnabled, v); });
}

void PreferencesStore::setNotificationsIncludeSubject(bool value)
{
    assignUnchanged(m_notificationsIncludeSubject, value,
        &PreferencesStore::notificationsIncludeSubjectChanged,
        [this](bool v) { storeBool(keys::notificationsIncludeSubject, v); });
}

void PreferencesStore::setBrowserTrackingEnabled(bool value)
{
    assignUnchanged(m_browserTrackingEnabled, value, &PreferencesStore::browserTrackingEnabledChanged,
        [this](bool v) { storeBool(keys::browserTrackingEnabled, v); });
}

void PreferencesStore::setHostnameTrackingEnabled(bool value)
{
    assignUnchanged(m_hostnameTrackingEnabled, value, &PreferencesStore::hostnameTrackingEnabledChanged,
        [this](bool v) { storeBool(keys::hostnameTrackingEnabled, v); });
}

void PreferencesStore::setLocalPDFDetectionEnabled(bool value)
{
    assignUnchanged(m_localPDFDetectionEnabled, value, &PreferencesStore::localPDFDetectionEnabledChanged,
        [this](bool v) { storeBool(keys::localPDFDetectionEnabled, v); });
}

void PreferencesStore::setManualPDFLabelsEnabled(bool value)
{
    assignUnchanged(m_manualPDFLabelsEnabled, value, &PreferencesStore::manualPDFLabelsEnabledChanged,
        [this](bool v) { storeBool(keys::manualPDFLabelsEnabled, v); });
}

void PreferencesStore::setPauseAllBrowserTracking(bool value)
{
    assignUnchanged(m_pauseAllBrowserTracking, value, &PreferencesStore::pauseAllBrowserTrackingChanged,
        [this](bool v) { storeBool(keys::pauseAllBrowserTracking, v); });
}

void PreferencesStore::setOnboardingCompletedVersion(qint64 value)
{
    assignUnchanged(m_onboardingCompletedVersion, value, &PreferencesStore::onboardingCompletedVersionChanged,
        [this](qint64 v) { m_defaults.setInteger(keys::onboardingCompletedVersion, v); });
}

void PreferencesStore::setOnboardingLastStep(qint64 value)
{
    assignUnchanged(m_onboardingLastStep, value, &PreferencesStore::onboardingLastStepChanged,
        [this](qint64 v) { m_defaults.setInteger(keys::onboardingLastStep, v); });
}

void PreferencesStore::setFirstName(const QString& value)
{
    // Observers may hear the name as typed before they hear the tidied one, so a slot should not
    // take the first value as final.
    assign(m_firstName, value, &PreferencesStore::firstNameChanged, normalizedName, [this](const QString& v) {
        // No name leaves no trace in the defaults.
        if (v.isEmpty())
            m_defaults.removeValue(keys::firstName);
        else
            m_defaults.setString(keys::firstName, v);
    });
}

void PreferencesStore::setDailyStudyGoalMinutes(qint64 value)
{
    assign(m_dailyStudyGoalMinutes, value, &PreferencesStore::dailyStudyGoalMinutesChanged,
        normalizedDailyStudyGoalMinutes,
        [this](qint64 v) { m_defaults.setInteger(keys::dailyStudyGoalMinutes, v); });
}

void PreferencesStore::setSessionCelebrationsEnabled(bool value)
{
    assignUnchanged(m_sessionCelebrationsEnabled, value, &PreferencesStore::sessionCelebrationsEnabledChanged,
        [this](bool v) { storeBool(keys::sessionCelebrationsEnabled, v); });
}

void PreferencesStore::setInsightsAIPhrasingEnabled(bool value)
{
    assignUnchanged(m_insightsAIPhrasingEnabled, value, &PreferencesStore::insightsAIPhrasingEnabledChanged,
        [this](bool v) { storeBool(keys::insightsAIPhrasingEnabled, v); });
}

void PreferencesStore::setInsightsAIProviderIdentifier(const QString& value)
{
    // The normaliser ignores its input: any other text is announced once, then replaced by "none",
    // announced again and stored.
    assign(
        m_insightsAIProviderIdentifier, value, &PreferencesStore::insightsAIProviderIdentifierChanged,
        [](const QString&) { return QStringLiteral("none"); },
        [this](const QString& v) { m_defaults.setString(keys::insightsAIProviderIdentifier, v); });
}

// Works through the setters, so what it keeps is announced, cut or clamped, and written like a
// choice made in the settings.
void PreferencesStore::rememberSessionDetails(
    const QString& subject, const QString& goal, std::optional<double> duration)
{
    // The setup assistant's one-minute test is no study of the user's: its
    // subject, goal and length are never the next session's defaults.
    if (analytics::isSetupTestSubject(subject))
        return;
    // The three switches are independent: with only this one on, the subject changes while the
    // goal and duration stay as they were.
    if (m_rememberLastSubject)
        setDefaultSubject(subject);
    if (m_rememberLastGoal)
        setDefaultGoal(goal);
    // Tests that a duration is present, not that it is above zero: a missing one leaves the
    // default alone, while a given 0 would be raised to 60 by the setter.
    if (m_rememberLastDuration && duration)
        setDefaultDuration(*duration);
}

// Removes first and assigns afterwards, since the setters write: in the other order the loop would
// delete the fresh defaults. A new setting needs an entry in keys::all and a line below, otherwise
// its field keeps the old value until the next start.
void PreferencesStore::resetAll()
{
    for (const auto key : keys::all)
        m_defaults.removeValue(key);

    // Each setter signals at once, so an observer of an early setting can still see old values in
    // the later ones. The assignments also put most keys back with their default values.
    setLaunchAtLogin(false);
    setStartHidden(false);
    setAppearance(QuellmarchAppearance::system);
    setDefaultDuration(defaultDurationDefault);
    setRememberLastDuration(false);
    setDefaultSubject(QString());
    setRememberLastSubject(false);
    setDefaultGoal(QString());
    setRememberLastGoal(false);
    setInactivityThreshold(inactivityThresholdDefault);
    setDefaultStudyMode(StudySessionMode::mixedStudy);
    setLastTimingMode(SessionTimingMode::timer);
    setPassiveStudyPromptThreshold(passiveStudyPromptThresholdDefault);
    setHasSeenPassiveStudyIntroduction(false);
    setGlobalHotkeyEnabled(false);
    setGlobalHotkey(GlobalHotkeyBinding::defaultBinding());
    setLongSleep(LongSleepPreference::tenMinutes);
    setNotificationsEnabled(false);
    setNotificationsIncludeSubject(false);
    setBrowserTrackingEnabled(true);
    setHostnameTrackingEnabled(true);
    setLocalPDFDetectionEnabled(true);
    setManualPDFLabelsEnabled(true);
    setPauseAllBrowserTracking(false);
    setOnboardingCompletedVersion(0);
    setOnboardingLastStep(0);
    // Removes its key once more instead of writing it, so the name stays absent after a reset, as
    // do the celebrated sessions and the goal acknowledgement.
    setFirstName(QString());
    setDailyStudyGoalMinutes(0);
    setSessionCelebrationsEnabled(true);
    setInsightsAIPhrasingEnabled(false);
    setInsightsAIProviderIdentifier(QStringLiteral("none"));
}

QString PreferencesStore::dailyGoalAcknowledgementText(
    Date date, qint64 goalMinutes, const StudyCalendar& calendar)
{
    // A component the calendar cannot give counts as 0.
    const auto c = calendar.components(date).value_or(StudyCalendar::Components {});
    // The parts are joined without padding: era 1, year 12, month 3, day 4 and a goal of 60 give
    // "1-12-3-4-60". Since the goal is part of the text, the same day with another goal counts as
    // something new.
    return QStringLiteral("%1-%2-%3-%4-%5").arg(c.era).arg(c.year).arg(c.month).arg(c.day).arg(goalMinutes);
}

// A check and a record in one step: a true result means the text has just been stored, so the
// caller should act on it then, as the same question asked again gives false.
bool PreferencesStore::acknowledgeDailyGoal(Date date, const StudyCalendar& calendar)
{
    if (m_dailyStudyGoalMinutes < 1)
        return false;
    const QString text = dailyGoalAcknowledgementText(date, m_dailyStudyGoalMinutes, calendar);
    // Only the latest text is kept. A missing record is an empty optional and so differs from any
    // text. Raising the goal from 60 to 90 on the same day makes a different text, and this
    // returns true again.
    if (m_defaults.stringValue(keys::dailyGoalAcknowledgement) == text)
        return false;
    m_defaults.setString(keys::dailyGoalAcknowledgement, text);
    return true;
}

bool PreferencesStore::shouldCelebrate(const SessionSnapshot& session, Date now)
{
    // Both refusals come before anything is recorded, so a session turned away here can still be
    // celebrated by a later call.
    if (!m_sessionCelebrationsEnabled)
        return false;
    if (!analytics::isIncludedInAnalytics(session, now))
        return false;
    // A value of another type is treated as an empty list and replaced.
    QStringList celebrated = m_defaults.stringListValue(keys::celebratedSessionIDs).value_or(QStringList());
    const QString id = uuid::toText(session.fields.id);
    // Sessions are compared by the text of their id, so uuid::toText has to go on writing ids the
    // way the stored list has them.
    if (celebrated.contains(id))
        return false;
    // New ids go to the end and the oldest sit at the front, which is what lets the loop below
    // drop the oldest first.
    celebrated.append(id);
    // A loop, because the stored list may already be longer than the limit: 150 ids become 151
    // here and 51 are removed. A session whose id has dropped out is no longer recognised.
    while (celebrated.size() > celebratedSessionLimit)
        celebrated.removeFirst();
    m_defaults.setStringList(keys::celebratedSessionIDs, celebrated);
    return true;
}

bool PreferencesStore::shouldCelebrate(const StudySession& session, Date now)
{
    // Converts and delegates, so both overloads share one rule and one stored list.
    return shouldCelebrate(SessionSnapshot::fromSession(session), now);
}

QString PreferencesStore::normalizedName(const QString& name)
{
    // Whitespace goes first, so that runs of spaces do not use up the 40 characters. A cut that
    // lands just after a space leaves that space at the end, and the setter's next round trims it.
    return text::graphemePrefix(text::collapsedWhitespace(name), firstNameMaximumLength);
}

double PreferencesStore::normalizedDefaultDuration(double seconds)
{
    // Passes the same limits as the constructor's storedNumber call; the two have to be changed
    // together.
    return clampedNumber(seconds, defaultDurationDefault, defaultDurationMinimum, defaultDurationMaximum);
}

double PreferencesStore::normalizedPassiveStudyPromptThreshold(double seconds)
{
    return clampedNumber(seconds, passiveStudyPromptThresholdDefault, passiveStudyPromptThresholdMinimum,
        passiveStudyPromptThresholdMaximum);
}

double PreferencesStore::normalizedInactivityThreshold(double seconds)
{
    // For example, 20 becomes 90, 2000 becomes 1800, and NaN becomes the default of 90.
    return clampedNumber(
        seconds, inactivityThresholdDefault, inactivityThresholdMinimum, inactivityThresholdMaximum);
}

qint64 PreferencesStore::normalizedDailyStudyGoalMinutes(qint64 minutes)
{
    // Zero means no goal and must skip the clamp, which would turn it into a goal of one minute.
    if (minutes == 0)
        return 0;
    return std::clamp<qint64>(minutes, 1, dailyStudyGoalMaximumMinutes);
}
