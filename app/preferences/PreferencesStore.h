/*
 * Declares the settings object that the rest of the app reads, changes and observes. Getters
 * answer from fields in memory, while setters pass through the private assign templates, which
 * announce a value, normalise it and write it to the defaults. Besides the properties, the class
 * keeps two records directly in the defaults, for the last daily goal acknowledged and for the
 * sessions already celebrated. The methods that check those records also update them, so they are
 * not plain queries.
 */
#pragma once

#include "app/model/StudyRecordEnums.h"
#include "app/preferences/GlobalHotkeyBinding.h"
#include "app/preferences/LongSleepPreference.h"
#include "app/preferences/QuellmarchAppearance.h"
#include "common/values/Date.h"

#include <QObject>
#include <QString>
#include <optional>

// These types appear below only as references, so naming them is enough here; the source file
// includes their full definitions.
class StudyCalendar;
class StudySession;
class UserDefaults;
struct SessionSnapshot;

// The app's one object for user settings, over a user-defaults store that it
// does not own (the defaults must outlive it). One property per setting, each
// with a getter, a setter and a change signal.
//
// Construction reads every key leniently (missing, wrong type, unknown or out
// of range reads as the default or the clamped value) and writes nothing.
// Every assignment tells observers, then normalises: when normalisation
// changes the value it is assigned again (observers hear the assigned value,
// then the normalised one) and only the normalised value is stored. Every
// assignment writes, also when the value is unchanged.
class PreferencesStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool startHidden READ startHidden WRITE setStartHidden NOTIFY startHiddenChanged)
    Q_PROPERTY(QuellmarchAppearance appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(
        double defaultDuration READ defaultDuration WRITE setDefaultDuration NOTIFY defaultDurationChanged)
    Q_PROPERTY(bool rememberLastDuration READ rememberLastDuration WRITE setRememberLastDuration NOTIFY
            rememberLastDurationChanged)
    Q_PROPERTY(
        QString defaultSubject READ defaultSubject WRITE setDefaultSubject NOTIFY defaultSubjectChanged)
    Q_PROPERTY(bool rememberLastSubject READ rememberLastSubject WRITE setRememberLastSubject NOTIFY
            rememberLastSubjectChanged)
    Q_PROPERTY(QString defaultGoal READ defaultGoal WRITE setDefaultGoal NOTIFY defaultGoalChanged)
    Q_PROPERTY(
        bool rememberLastGoal READ rememberLastGoal WRITE setRememberLastGoal NOTIFY rememberLastGoalChanged)
    Q_PROPERTY(StudySessionMode defaultStudyMode READ defaultStudyMode WRITE setDefaultStudyMode NOTIFY
            defaultStudyModeChanged)
    Q_PROPERTY(SessionTimingMode lastTimingMode READ lastTimingMode WRITE setLastTimingMode NOTIFY
            lastTimingModeChanged)
    Q_PROPERTY(bool hasSeenPassiveStudyIntroduction READ hasSeenPassiveStudyIntroduction WRITE
            setHasSeenPassiveStudyIntroduction NOTIFY hasSeenPassiveStudyIntroductionChanged)
    Q_PROPERTY(std::optional<QString> globalHotkeyStatusMessage READ globalHotkeyStatusMessage WRITE
            setGlobalHotkeyStatusMessage NOTIFY globalHotkeyStatusMessageChanged)
    Q_PROPERTY(bool globalHotkeyEnabled READ globalHotkeyEnabled WRITE setGlobalHotkeyEnabled NOTIFY
            globalHotkeyEnabledChanged)
    Q_PROPERTY(
        GlobalHotkeyBinding globalHotkey READ globalHotkey WRITE setGlobalHotkey NOTIFY globalHotkeyChanged)
    Q_PROPERTY(double passiveStudyPromptThreshold READ passiveStudyPromptThreshold WRITE
            setPassiveStudyPromptThreshold NOTIFY passiveStudyPromptThresholdChanged)
    Q_PROPERTY(double inactivityThreshold READ inactivityThreshold WRITE setInactivityThreshold NOTIFY
            inactivityThresholdChanged)
    Q_PROPERTY(LongSleepPreference longSleep READ longSleep WRITE setLongSleep NOTIFY longSleepChanged)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled WRITE setNotificationsEnabled NOTIFY
            notificationsEnabledChanged)
    Q_PROPERTY(bool notificationsIncludeSubject READ notificationsIncludeSubject WRITE
            setNotificationsIncludeSubject NOTIFY notificationsIncludeSubjectChanged)
    Q_PROPERTY(bool browserTrackingEnabled READ browserTrackingEnabled WRITE setBrowserTrackingEnabled NOTIFY
            browserTrackingEnabledChanged)
    Q_PROPERTY(bool hostnameTrackingEnabled READ hostnameTrackingEnabled WRITE setHostnameTrackingEnabled
            NOTIFY hostnameTrackingEnabledChanged)
    Q_PROPERTY(bool localPDFDetectionEnabled READ localPDFDetectionEnabled WRITE setLocalPDFDetectionEnabled
            NOTIFY localPDFDetectionEnabledChanged)
    Q_PROPERTY(bool manualPDFLabelsEnabled READ manualPDFLabelsEnabled WRITE setManualPDFLabelsEnabled NOTIFY
            manualPDFLabelsEnabledChanged)
    Q_PROPERTY(bool pauseAllBrowserTracking READ pauseAllBrowserTracking WRITE setPauseAllBrowserTracking
            NOTIFY pauseAllBrowserTrackingChanged)
    Q_PROPERTY(qint64 onboardingCompletedVersion READ onboardingCompletedVersion WRITE
            setOnboardingCompletedVersion NOTIFY onboardingCompletedVersionChanged)
    Q_PROPERTY(qint64 onboardingLastStep READ onboardingLastStep WRITE setOnboardingLastStep NOTIFY
            onboardingLastStepChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY firstNameChanged)
    Q_PROPERTY(qint64 dailyStudyGoalMinutes READ dailyStudyGoalMinutes WRITE setDailyStudyGoalMinutes NOTIFY
            dailyStudyGoalMinutesChanged)
    Q_PROPERTY(bool sessionCelebrationsEnabled READ sessionCelebrationsEnabled WRITE
            setSessionCelebrationsEnabled NOTIFY sessionCelebrationsEnabledChanged)
    Q_PROPERTY(bool insightsAIPhrasingEnabled READ insightsAIPhrasingEnabled WRITE
            setInsightsAIPhrasingEnabled NOTIFY insightsAIPhrasingEnabledChanged)
    Q_PROPERTY(QString insightsAIProviderIdentifier READ insightsAIProviderIdentifier WRITE
            setInsightsAIProviderIdentifier NOTIFY insightsAIProviderIdentifierChanged)

