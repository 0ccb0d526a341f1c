#pragma once

// Qt's configuration before the standard headers, so that moc can read them
// when a QObject header includes this one first.
#include "app/model/StudyRecordEnums.h"
#include "common/RawText.h"

#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <array>
#include <optional>
#include <string_view>

struct SessionTemplate;

// The editing state of the session setup form and its rules, apart from the
// widgets that show it: what the form would start, whether it may, and how a
// template or a remembered default fills it in.
struct SessionSetupState
{
    // The duration segments, in segment order.
    enum class DurationChoice { fifteen, twentyFive, fortyFive, sixty, ninety, custom };
    // The fields that can take keyboard focus, in tab order.
    enum class Field { subject, goal, customDuration };

    // The longest planned session the form offers: a day.
    static constexpr double maximumPlannedDuration = 86400.0;

    QString subject;
    QString goal;
    DurationChoice durationChoice = DurationChoice::twentyFive;
    // As typed; read only when `custom` is chosen.
    QString customMinutes = QStringLiteral("30");
    // Once a template was applied it stays selected for the life of the form.
    std::optional<QUuid> selectedTemplateID;
    std::optional<QString> selectedTemplateName;
    SessionTimingMode timingMode = SessionTimingMode::timer;
    // Where keyboard focus should go; the view moves it and clears this.
    std::optional<Field> focusedField;

    // The planned seconds of a fixed segment; none for `custom`.
    static std::optional<double> fixedSeconds(DurationChoice choice);
    // "15m" … "90m", "Custom".
    static QString segmentTitle(DurationChoice choice);

    // The planned length, none for an open end or an unusable custom text.
    // The custom text is read whole, untrimmed, in the C locale's syntax.
    std::optional<double> plannedDuration() const;
    bool canStart() const;
    // Why Start Session is disabled.
    QString startHint() const;
    // The subject test the button and the hint share.
    bool hasSubject() const;

    // Shows a duration: the first fixed segment of exactly that length, else
    // `custom`; the custom minutes text is rewritten in every case.
    void applyDuration(double seconds);
    // Fills the form from a template and moves focus to Goal when it is
    // empty, else to Subject.
    void applyTemplate(const SessionTemplate& t);
    // The remembered defaults, then the remembered timing mode; focus goes to
    // an empty subject.
    void prepareOnAppear(const QString& defaultSubject, const QString& defaultGoal, double defaultDuration,
        SessionTimingMode lastTimingMode);
};

template<> struct RawValueTraits<SessionSetupState::DurationChoice>
{
    using E = SessionSetupState::DurationChoice;
    static constexpr std::array cases {
        E::fifteen, E::twentyFive, E::fortyFive, E::sixty, E::ninety, E::custom};
    static constexpr std::array<std::string_view, 6> rawValues {
        "fifteen", "twentyFive", "fortyFive", "sixty", "ninety", "custom"};
};

// The recent-settings row: shown when a default subject or goal is
// remembered (any character counts), else when the duration is remembered.
bool hasRecentSettings(const QString& defaultSubject, const QString& defaultGoal, bool rememberLastDuration);
