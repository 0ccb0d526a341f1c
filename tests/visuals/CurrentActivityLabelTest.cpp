// The current-activity label over the fake browser tracking: what each line
// says, how it is drawn and what assistive technologies hear.
#include "app/visuals/view/CurrentActivityLabel.h"

#include "app/browser/BrowserEventReceiver.h"
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"
#include "app/design/tokens/VTFont.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "common/time/FakeWallClock.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Role = CurrentActivityLabel::Line::Role;
using Kind = CurrentActivityDetail::Kind;

// One fixed instant serves for the start of tracking, for every queued update and for its
// processing, so no result here depends on the real clock.
const Date now = qmtest::utc(2026, 3, 2, 14);

// Tests declare this before the label. The label keeps reading the coordinator after construction,
// so the coordinator has to be destroyed after it.
struct Browser
{
    FakeBrowserTrackingCoordinator coordinator;

    Browser()
    {
        // Tracking is already running when a test gets hold of the fixture, so the helpers below
        // can deliver updates at once.
        coordinator.startTracking(QUuid::createUuid(), QStringLiteral("com.google.Chrome"), false, now);
    }

    // Queuing and processing happen in one step: on return the coordinator holds the new state.
    // The label is not told, which is why the tests call refresh() afterwards.
    void resolve(const BrowserActivityResolution& resolution)
    {
        coordinator.queueUpdate(BrowserResolutionUpdate {resolution, now});
        coordinator.processBridgeEvents(now);
    }
    void website(const QString& host)
    {
        ResolvedBrowserActivity a;
        a.hostname = host;
        resolve(BrowserActivityResolution::website(a));
    }
    // Each call makes a new identifier, so two calls stand for two different documents. A nullopt
    // label means that the document's name is withheld.
    void pdf(const std::optional<QString>& label)
    {
        ResolvedLocalPDFActivity a;
        a.pdfIdentifier = QUuid::createUuid();
        a.displayLabel = label;
        resolve(BrowserActivityResolution::localPDF(a));
    }
    // The fallback reason stays the same for either value of the flag.
    void privateWindow(bool isPrivate)
    {
        resolve(BrowserActivityResolution::browserFallback(BrowserFallbackActivity::make(
            bridge::SupportedBrowser::googleChrome, isPrivate, BrowserFallbackReason::privateOrRestricted)));
    }
};

// lines() returns the texts as cut to the widget's width, so a test that compares whole names must
// first make the label wide enough.
QStringList texts(const CurrentActivityLabel& label)
{
    QStringList out;
    for (const auto& line : label.lines())
        out << line.text;
    return out;
}

} // namespace

TEST(CurrentActivityLabel, ShowsWhatBrowserTrackingKnowsAfterEachChange)
{
    Browser browser;
    CurrentActivityLabel label(
        browser.coordinator, QStringLiteral("Google Chrome"), Qt::AlignLeft, std::nullopt);
    // At 400 pixels none of the texts below is shortened. A narrower label would return cut texts
    // and fail the exact comparisons.
    label.resize(400, label.sizeHint().height());
    // No caption: the name comes first, and without browser detail it is alone.
    EXPECT_EQ(texts(label), QStringList {"Google Chrome"});

    browser.website(QStringLiteral("en.wikipedia.org"));
    // Redrawn only when told that browser tracking changed.
    EXPECT_EQ(label.detail().kind, Kind::none);
    label.refresh();
    EXPECT_EQ(texts(label), (QStringList {"Google Chrome", "en.wikipedia.org"}));

    browser.pdf(QStringLiteral("Lecture 4.pdf"));
    label.refresh();
    EXPECT_EQ(texts(label), (QStringList {"Google Chrome", "Lecture 4.pdf"}));
    // The symbol belongs to the detail line, which comes last, after the application's name.
    EXPECT_EQ(label.lines().last().systemImage, "doc.richtext");

    // A withheld label: the name alone.
    browser.pdf(std::nullopt);
    // The missing label also has to remove the earlier one: "Lecture 4.pdf" may not stay on
    // screen.
    label.refresh();
    EXPECT_EQ(texts(label), QStringList {"Google Chrome"});

    browser.privateWindow(true);
    label.refresh();
    EXPECT_EQ(texts(label), (QStringList {"Google Chrome", "Private browser activity — Not inspected"}));

    // A website after a PDF: the PDF's label is gone.
    browser.pdf(QStringLiteral("Notes.pdf"));
    // Two updates arrive before a single refresh, so the label must show the latest state and
    // nothing of the one in between.
    browser.website(QStringLiteral("example.org"));
    label.refresh();
    EXPECT_EQ(texts(label), (QStringList {"Google Chrome", "example.org"}));

    // Ending the session clears the detail too, otherwise "example.org" would outlive the tracking
    // it came from.
    browser.coordinator.stopTracking();
    label.refresh();
    EXPECT_EQ(texts(label), QStringList {"Google Chrome"});
}