public:
    // Ranges and defaults of the normalised settings.
    static constexpr double defaultDurationDefault = 1500.0;
    // Durations are in seconds: one minute here, and one day for the maximum.
    static constexpr double defaultDurationMinimum = 60.0;
    static constexpr double defaultDurationMaximum = 86400.0;
    // Equal to the minimum below, so the default is also the shortest time that can be chosen; the
    // inactivity default works the same way.
    static constexpr double passiveStudyPromptThresholdDefault = 300.0;
    static constexpr double passiveStudyPromptThresholdMinimum = 300.0;
    static constexpr double passiveStudyPromptThresholdMaximum = 3600.0;
    static constexpr double inactivityThresholdDefault = 90.0;
    static constexpr double inactivityThresholdMinimum = 90.0;
    static constexpr double inactivityThresholdMaximum = 1800.0;
    // Twelve hours. There is no minimum constant: the normaliser has 1 as its lower limit and lets
    // 0 through as "no goal".
    static constexpr qint64 dailyStudyGoalMaximumMinutes = 720;
    // This limit and the next apply when a value is assigned, not when it is read at construction.
    static constexpr qsizetype defaultSubjectMaximumLength = 120;
    static constexpr qsizetype defaultGoalMaximumLength = 240;
    // Applied on reading as well as on assigning, through normalizedName.
    static constexpr qsizetype firstNameMaximumLength = 40;
    // Bounds the stored list; the oldest ids are dropped once it grows past this.
    static constexpr qsizetype celebratedSessionLimit = 100;

    // Keeps a reference to the defaults and reads them once. A change made there later by other
    // code does not reach the fields.
    explicit PreferencesStore(UserDefaults& defaults, QObject* parent = nullptr);
    ~PreferencesStore() override;

    // Gives write access even through a const store. A value written this way under one of the
    // store's keys bypasses its field and its signal, and shows up only in a store built
    // afterwards.
    UserDefaults& defaults() const { return m_defaults; }

    // Like the other getters, returns the field and does not go to the defaults, so it is cheap to
    // call and reflects an assignment at once.
    bool launchAtLogin() const { return m_launchAtLogin; }
    // Like the other property setters, signals even when the value is the same. A directly
    // connected observer that sets the same property in its slot without first comparing would
    // call itself without end.
    void setLaunchAtLogin(bool value);
    bool startHidden() const { return m_startHidden; }
    void setStartHidden(bool value);
    QuellmarchAppearance appearance() const { return m_appearance; }
    void setAppearance(QuellmarchAppearance value);
    double defaultDuration() const { return m_defaultDuration; }
    // In seconds, brought into 60 to 86400; a number that is not finite becomes 1500.
    void setDefaultDuration(double value);
    bool rememberLastDuration() const { return m_rememberLastDuration; }
    void setRememberLastDuration(bool value);
    QString defaultSubject() const { return m_defaultSubject; }
    // Cuts the text to 120, the length that a later defaultSubject() call will show.
    void setDefaultSubject(const QString& value);
    bool rememberLastSubject() const { return m_rememberLastSubject; }
    void setRememberLastSubject(bool value);
    QString defaultGoal() const { return m_defaultGoal; }
    // Cuts the text to 240.
    void setDefaultGoal(const QString& value);
    bool rememberLastGoal() const { return m_rememberLastGoal; }
    void setRememberLastGoal(bool value);
    StudySessionMode defaultStudyMode() const { return m_defaultStudyMode; }
    void setDefaultStudyMode(StudySessionMode value);
    SessionTimingMode lastTimingMode() const { return m_lastTimingMode; }
    // Stored as text, from which the constructor recognises the open-ended mode and takes anything
    // else as a timer.
    void setLastTimingMode(SessionTimingMode value);
    bool hasSeenPassiveStudyIntroduction() const { return m_hasSeenPassiveStudyIntroduction; }
    void setHasSeenPassiveStudyIntroduction(bool value);
    // Not stored: the hot-key coordinator's last registration problem.
    std::optional<QString> globalHotkeyStatusMessage() const { return m_globalHotkeyStatusMessage; }
    // Signals like the other setters but writes nothing, so the message starts out absent each
    // time a store is built.
    void setGlobalHotkeyStatusMessage(const std::optional<QString>& value);
    bool globalHotkeyEnabled() const { return m_globalHotkeyEnabled; }
    void setGlobalHotkeyEnabled(bool value);
    GlobalHotkeyBinding globalHotkey() const { return m_globalHotkey; }
    // Stores the key code and the modifiers under two keys without checking them, so the caller
    // should pass a binding it means to keep.
    void setGlobalHotkey(const GlobalHotkeyBinding& value);
    double passiveStudyPromptThreshold() const { return m_passiveStudyPromptThreshold; }
    // In seconds, brought into 300 to 3600.
    void setPassiveStudyPromptThreshold(double value);
    double inactivityThreshold() const { return m_inactivityThreshold; }
    // In seconds, brought into 90 to 1800. Calling this after the testing setter below puts the
    // normal limits back in force for this value.
    void setInactivityThreshold(double value);
    // Thresholds in seconds below what a person may choose, for tests of the
    // real program that wait through time without input; not stored.
    void setNoInputThresholdsForTesting(double inactivity, double prompt);
    LongSleepPreference longSleep() const { return m_longSleep; }
    // Stored as a number of seconds, so a choice must convert to seconds and back to survive a
    // restart.
    void setLongSleep(LongSleepPreference value);
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    void setNotificationsEnabled(bool value);
    bool notificationsIncludeSubject() const { return m_notificationsIncludeSubject; }
    void setNotificationsIncludeSubject(bool value);
    bool browserTrackingEnabled() const { return m_browserTrackingEnabled; }
    void setBrowserTrackingEnabled(bool value);
    bool hostnameTrackingEnabled() const { return m_hostnameTrackingEnabled; }
    void setHostnameTrackingEnabled(bool value);
    bool localPDFDetectionEnabled() const { return m_localPDFDetectionEnabled; }
    void setLocalPDFDetectionEnabled(bool value);
    bool manualPDFLabelsEnabled() const { return m_manualPDFLabelsEnabled; }
    void setManualPDFLabelsEnabled(bool value);
    bool pauseAllBrowserTracking() const { return m_pauseAllBrowserTracking; }
    void setPauseAllBrowserTracking(bool value);
    qint64 onboardingCompletedVersion() const { return m_onboardingCompletedVersion; }
    // The store keeps any number given and attaches no range to it; 0 is the value before anything
    // has been recorded.
    void setOnboardingCompletedVersion(qint64 value);
    qint64 onboardingLastStep() const { return m_onboardingLastStep; }
    void setOnboardingLastStep(qint64 value);
    QString firstName() const { return m_firstName; }
    // Tidies the name first; one that ends up empty removes the key instead of storing an empty
    // text.
    void setFirstName(const QString& value);
    // 0 means no goal; otherwise 1 ... 720.
    qint64 dailyStudyGoalMinutes() const { return m_dailyStudyGoalMinutes; }
    // Takes 0 to switch the goal off; other values are brought into 1 to 720, so -5 becomes 1
    // rather than 0.
    void setDailyStudyGoalMinutes(qint64 value);
    bool sessionCelebrationsEnabled() const { return m_sessionCelebrationsEnabled; }
    void setSessionCelebrationsEnabled(bool value);
    bool insightsAIPhrasingEnabled() const { return m_insightsAIPhrasingEnabled; }
    void setInsightsAIPhrasingEnabled(bool value);
    // Always "none": no provider exists.
    QString insightsAIProviderIdentifier() const { return m_insightsAIProviderIdentifier; }
    // Accepts any text but settles on "none", so the argument has no lasting effect.
    void setInsightsAIProviderIdentifier(const QString& value);

    // Called when a session starts: keeps its subject, goal and (for a timer
    // session) duration as the next defaults, each only while its remember
    // switch is on. A setup-test session leaves every default as it was.
    void rememberSessionDetails(const QString& subject, const QString& goal, std::optional<double> duration);

    // Removes every key of the store and assigns every default again.
    void resetAll();

    // Records that the daily goal was reached on the day of `date`; true when
    // this call recorded a new acknowledgement (once per day and goal). Does
    // nothing without a goal.
    bool acknowledgeDailyGoal(Date date, const StudyCalendar& calendar);
    // The text recorded for a day and goal: era-year-month-day-goal.
    static QString dailyGoalAcknowledgementText(Date date, qint64 goalMinutes, const StudyCalendar& calendar);

    // Whether a finished session may be celebrated; true at most once per
    // session (the last 100 celebrated are remembered). `now` decides whether
    // the session counts.
    bool shouldCelebrate(const SessionSnapshot& session, Date now);
    // The same for a stored session (main thread).
    bool shouldCelebrate(const StudySession& session, Date now);

    // Trims, joins the words with single spaces and keeps 40 characters.
    static QString normalizedName(const QString& name);

    // The normalisations the setters apply.
    static double normalizedDefaultDuration(double seconds);
    // Static like its neighbours, so a caller can learn what a setter would settle on without
    // changing or announcing anything.
    static double normalizedPassiveStudyPromptThreshold(double seconds);
    static double normalizedInactivityThreshold(double seconds);
    // Treats 0 apart from the other numbers, as it stands for no goal and not for a goal that is
    // too small.
    static qint64 normalizedDailyStudyGoalMinutes(qint64 minutes);

