/*
 * Tests GlobalHotkeyService against a fake registrar that gives the answer a test chose. The
 * service takes a switch and a binding, and apply() turns them into a state: disabled, registered,
 * or unavailable with a text for the user. A press queues a task, which looks up the active
 * service when it runs and calls that service's trigger callback, so tests deliver the presses
 * before they count. The active service is one reference shared by the process, and the tests
 * check what registering, unregistering and destroying a service do to it.
 */
#include "app/services/hotkey/GlobalHotkeyService.h"

#include "app/platform/fakes/FakeGlobalHotkeyRegistrar.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using platform::FakeGlobalHotkeyRegistrar;
using platform::HotkeyRegistrationResult;
using State = GlobalHotkeyRegistrationState;

namespace {

// Also the text for a key code of 0 that does come with a modifier, as a row below shows.
const QString needsModifier = "A global shortcut needs at least one modifier key.";
// Expected both when the registrar answers unavailable and when the registrar no longer exists.
const QString handlerMissing = "Vantorelle could not install its shortcut handler.";

// Runs the tasks that presses queued.
void deliverPresses()
{
    QCoreApplication::processEvents();
}

struct ApplyCase
{
    const char* name;
    bool enabled;
    GlobalHotkeyBinding binding;
    // Rows that the service refuses itself carry registered here, so a binding let through by
    // mistake would register and fail the row.
    HotkeyRegistrationResult registrarAnswer;
    State expected;
    // Tells a refusal made before the registrar is called from a failure that the registrar
    // reported.
    bool registrarAsked;
};

} // namespace

TEST(GlobalHotkeyService, StartsDisabledWithTheGivenBindingAndHoldsNothing)
{
    FakeGlobalHotkeyRegistrar registrar;
    // The constructor takes the binding but touches nothing outside: no handler and no
    // registration until apply() runs.
    GlobalHotkeyService service(registrar, GlobalHotkeyBinding {105, 0x1800});
    EXPECT_EQ(service.state(), State::disabled());
    EXPECT_EQ(service.binding(), (GlobalHotkeyBinding {105, 0x1800}));
    EXPECT_FALSE(service.isEnabled());
    EXPECT_FALSE(service.holdsRegistration());
    EXPECT_FALSE(service.isHandlerInstalled());
    EXPECT_EQ(registrar.registrationCount(), 0);
}

