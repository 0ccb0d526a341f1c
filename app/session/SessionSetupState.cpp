/*
 * Holds the choices of the session setup form and works out from them whether a session can start
 * and how long it is planned to be. Templates and remembered defaults write the fields through
 * applyDuration, which maps seconds to a preset or to custom minutes. plannedDuration goes the
 * other way, and canStart relies on its result.
 */
#include "app/session/SessionSetupState.h"

#include "app/format/MinutesText.h"
#include "app/templates/SessionTemplate.h"

#include <cmath>

using namespace Qt::StringLiterals;

std::optional<double> SessionSetupState::fixedSeconds(DurationChoice choice)
{
    switch (choice) {
    case DurationChoice::fifteen:
        return 900.0;
    case DurationChoice::twentyFive:
        return 1500.0;
    case DurationChoice::fortyFive:
        return 2700.0;
    case DurationChoice::sixty:
        return 3600.0;
    case DurationChoice::ninety:
        return 5400.0;
    case DurationChoice::custom:
        break;
    }
    return std::nullopt;
}

QString SessionSetupState::segmentTitle(DurationChoice choice)
{
    switch (choice) {
    case DurationChoice::fifteen:
        return u"15m"_s;
    case DurationChoice::twentyFive:
        return u"25m"_s;
    case DurationChoice::fortyFive:
        return u"45m"_s;
    case DurationChoice::sixty:
        return u"60m"_s;
    case DurationChoice::ninety:
        return u"90m"_s;
    case DurationChoice::custom:
        break;
    }
    return u"Custom"_s;
}

std::optional<double> SessionSetupState::plannedDuration() const
{
    // No value here can mean an untimed session or an invalid custom length; canStart tells them
    // apart by testing the mode first.
    if (timingMode != SessionTimingMode::timer)
        return std::nullopt;
    if (const auto fixed = fixedSeconds(durationChoice))
        return fixed;
    const auto minutes = MinutesText::readNumber(customMinutes);
    // Written as a negated comparison, so zero and negative minutes are both refused.
    if (!minutes || !std::isfinite(*minutes) || !(*minutes > 0.0))
        return std::nullopt;
    const double seconds = *minutes * 60.0;
    // A huge but finite number of minutes can become infinite when multiplied by 60, hence the
    // second finiteness test. A length equal to the maximum is accepted.
    if (!std::isfinite(seconds) || seconds > maximumPlannedDuration)
        return std::nullopt;
    return seconds;
}

bool SessionSetupState::hasSubject() const
{
    return !subject.trimmed().isEmpty();
}

bool SessionSetupState::canStart() const
{
    if (!hasSubject())
        return false;
    if (timingMode != SessionTimingMode::timer)
        return true;
    return plannedDuration().has_value();
}

QString SessionSetupState::startHint() const
{
    // Meant for when canStart is false: with a subject present, the duration is the one remaining
    // obstacle. It doesn't check that itself and returns the duration hint even if everything is
    // valid.
    return hasSubject() ? u"Choose a valid duration to start."_s : u"Add a subject to start."_s;
}

void SessionSetupState::applyDuration(double seconds)
{
    // Custom stands unless a preset matches exactly: 1500 seconds selects twentyFive, while 1501
    // stays custom.
    durationChoice = DurationChoice::custom;
    for (const DurationChoice choice : allCases<DurationChoice>()) {
        if (const auto fixed = fixedSeconds(choice); fixed && *fixed == seconds) {
            durationChoice = choice;
            break;
        }
    }
    // Filled in for presets too, so a switch to custom begins from the length just applied.
    customMinutes = MinutesText::fromSeconds(seconds);
}

void SessionSetupState::applyTemplate(const SessionTemplate& t)
{
    selectedTemplateID = t.id;
    selectedTemplateName = t.name;
    subject = t.subject;
    goal = t.defaultGoal;
    timingMode = t.timingMode();
    // Also for an open-ended template, so that switching to the timer shows
    // its stored length.
    applyDuration(t.duration);
    // Puts the cursor on the goal when the template brings none, as that is the field left to fill
    // in.
    focusedField = goal.isEmpty() ? Field::goal : Field::subject;
}

// Leaves the selected template's id and name as they are. The focus changes only when the default
// subject is empty.
void SessionSetupState::prepareOnAppear(const QString& defaultSubject, const QString& defaultGoal,
    double defaultDuration, SessionTimingMode lastTimingMode)
{
    subject = defaultSubject;
    goal = defaultGoal;
    applyDuration(defaultDuration);
    timingMode = lastTimingMode;
    if (subject.isEmpty())
        focusedField = Field::subject;
}

// One of the three is enough, so with both texts empty a remembered duration alone still counts.
bool hasRecentSettings(const QString& defaultSubject, const QString& defaultGoal, bool rememberLastDuration)
{
    if (!defaultSubject.isEmpty())
        return true;
    if (!defaultGoal.isEmpty())
        return true;
    return rememberLastDuration;
}