signals:
    // Signals are emitted from inside the setters, before the value is written to the defaults.
    // They report assignments rather than differences, so the value may equal the one before.
    void launchAtLoginChanged(bool value);
    void startHiddenChanged(bool value);
    void appearanceChanged(QuellmarchAppearance value);
    // May carry a number outside the range: setting 30 emits 30 and then 60. A receiver should be
    // ready to handle both, with the last one standing.
    void defaultDurationChanged(double value);
    void rememberLastDurationChanged(bool value);
    // The text can be longer than 120 in the first of two signals; the goal and first-name signals
    // behave alike.
    void defaultSubjectChanged(const QString& value);
    void rememberLastSubjectChanged(bool value);
    void defaultGoalChanged(const QString& value);
    void rememberLastGoalChanged(bool value);
    void defaultStudyModeChanged(StudySessionMode value);
    void lastTimingModeChanged(SessionTimingMode value);
    void hasSeenPassiveStudyIntroductionChanged(bool value);
    void globalHotkeyStatusMessageChanged(const std::optional<QString>& value);
    void globalHotkeyEnabledChanged(bool value);
    // One signal covers both halves of the binding, so a receiver does not see a new key code with
    // old modifiers.
    void globalHotkeyChanged(const GlobalHotkeyBinding& value);
    void passiveStudyPromptThresholdChanged(double value);
    // Besides the setter's values, this can carry a threshold under 90 from
    // setNoInputThresholdsForTesting, as the prompt signal above can carry one under 300.
    void inactivityThresholdChanged(double value);
    void longSleepChanged(LongSleepPreference value);
    void notificationsEnabledChanged(bool value);
    void notificationsIncludeSubjectChanged(bool value);
    void browserTrackingEnabledChanged(bool value);
    void hostnameTrackingEnabledChanged(bool value);
    void localPDFDetectionEnabledChanged(bool value);
    void manualPDFLabelsEnabledChanged(bool value);
    void pauseAllBrowserTrackingChanged(bool value);
    void onboardingCompletedVersionChanged(qint64 value);
    void onboardingLastStepChanged(qint64 value);
    void firstNameChanged(const QString& value);
    void dailyStudyGoalMinutesChanged(qint64 value);
    void sessionCelebrationsEnabledChanged(bool value);
    void insightsAIPhrasingEnabledChanged(bool value);
    void insightsAIProviderIdentifierChanged(const QString& value);

