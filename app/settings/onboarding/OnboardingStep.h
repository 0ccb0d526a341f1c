#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// The ten steps of the setup assistant. The raw values are what
// "onboarding.lastStep" stores; they are not the order the steps are shown
// in, which is `onboardingSteps::flowOrder`.
enum class OnboardingStep {
    welcome = 0,
    privacy = 1,
    readiness = 2,
    browsers = 3,
    preferences = 4,
    testSession = 5,
    classification = 6,
    complete = 7,
    name = 8,
    studyModes = 9,
};

namespace onboardingSteps {

inline constexpr std::array flowOrder {OnboardingStep::welcome, OnboardingStep::name, OnboardingStep::privacy,
    OnboardingStep::studyModes, OnboardingStep::readiness, OnboardingStep::browsers,
    OnboardingStep::preferences, OnboardingStep::testSession, OnboardingStep::classification,
    OnboardingStep::complete};
inline constexpr int count = int(flowOrder.size());

inline constexpr int rawValue(OnboardingStep step)
{
    return int(step);
}
// The step a stored value names; nothing outside 0 to 9.
std::optional<OnboardingStep> fromRawValue(qint64 raw);
// The step to open at for a stored value: its step, else welcome.
OnboardingStep opening(qint64 raw);
// The step's position in the flow, 0 to 9.
int flowIndex(OnboardingStep step);
// The step at a flow position, held to the first and the last.
OnboardingStep atFlowIndex(int index);

QString title(OnboardingStep step);
QString subtitle(OnboardingStep step);
// The badge's symbol; empty on welcome, whose badge is the app icon.
QString badgeSymbol(OnboardingStep step);

} // namespace onboardingSteps
