/*
 * Carries what is typed in the template editor from an existing template, or from defaults, to a
 * create or update in the store. The constructor fills the fields, parseMinutes turns minute texts
 * into seconds, and save picks the store call by whether a template was being edited. Only
 * unreadable or non-positive minutes are refused here; the other checks are left to the store.
 */
#include "app/templates/SessionTemplateEditorState.h"

#include "app/format/MinutesText.h"
#include "app/templates/SessionTemplateStore.h"
#include "common/values/Uuid.h"

#include <cmath>

using namespace Qt::StringLiterals;

SessionTemplateEditorState::SessionTemplateEditorState(const std::optional<SessionTemplate>& editing)
    : editing(editing)
{
    if (!editing) {
        durationMinutes = MinutesText::fromSeconds(defaultDuration);
        breakMinutes = MinutesText::fromSeconds(defaultBreakDuration);
        return;
    }
    const SessionTemplate& t = *editing;
    name = t.name;
    subject = t.subject;
    goal = t.defaultGoal;
    durationMinutes = MinutesText::fromSeconds(t.duration);
    includesBreak = t.breakDuration.has_value();
    // A template without a break still gets the default length as text, ready for when the break
    // is switched on.
    breakMinutes = MinutesText::fromSeconds(t.breakDuration.value_or(defaultBreakDuration));
    isFavorite = t.isFavorite;
    isEnabled = t.isEnabled;
    timingMode = t.timingMode();
}

QString SessionTemplateEditorState::modeID() const
{
    return editing ? uuid::toText(editing->id) : u"create"_s;
}

std::optional<double> SessionTemplateEditorState::parseMinutes(QStringView text)
{
    const auto minutes = MinutesText::readNumber(text.trimmed());
    if (!minutes || !std::isfinite(*minutes) || !(*minutes > 0.0))
        return std::nullopt;
    // Fractions are kept: 1.5 minutes become 90 seconds.
    return *minutes * 60.0;
}

std::optional<QString> SessionTemplateEditorState::save(SessionTemplateStore& store) const
{
    // The duration is read in both timing modes: an open-ended template keeps
    // its length for when it is switched back to the timer.
    const auto duration = parseMinutes(durationMinutes);
    if (!duration)
        return SessionTemplateValidationError(SessionTemplateValidationError::Kind::invalidDuration)
            .errorDescription();
    std::optional<double> breakDuration;
    if (includesBreak) {
        // Read only while the break is on, so an unreadable text behind a switched-off break does
        // not block saving.
        breakDuration = parseMinutes(breakMinutes);
        if (!breakDuration)
            return SessionTemplateValidationError(SessionTemplateValidationError::Kind::invalidBreakDuration)
                .errorDescription();
    }

    SessionTemplateStore::Failure failure;
    if (!editing) {
        failure
            = store.create(name, subject, *duration, timingMode, goal, breakDuration, isEnabled, isFavorite);
    } else {
        // Starting from the copy carries along what the editor has no field for, such as the id
        // that the store looks up and the creation date.
        SessionTemplate changed = *editing;
        changed.name = name;
        changed.subject = subject;
        changed.defaultGoal = goal;
        changed.duration = *duration;
        changed.setTimingMode(timingMode);
        changed.breakDuration = breakDuration;
        changed.isFavorite = isFavorite;
        changed.isEnabled = isEnabled;
        // The copy was taken when the editor opened; a session started from
        // this template meanwhile has stamped a later use on the stored one,
        // which an edit must not take back.
        for (const SessionTemplate& stored : store.templates()) {
            if (stored.id == changed.id) {
                changed.lastUsedDate = stored.lastUsedDate;
                break;
            }
        }
        failure = store.update(changed);
    }
    if (failure)
        return failure->errorDescription();
    return std::nullopt;
}