private:
    // Defined in the source file, which works because the calls to it are there too; a call from
    // another source file would fail to link. The signal is a pointer to a member function, and
    // store receives the settled value.
    template<typename T, typename Signal, typename Normalize, typename Store>
    void assign(T& field, T value, Signal signal, Normalize normalize, Store store);
    // The same path with a normaliser that returns its input, for settings without limits.
    template<typename T, typename Signal, typename Store>
    void assignUnchanged(T& field, T value, Signal signal, Store store);
    void storeBool(QLatin1StringView key, bool value);

    // Being a reference, it cannot be pointed at other defaults during the store's life.
    UserDefaults& m_defaults;

    // The initial values of the fields are replaced by the constructor, with one exception, the
    // hot-key status message.
    bool m_launchAtLogin = false;
    bool m_startHidden = false;
    QuellmarchAppearance m_appearance = QuellmarchAppearance::system;
    double m_defaultDuration = defaultDurationDefault;
    bool m_rememberLastDuration = false;
    // May be longer than 120 right after construction, when an older text was stored; the next
    // assignment cuts it.
    QString m_defaultSubject;
    bool m_rememberLastSubject = false;
    QString m_defaultGoal;
    bool m_rememberLastGoal = false;
    StudySessionMode m_defaultStudyMode = StudySessionMode::mixedStudy;
    SessionTimingMode m_lastTimingMode = SessionTimingMode::timer;
    bool m_hasSeenPassiveStudyIntroduction = false;
    // The one field without a key; empty until somebody sets a message.
    std::optional<QString> m_globalHotkeyStatusMessage;
    bool m_globalHotkeyEnabled = false;
    GlobalHotkeyBinding m_globalHotkey;
    // Normally within 300 to 3600; only the testing setter can leave a smaller or larger number
    // here.
    double m_passiveStudyPromptThreshold = passiveStudyPromptThresholdDefault;
    double m_inactivityThreshold = inactivityThresholdDefault;
    LongSleepPreference m_longSleep = LongSleepPreference::tenMinutes;
    bool m_notificationsEnabled = false;
    bool m_notificationsIncludeSubject = false;
    bool m_browserTrackingEnabled = true;
    bool m_hostnameTrackingEnabled = true;
    bool m_localPDFDetectionEnabled = true;
    bool m_manualPDFLabelsEnabled = true;
    bool m_pauseAllBrowserTracking = false;
    qint64 m_onboardingCompletedVersion = 0;
    qint64 m_onboardingLastStep = 0;
    QString m_firstName;
    // Holds 0 or 1 to 720 once a setter has returned, but during the first signal of an
    // out-of-range assignment it still has the raw number.
    qint64 m_dailyStudyGoalMinutes = 0;
    // Only the switch is kept in memory; the list of celebrated ids is read from the defaults on
    // each check.
    bool m_sessionCelebrationsEnabled = true;
    bool m_insightsAIPhrasingEnabled = false;
    QString m_insightsAIProviderIdentifier = QStringLiteral("none");
};