TEST(GlobalHotkeyService, ApplyOutcomes)
{
    const GlobalHotkeyBinding defaultBinding;
    // Modifiers are a bit set. 0x0500 is caps lock, 0x0400, together with 0x0100, and passes
    // because a bit besides caps lock is left; 0x0400 alone and 0 leave none. In the conflict
    // texts the binding is spelled out: 0x1800 with key 105 reads Super+Alt+F13.
    const ApplyCase cases[] = {
        {"switched off", false, defaultBinding, HotkeyRegistrationResult::registered, State::disabled(),
            false},
        {"registered", true, defaultBinding, HotkeyRegistrationResult::registered, State::registered(), true},
        {"caps lock and command", true, {1, 0x0500}, HotkeyRegistrationResult::registered,
            State::registered(), true},
        {"caps lock only", true, {1, 0x0400}, HotkeyRegistrationResult::registered,
            State::unavailable(needsModifier), false},
        {"no modifier", true, {1, 0}, HotkeyRegistrationResult::registered, State::unavailable(needsModifier),
            false},
        {"key outside the table", true, {0, 0x0100}, HotkeyRegistrationResult::registered,
            State::unavailable(needsModifier), false},
        {"taken default", true, defaultBinding, HotkeyRegistrationResult::conflict,
            State::unavailable(
                "Ctrl+Shift+S is already used by the desktop or another app. Choose a different shortcut."),
            true},
        {"taken F13", true, {105, 0x1800}, HotkeyRegistrationResult::conflict,
            State::unavailable(
                "Super+Alt+F13 is already used by the desktop or another app. Choose a different shortcut."),
            true},
        {"F13 on a keyboard without it", true, {105, 0x1800}, HotkeyRegistrationResult::keyNotOnKeyboard,
            State::unavailable("This keyboard has no F13 key. Choose a different shortcut."), true},
        {"no global hot keys here", true, defaultBinding, HotkeyRegistrationResult::unavailable,
            State::unavailable(handlerMissing), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGlobalHotkeyRegistrar registrar;
        registrar.setNextResult(c.registrarAnswer);
        GlobalHotkeyService service(registrar, c.binding);
        service.setEnabled(c.enabled);
        EXPECT_EQ(service.apply(), c.expected);
        EXPECT_EQ(service.state(), c.expected);
        // Asks only whether the registrar was called; the number of calls is not fixed here.
        EXPECT_EQ(registrar.registrationCount() > 0, c.registrarAsked);
        const bool registered = c.expected == State::registered();
        EXPECT_EQ(registrar.isRegistered(), registered);
        EXPECT_EQ(service.holdsRegistration(), registered);
        // A disabled or failed service must not become active, or presses would go to a service
        // that holds no hot key.
        EXPECT_EQ(GlobalHotkeyService::activeService(), registered ? &service : nullptr);
        if (registered) {
            EXPECT_EQ(registrar.keyCode(), c.binding.keyCode);
            EXPECT_EQ(registrar.modifiers(), c.binding.modifiers); // caps lock carried along
        }
        // The active reference is shared by all rows, so each row gives up its registration before
        // the next builds its own service.
        service.unregister();
    }
}

TEST(GlobalHotkeyService, EveryApplyReleasesFirstSoAFailureLeavesNoHotKey)
{
    FakeGlobalHotkeyRegistrar registrar;
    GlobalHotkeyService service(registrar, GlobalHotkeyBinding {});
    service.setEnabled(true);
    ASSERT_EQ(service.apply(), State::registered());

    // Another binding that is taken: the old one is gone as well.
    registrar.setNextResult(HotkeyRegistrationResult::conflict);
    // The default binding is still held here. apply() gives it up before asking for Ctrl+Alt+T, so
    // the conflict leaves neither of them registered.
    service.setBinding({17, 0x0900});
    EXPECT_EQ(service.apply(),
        State::unavailable(
            "Ctrl+Alt+T is already used by the desktop or another app. Choose a different shortcut."));
    EXPECT_FALSE(registrar.isRegistered());
    EXPECT_FALSE(service.holdsRegistration());
    EXPECT_EQ(GlobalHotkeyService::activeService(), nullptr);

    // Switched off: released, disabled.
    registrar.setNextResult(HotkeyRegistrationResult::registered);
    // Registers again first, so that switching off below has a hot key to release.
    service.setBinding({});
    ASSERT_EQ(service.apply(), State::registered());
    service.setEnabled(false);
    EXPECT_EQ(service.apply(), State::disabled());
    EXPECT_FALSE(registrar.isRegistered());
    EXPECT_EQ(GlobalHotkeyService::activeService(), nullptr);
}

TEST(GlobalHotkeyService, UnregisterKeepsTheStateAndTheHandler)
{
    FakeGlobalHotkeyRegistrar registrar;
    GlobalHotkeyService service(registrar, GlobalHotkeyBinding {});
    service.setEnabled(true);
    service.apply();
    service.unregister();
    // state() keeps the outcome of the last apply() and does not tell what is held now, so it
    // still says registered after the release.
    EXPECT_EQ(service.state(), State::registered());
    EXPECT_FALSE(registrar.isRegistered());
    EXPECT_TRUE(service.isHandlerInstalled());
    EXPECT_EQ(GlobalHotkeyService::activeService(), nullptr);
}

TEST(GlobalHotkeyService, APressReachesOnTriggerLaterOnTheMainThreadNeverInsideTheCallback)
{
    FakeGlobalHotkeyRegistrar registrar;
    GlobalHotkeyService service(registrar, GlobalHotkeyBinding {});
    int triggers = 0;
    service.setOnTrigger([&] { ++triggers; });
    service.setEnabled(true);
    ASSERT_EQ(service.apply(), State::registered());

    ASSERT_TRUE(registrar.press());
    EXPECT_EQ(triggers, 0); // only scheduled inside the platform's callback
    deliverPresses();
    EXPECT_EQ(triggers, 1);
    // Two presses before the queue runs stay two tasks and are not merged: 1 + 2 = 3.
    ASSERT_TRUE(registrar.press());
    ASSERT_TRUE(registrar.press());
    deliverPresses();
    EXPECT_EQ(triggers, 3); // once per press
}

TEST(GlobalHotkeyService, APressTaskFindsTheActiveServiceOfItsOwnMoment)
{
    FakeGlobalHotkeyRegistrar registrar;
    GlobalHotkeyService service(registrar, GlobalHotkeyBinding {});
    int triggers = 0;
    service.setOnTrigger([&] { ++triggers; });
    service.setEnabled(true);
    service.apply();
    ASSERT_TRUE(registrar.press());
    // Switched off before the task ran: nobody is active, nothing happens.
    service.setEnabled(false);
    // Applying the switched-off state clears the active reference. The queued task reads it only
    // when it runs, so a press made while the hot key was registered is dropped.
    service.apply();
    deliverPresses();
    EXPECT_EQ(triggers, 0);

    // A service destroyed after the press is no longer found.
    auto gone = std::make_unique<GlobalHotkeyService>(registrar, GlobalHotkeyBinding {});
    bool goneTriggered = false;
    gone->setOnTrigger([&] { goneTriggered = true; });
    gone->setEnabled(true);
    ASSERT_EQ(gone->apply(), State::registered());
    ASSERT_TRUE(registrar.press());
    // Destroying the service clears the active reference, so the queued task cannot reach the dead
    // object or its callback.
    gone.reset();
    EXPECT_EQ(GlobalHotkeyService::activeService(), nullptr);
    deliverPresses();
    EXPECT_FALSE(goneTriggered);
    // The registration outlives the service: the hot key lives for the process.
    EXPECT_TRUE(registrar.isRegistered());
}

TEST(GlobalHotkeyService, WithTwoServicesTheOneRegisteredLastIsActive)
{
    // Each on its own registrar, as two handlers on one event target.
    FakeGlobalHotkeyRegistrar firstRegistrar;
    FakeGlobalHotkeyRegistrar secondRegistrar;
    GlobalHotkeyService first(firstRegistrar, GlobalHotkeyBinding {});
    GlobalHotkeyService second(secondRegistrar, GlobalHotkeyBinding {105, 0x1000});
    int firstTriggers = 0, secondTriggers = 0;
    first.setOnTrigger([&] { ++firstTriggers; });
    second.setOnTrigger([&] { ++secondTriggers; });
    first.setEnabled(true);
    second.setEnabled(true);

    first.apply();
    EXPECT_EQ(GlobalHotkeyService::activeService(), &first);
    // The later registration takes the active reference over, although first still holds a hot key
    // on its own registrar.
    second.apply();
    EXPECT_EQ(GlobalHotkeyService::activeService(), &second);

    // Unregistering the one that is not active leaves the reference alone.
    first.unregister();
    EXPECT_EQ(GlobalHotkeyService::activeService(), &second);
    EXPECT_FALSE(firstRegistrar.isRegistered());
    EXPECT_TRUE(secondRegistrar.isRegistered());

    // Any press goes to the active service.
    ASSERT_TRUE(secondRegistrar.press());
    deliverPresses();
    EXPECT_EQ(firstTriggers, 0);
    EXPECT_EQ(secondTriggers, 1);

    // This one is the active service, so its unregister() does clear the reference.
    second.unregister();
    EXPECT_EQ(GlobalHotkeyService::activeService(), nullptr);
}

TEST(GlobalHotkeyService, TwoServicesOnOneRegistrarShareOneHandlerAndNeverReleaseEachOther)
{
    FakeGlobalHotkeyRegistrar registrar;
    GlobalHotkeyService first(registrar, GlobalHotkeyBinding {});
    GlobalHotkeyService second(registrar, GlobalHotkeyBinding {105, 0x1000});
    int firstTriggers = 0, secondTriggers = 0;
    first.setOnTrigger([&] { ++firstTriggers; });
    second.setOnTrigger([&] { ++secondTriggers; });
    first.setEnabled(true);
    second.setEnabled(true);
    first.apply();
    second.apply(); // takes the registrar's one registration over

    // The answer changes without any call on first: holding depends on whose registration the
    // registrar has now.
    EXPECT_FALSE(first.holdsRegistration());
    EXPECT_TRUE(second.holdsRegistration());
    first.unregister();
    // Were first to release whatever the registrar holds, it would remove second's key 105 here.
    EXPECT_TRUE(registrar.isRegistered()); // the second service's hot key survives
    EXPECT_EQ(registrar.keyCode(), 105u);
    EXPECT_EQ(GlobalHotkeyService::activeService(), &second);

    // One press, one task, however many services installed the handler.
    ASSERT_TRUE(registrar.press());
    deliverPresses();
    // A handler installed once per service would queue two tasks for one press, and both would
    // find second active, giving 2 instead of 1.
    EXPECT_EQ(firstTriggers, 0);
    EXPECT_EQ(secondTriggers, 1);
    second.unregister();
    EXPECT_FALSE(registrar.isRegistered());
}

TEST(GlobalHotkeyService, ARegistrarThatIsGoneCannotTakeTheHandler)
{
    auto registrar = std::make_unique<FakeGlobalHotkeyRegistrar>();
    GlobalHotkeyService service(*registrar, GlobalHotkeyBinding {});
    service.setEnabled(true);
    // The service was given the registrar by reference and now outlives it, so both apply() and
    // unregister() must notice that it is gone.
    registrar.reset();
    EXPECT_EQ(service.apply(), State::unavailable(handlerMissing));
    service.unregister(); // nothing to release, nothing to crash on
}

TEST(GlobalHotkeyRegistrationStateTest, UnavailableStatesAreEqualByTheirTexts)
{
    EXPECT_EQ(State::unavailable("a"), State::unavailable("a"));
    EXPECT_NE(State::unavailable("a"), State::unavailable("b"));
    // An empty text is still a failure: the kind of state counts in the comparison, not the text
    // alone.
    EXPECT_NE(State::unavailable(""), State::disabled());
    EXPECT_NE(State::registered(), State::disabled());
    EXPECT_EQ(State::unavailable("a").unavailableText(), QString("a"));
    EXPECT_EQ(State::registered().unavailableText(), std::nullopt);
    // A default-constructed state is disabled, the same state a new service starts in.
    EXPECT_EQ(State(), State::disabled());
}
