/*
 * Turns the number kept for a step into the step itself, moves between steps along the flow, and
 * supplies the fixed texts and symbol of each one. A stored number enters through opening, which
 * leans on fromRawValue and falls back to welcome; flowIndex and atFlowIndex then translate
 * between a step and its place in flowOrder. The functions keep no state, so they can be called in
 * any order. A new step needs a place in flowOrder, a case in each switch below and a wider range
 * in fromRawValue.
 */
#include "app/settings/onboarding/OnboardingStep.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace onboardingSteps {

std::optional<OnboardingStep> fromRawValue(qint64 raw)
{
    // The range is tested on the 64-bit value, before the cast narrows it: 4294967297 cast to a
    // 32-bit int would come out as 1 and pass for privacy.
    if (raw < 0 || raw > 9)
        return std::nullopt;
    return OnboardingStep(int(raw));
}

OnboardingStep opening(qint64 raw)
{
    // A stored 8 opens at name; -1 or 10 opens at welcome.
    return fromRawValue(raw).value_or(OnboardingStep::welcome);
}

int flowIndex(OnboardingStep step)
{
    // The position is searched for, not computed, because the raw value says nothing about it:
    // name has raw value 8 but position 1.
    const auto it = std::find(flowOrder.begin(), flowOrder.end(), step);
    // A step left out of flowOrder counts as position 0, the same as welcome.
    return it == flowOrder.end() ? 0 : int(it - flowOrder.begin());
}

OnboardingStep atFlowIndex(int index)
{
    // The clamp has to come before the cast to an unsigned type, where -1 would turn into a huge
    // index. With ten steps, -1 gives welcome and 12 gives complete, so a caller may add or
    // subtract one without testing the ends.
    return flowOrder[std::size_t(std::clamp(index, 0, count - 1))];
}

QString title(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return u"Proof that you studied"_s;
    case OnboardingStep::name:
        return u"What should we call you?"_s;
    case OnboardingStep::privacy:
        return u"Nothing leaves this computer"_s;
    case OnboardingStep::studyModes:
        return u"Studying away from the keyboard"_s;
    case OnboardingStep::readiness:
        return u"Notifications"_s;
    case OnboardingStep::browsers:
        return u"Google Chrome"_s;
    case OnboardingStep::preferences:
        return u"How you like to work"_s;
    case OnboardingStep::testSession:
        return u"Try one minute"_s;
    case OnboardingStep::classification:
        return u"Focused, or distracting?"_s;
    case OnboardingStep::complete:
        return u"You\u2019re ready"_s;
    }
    // Reached only by a value that is no enumerator. The switch has no default label, so a
    // compiler can warn when a step lacks its case.
    return {};
}

QString subtitle(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return u"Start a session, study, and Vantorelle records what actually happened \u2014 so you can "
               u"show "
               u"it, and so can you."_s;
    case OnboardingStep::name:
        return u"Only used to greet you. It never appears in a session, an export, or a receipt."_s;
    case OnboardingStep::privacy:
        return u"No account, no cloud, no telemetry. Your study record lives in Vantorelle\u2019s own folder "
               u"on this computer."_s;
    case OnboardingStep::studyModes:
        return u"Vantorelle can only see this computer \u2014 no camera, no microphone. When you read a "
               u"book, you "
               u"tell it."_s;
    case OnboardingStep::readiness:
        return u"Vantorelle can let you know when a session finishes. It works perfectly well without this."_s;
    case OnboardingStep::browsers:
        return u"Optional. With Chrome connected, Vantorelle can tell a research tab from a distracting one."_s;
    case OnboardingStep::preferences:
        return u"Sensible defaults are already set. Change anything here, or later in Settings."_s;
    case OnboardingStep::testSession:
        return u"A real one-minute session, so you can see exactly what gets recorded before you rely on it."_s;
    case OnboardingStep::classification:
        return u"Vantorelle starts with sensible guesses. You have the final say on every one of them."_s;
    case OnboardingStep::complete:
        return u"Everything below is optional and can be changed at any time from Settings."_s;
    }
    return {};
}

QString badgeSymbol(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return {};
    case OnboardingStep::name:
        return u"person.crop.circle"_s;
    case OnboardingStep::privacy:
        return u"lock.shield"_s;
    case OnboardingStep::studyModes:
        return u"book.pages"_s;
    case OnboardingStep::readiness:
        return u"checklist"_s;
    case OnboardingStep::browsers:
        return u"puzzlepiece.extension"_s;
    case OnboardingStep::preferences:
        return u"slider.horizontal.3"_s;
    case OnboardingStep::testSession:
        return u"timer"_s;
    case OnboardingStep::classification:
        return u"tag"_s;
    case OnboardingStep::complete:
        return u"checkmark.seal"_s;
    }
    return {};
}

} // namespace onboardingSteps