TEST(CurrentActivityLabel, TheCaptionIsUpperCaseAndNotSpoken)
{
    Browser browser;
    // The site is resolved before the label exists. No refresh() follows, so the constructor
    // itself must read the coordinator's current state.
    browser.website(QStringLiteral("example.org"));
    CurrentActivityLabel label(
        browser.coordinator, QStringLiteral("Firefox"), Qt::AlignHCenter, QStringLiteral("Right now"));
    label.resize(300, label.sizeHint().height());
    // The order is caption, application name, browser detail. The count is asserted fatally
    // because the indexing below relies on it.
    const auto lines = label.lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].role, Role::caption);
    // "Right now" was passed in: the capitals are in the text itself and do not come from a font
    // setting.
    EXPECT_EQ(lines[0].text, "RIGHT NOW");
    EXPECT_EQ(lines[0].color, VTPalette::tertiaryText);
    EXPECT_EQ(lines[0].font.weight(), QFont::Medium);
    EXPECT_EQ(lines[0].font.letterSpacing(), 0.5);
    // The spoken name joins the application's name and the detail with a comma and leaves the
    // caption out. With no children, assistive technologies meet one object instead of separate
    // lines.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&label);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Firefox, example.org");
    EXPECT_EQ(a11y->childCount(), 0);
}

TEST(CurrentActivityLabel, ThePrivateNoticeIsAtDefaultWeightAndNamesAtMedium)
{
    Browser browser;
    CurrentActivityLabel label(browser.coordinator, QStringLiteral("Chrome"), Qt::AlignLeft, std::nullopt);
    label.resize(400, 60);
    browser.privateWindow(true);
    label.refresh();
    // The notice is a sentence of the app's own, while hosts and document names are data. The
    // weight follows the kind of detail, so it has to change back on the next website.
    EXPECT_EQ(label.lines().last().font.weight(), QFont::Normal);
    EXPECT_EQ(label.lines().last().color, VTPalette::platformSecondaryLabel);
    browser.website(QStringLiteral("example.org"));
    label.refresh();
    EXPECT_EQ(label.lines().last().font.weight(), QFont::Medium);
    browser.pdf(QStringLiteral("a.pdf"));
    label.refresh();
    EXPECT_EQ(label.lines().last().font.weight(), QFont::Medium);
    EXPECT_EQ(label.lines().last().font.pixelSize(), VTFont::textStyleSize(VTFont::TextStyle::caption));
}

TEST(CurrentActivityLabel, LongTextsStayOnOneLineCutAtTheirEnd)
{
    Browser browser;
    const QString host = QStringLiteral("a-very-long-subdomain-name.of-an-even-longer-host-name.example.org");
    browser.website(host);
    // The name holds a line break as well as being too long. The break must be gone from the
    // line's text, or the name would take two lines and upset the fixed height.
    CurrentActivityLabel label(browser.coordinator,
        QStringLiteral("An application with a name far too long\nfor one line"), Qt::AlignLeft, std::nullopt);
    label.resize(120, label.sizeHint().height());
    const auto lines = label.lines();
    ASSERT_EQ(lines.size(), 2);
    // U+2026 is the ellipsis that marks a cut. Width is measured with each line's own font, since
    // name and detail may differ in size, and the ellipsis must fit within the 120 pixels too.
    for (const auto& line : lines) {
        EXPECT_FALSE(line.text.contains(u'\n'));
        EXPECT_TRUE(line.text.endsWith(QChar(0x2026))) << line.text.toStdString();
        EXPECT_LE(QFontMetricsF(line.font).horizontalAdvance(line.text), 120.0);
    }
    // The beginning survives, so the cut is at the end and not in the middle.
    EXPECT_TRUE(lines[1].text.startsWith(QStringLiteral("a-very")));
    // The height is that of two lines whatever the width.
    const int height = label.sizeHint().height();
    label.resize(60, height);
    EXPECT_EQ(label.sizeHint().height(), height);
}

