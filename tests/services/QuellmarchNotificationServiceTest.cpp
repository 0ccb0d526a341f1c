/*
 * Runs the notification service against posters held in memory, so texts, permission and signals
 * can be checked without a bus. A test makes a poster, gives it to the service by reference, calls
 * the service, then reads what the poster recorded or what state the service now holds. The poster
 * is declared first and so outlives the service that uses it. Permission travels the other way:
 * the service reads it from the poster on a refresh or request, and until then reports
 * notDetermined.
 */
#include "app/services/notifications/QuellmarchNotificationService.h"

#include "app/platform/fakes/FakeNotificationPoster.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::FakeNotificationPoster;

namespace {

// Answers a scripted series of states, one per read.
class ScriptedPoster final : public platform::NotificationPosting
{
public:
    // The list needs at least one answer, because authorizationState calls first() on it, which
    // QList does not allow on an empty list.
    explicit ScriptedPoster(QList<NotificationAuthorizationState> answers)
        : m_answers(std::move(answers))
    { }
    NotificationAuthorizationState authorizationState() override
    {
        ++reads;
        // The last answer stays in the list and repeats, so {notDetermined} alone serves two reads
        // with the same state.
        return m_answers.size() > 1 ? m_answers.takeFirst() : m_answers.first();
    }
    void post(const QString&, const QString&) override { }
    int reads = 0;

private:
    QList<NotificationAuthorizationState> m_answers;
};

// Returns what the callback delivered during the call, or nullopt if it has not run. The callback
// writes to a local of this function, so it fits only a poster that answers at once.
std::optional<bool> request(QuellmarchNotificationService& service)
{
    std::optional<bool> answer;
    service.requestAuthorization([&](bool authorized) { answer = authorized; });
    return answer;
}

} // namespace

TEST(QuellmarchNotificationService, PostsTheCompletionAndLongSleepTexts)
{
    struct Case
    {
        std::optional<QString> subject;
        bool includeSubject;
        const char* body;
    };
    // U+2066 and U+2069 isolate the subject's text direction, so a right-to-left subject cannot
    // reorder the sentence around it. An absent or empty subject gives the sentence without one,
    // and so does includeSubject = false.
    const Case cases[] = {
        {QString("Calculus"), true, "Your \u2066Calculus\u2069 Vantorelle session is complete."},
        {QString("Calculus"), false, "Your Vantorelle session is complete."},
        {QString(""), true, "Your Vantorelle session is complete."},
        {std::nullopt, true, "Your Vantorelle session is complete."},
        {QString("   "), true,
            "Your \u2066   \u2069 Vantorelle session is complete."}, // not empty: used unchanged
        {QString(" Linear <b>Algebra</b> & more "), true,
            "Your \u2066 Linear <b>Algebra</b> & more \u2069 Vantorelle session is complete."}, // plain text
                                                                                                // to the
                                                                                                // poster
    };
    for (const auto& c : cases) {
        // A fresh poster for each case keeps the expected count at one.
        FakeNotificationPoster poster;
        QuellmarchNotificationService service(poster);
        service.notifySessionComplete(c.subject, c.includeSubject);
        ASSERT_EQ(poster.posted().size(), 1);
        EXPECT_EQ(poster.posted().first().title, "Vantorelle");
        EXPECT_EQ(poster.posted().first().body, QString(c.body));
    }

    FakeNotificationPoster poster;
    QuellmarchNotificationService service(poster);
    service.notifyLongSleepPause();
    service.notifyLongSleepPause();
    ASSERT_EQ(poster.posted().size(), 2); // each a notification of its own
    EXPECT_EQ(poster.posted().at(1).title, "Vantorelle");
    EXPECT_EQ(poster.posted().at(1).body, "Vantorelle paused your session after a long computer sleep.");
}

TEST(QuellmarchNotificationService, PostingChecksNeitherThePermissionNorAnything)
{
    FakeNotificationPoster poster;
    poster.setAuthorizationState(NotificationAuthorizationState::unavailable);
    QuellmarchNotificationService service(poster);
    // Makes the service learn that posting is unavailable first, so the post below goes out
    // despite a known refusal.
    service.refreshAuthorization();
    service.notifyLongSleepPause();
    EXPECT_EQ(poster.posted().size(), 1);
}

TEST(QuellmarchNotificationService, RefreshPublishesTheSystemsAnswer)
{
    FakeNotificationPoster poster;
    QuellmarchNotificationService service(poster);
    EXPECT_EQ(service.authorizationState(), NotificationAuthorizationState::notDetermined);
    QSignalSpy changed(&service, &QuellmarchNotificationService::authorizationStateChanged);
    bool done = false;
    service.refreshAuthorization([&] { done = true; });
    // The fake answers within the call, so no event loop is needed before this check.
    EXPECT_TRUE(done);
    EXPECT_EQ(service.authorizationState(), NotificationAuthorizationState::authorized);
    poster.setAuthorizationState(NotificationAuthorizationState::unavailable);
    service.refreshAuthorization();
    EXPECT_EQ(service.authorizationState(), NotificationAuthorizationState::unavailable);
    service.refreshAuthorization(); // unchanged: no signal
    // The two signals are notDetermined to authorized and authorized to unavailable.
    EXPECT_EQ(changed.count(), 2);
}

TEST(QuellmarchNotificationService, RequestingNeverPrompts)
{
    using S = NotificationAuthorizationState;
    struct Case
    {
        const char* name;
        QList<S> answers;
        bool expected;
        // How often the poster's state is read: only notDetermined earns a second look.
        int reads;
    };
    const Case cases[] = {
        {"authorized", {S::authorized}, true, 1},
        {"denied before: no second look", {S::denied}, false, 1},
        {"unavailable", {S::unavailable}, false, 1},
        {"undetermined, then authorized", {S::notDetermined, S::authorized}, true, 2},
        {"undetermined twice", {S::notDetermined}, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPoster poster(c.answers);
        QuellmarchNotificationService service(poster);
        // An empty optional is unequal to false, so a callback that never ran fails the cases that
        // expect false too.
        EXPECT_EQ(request(service), c.expected);
        EXPECT_EQ(poster.reads, c.reads);
    }
}

TEST(QuellmarchNotificationService, ThereAreNoNotificationSettingsToOpen)
{
    FakeNotificationPoster poster;
    QuellmarchNotificationService service(poster);
    EXPECT_FALSE(service.openNotificationSettings());
}