TEST(CurrentActivityLabel, NamesAreDrawnAsTyped)
{
    Browser browser;
    // The names contain tags and an ampersand. Read as rich text or as a shortcut mark they would
    // lose characters; both must come through unchanged.
    browser.website(QStringLiteral("<b>example</b>.org"));
    CurrentActivityLabel label(
        browser.coordinator, QStringLiteral("&Notes <i>"), Qt::AlignRight, std::nullopt);
    // The size hint must be wide enough for both full texts, or the comparison below would meet a
    // cut one.
    label.resize(label.sizeHint());
    EXPECT_EQ(texts(label), (QStringList {"&Notes <i>", "<b>example</b>.org"}));
    // Painting the widget draws without complaint.
    EXPECT_FALSE(label.grab().isNull());
}

// With the app's own coordinator over a real bridge folder: the label
// follows each change without being told.
TEST(CurrentActivityLabel, FollowsTheAppsCoordinatorByItself)
{
    using namespace browsertest;
    // Declared first and so destroyed last: the folder outlives the store and the services that
    // use it.
    qmtest::TemporaryFolder dir;
    bridge::BrowserBridgeStore store(dir.filePath(QStringLiteral("Bridge")));
    // Wall time and monotonic time are separate fakes. Both have to be moved by hand, and by the
    // same amount, to imitate time passing.
    FakeWallClock wall(start);
    platform::FakeMonotonicClock monotonic {50.0};
    BrowserEventReceiver::Options options;
    options.bridgeStore = store;
    options.applicationProcessIdentifier = ::getpid();
    options.observesTermination = false;
    BrowserEventReceiver receiver(options, wall, monotonic);
    BrowserExtensionStatusService status(
        wall, store, NativeHostRegistrationChecker(dir.filePath(QStringLiteral("home"))));
    BrowserTrackingCoordinator coordinator(
        bridge::BrowserEventValidator {}, receiver, BrowserActivityResolver {}, status, wall);
    // The event further down must carry this same session, as it is meant for the tracking started
    // here.
    const QUuid session = QUuid::createUuid();
    coordinator.startTracking(session, chrome, false, wall.now());

    CurrentActivityLabel label(coordinator, QStringLiteral("Google Chrome"), Qt::AlignLeft, std::nullopt);
    label.resize(400, 60);
    EXPECT_EQ(texts(label), QStringList {"Google Chrome"});

    // After these five seconds the event is stamped one second back, which is four seconds after
    // tracking began: inside the session and not in the future.
    wall.advance(5);
    monotonic.advance(5);
    // The event takes the path of a real one: encoded, then put into the bridge folder with the
    // receiver's own token. The assertion separates a failed write from a label that did not
    // follow.
    ASSERT_TRUE(store
                    .enqueueEvent(websiteEvent(QStringLiteral("en.wikipedia.org"), QStringLiteral("7"),
                                      wall.now().addingSeconds(-1))
                                      .encoded(),
                        *receiver.bridgeToken(), session, wall.now().addingSeconds(-1))
                    .ok());
    // Processing picks the event up from the folder. There is no refresh() here, so the new line
    // can only come from the label reacting to the coordinator.
    coordinator.processBridgeEvents(wall.now());
    EXPECT_EQ(texts(label), (QStringList {"Google Chrome", "en.wikipedia.org"}));

    coordinator.stopTracking();
    EXPECT_EQ(texts(label), QStringList {"Google Chrome"});
}
