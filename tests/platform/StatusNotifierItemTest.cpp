// The tray item exported on a private bus: its registration with the
// panel's watcher (at once, again when a watcher appears, lost when it goes),
// its properties and signals as a panel reads them, and its menu.
#include "app/platform/linux/statusnotifier/StatusNotifierItem.h"

#include "app/platform/linux/statusnotifier/StatusNotifierTypes.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A panel's watcher served from this process on a connection of its own,
// so that it can leave the bus and come back.
class InProcessWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)

public:
    // A fixed answer: this watcher stands for a panel that is there to show items.
    bool isHostRegistered() const { return true; }
    QStringList registered;

public slots:
    // The slot's name is the method name on the bus, because the object is registered with
    // ExportAllSlots. Repeats are kept, so the size of the list counts registrations.
    void RegisterStatusNotifierItem(const QString& service) { registered << service; }
};

// The signals a panel hears from the item.
class PanelRecorder final : public QObject
{
    Q_OBJECT

public:
    // Labels are kept in order of arrival with repeats, so a signal sent twice for one text shows
    // as an extra entry.
    QStringList labels;
    int toolTips = 0;
    int titles = 0;
    int menuUpdates = 0;

public slots:
    void newLabel(const QString& label, const QString&) { labels << label; }
    void newToolTip() { ++toolTips; }
    void newTitle() { ++titles; }
    // Takes none of the signal's arguments: Qt D-Bus accepts a slot with fewer parameters than the
    // signal carries, and the test only needs the count.
    void itemsPropertiesUpdated() { ++menuUpdates; }
};

class StatusNotifierItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test tries to start a bus
        // without the tools.
        if (auto missing = qmtest::missingTool({"dbus-run-session", "dbus-daemon"}))
            GTEST_SKIP() << "needs " << missing->toStdString() << " (installed by scripts/install-deps.sh)";
    }
    // Qt keeps bus connections by name for the whole process. Without this, panel() in the next
    // test would get the connection to the previous test's bus instead of one to its own.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("panel")); }

    // A second connection beside the item's, so calls and signals cross the bus as they would
    // between two programs. connectToBus returns the existing connection for a name in use, so
    // repeated calls within a test share one connection and its subscriptions.
    QDBusConnection panel()
    {
        return QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("panel"));
    }

    // A call from the panel's connection, answered by this thread's loop.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
        const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // Sent asynchronously because the item lives in this same thread: a blocking call would
        // keep it from handling the very message being waited for.
        QDBusPendingCallWatcher pending(panel().asyncCall(message, qmtest::patientWaitMs));
        // Waits 1000 ms longer than the call's own time-out, so a call without an answer ends
        // first and reply() holds its error.
        qmtest::waitUntil([&] { return pending.isFinished(); }, qmtest::patientWaitMs + 1000);
        return pending.reply();
    }

    // Reads as a panel does, through the standard Properties interface. Get wraps its value in a
    // D-Bus variant, which is taken off here; an error reply gives an invalid QVariant.
    QVariant property(const StatusNotifierItem& item, const QString& name)
    {
        const QDBusMessage reply = call(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            {QStringLiteral("org.kde.StatusNotifierItem"), name});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
    }

    // The path is the one the item gives out in its Menu property, which the first test checks.
    QDBusMessage menuCall(
        const StatusNotifierItem& item, const QString& method, const QVariantList& arguments = {})
    {
        return call(item.serviceName(), QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            method, arguments);
    }

    // Started by each test and not in SetUp, because the tests need different services on it: most
    // want a watcher from the start, the last one must begin without.
    qmtest::FakeDesktopBus m_bus;
};

// An entry gives its label, whether it is enabled, whether it is a separator, and its action. The
// disabled header has an action too, so running it by mistake would leave a trace in ran. The
// actions hold ran by reference, so the list has to exist for as long as an entry can be run.
std::vector<StatusNotifierMenuEntry> menuOf(QStringList& ran)
{
    return {
        {QStringLiteral("2:05"), false, false, [&ran] { ran << QStringLiteral("header"); }},
        {QString(), true, true, {}},
        {QStringLiteral("Open_Vantorelle"), true, false, [&ran] { ran << QStringLiteral("open"); }},
        {QStringLiteral("Quit"), true, false, [&ran] { ran << QStringLiteral("quit"); }},
    };
}

} // namespace

TEST_F(StatusNotifierItemTest, registersWithThePanelsWatcherAndShowsTitleLabelAndIcon)
{
    ASSERT_TRUE(m_bus.start({QStringLiteral("--status-notifier-watcher")}));
    StatusNotifierItem item(QStringLiteral("com.quellmarch.Quellmarch"), m_bus.connection());
    ASSERT_TRUE(qmtest::waitUntil([&] { return item.isRegistered(); }));
    // Asks the watcher's side for its list, so the item's own view of being registered is checked
    // against what arrived there.
    EXPECT_EQ(m_bus.control(QStringLiteral("StatusNotifierItems")).toStringList(),
        QStringList {item.serviceName()});

    PanelRecorder recorder;
    // Subscribed before the first setter runs, since D-Bus does not repeat a signal for a listener
    // that comes late.
    for (const auto& [signal, slot] : {std::pair {"XAyatanaNewLabel", SLOT(newLabel(QString, QString))},
             std::pair {"NewToolTip", SLOT(newToolTip())}, std::pair {"NewTitle", SLOT(newTitle())}})
        ASSERT_TRUE(panel().connect(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(signal), &recorder, slot));

    // Title and tool tip are each set twice with the same text, and the counts at the end must
    // still be 1.
    item.setTitle(QStringLiteral("Vantorelle"));
    item.setTitle(QStringLiteral("Vantorelle"));
    item.setToolTip(QStringLiteral("Vantorelle. Recording, 2 minutes."));
    item.setToolTip(QStringLiteral("Vantorelle. Recording, 2 minutes."));
    // The same label handed over at every tick is sent once per new text.
    for (const QString& label : {QStringLiteral(" 2:05"), QStringLiteral(" 2:05"), QStringLiteral(" 2:06"),
             QStringLiteral(" 2:06"), QString()})
        item.setLabel(label, label.isEmpty() ? QString() : QStringLiteral(" 00:00"));
    // The colour is chosen to show the byte order: alpha 0x80, red 0xFF, green and blue 0. ARGB32
    // is not premultiplied, so red stays 0xFF; a premultiplied image would hold 0x80 there as
    // well.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(0xFF, 0x00, 0x00, 0x80));
    item.setIcon({red});

    EXPECT_EQ(property(item, QStringLiteral("Title")).toString(), QStringLiteral("Vantorelle"));
    EXPECT_EQ(property(item, QStringLiteral("Id")).toString(), QStringLiteral("com.quellmarch.Quellmarch"));
    EXPECT_EQ(property(item, QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
    EXPECT_EQ(property(item, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(property(item, QStringLiteral("ItemIsMenu")), QVariant(false));
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(property(item, QStringLiteral("Menu"))).path(),
        QStringLiteral("/MenuBar"));
    // The loop above ended with an empty label, so the text has to be gone, not left at the last
    // time shown.
    EXPECT_EQ(property(item, QStringLiteral("XAyatanaLabel")).toString(), QString());
    item.setLabel(QStringLiteral(" 2:07"), QStringLiteral(" 00:00"));
    EXPECT_EQ(property(item, QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral(" 2:07"));
    EXPECT_EQ(property(item, QStringLiteral("XAyatanaLabelGuide")).toString(), QStringLiteral(" 00:00"));

    StatusNotifierToolTip toolTip;
    // Structures arrive as a QDBusArgument and have to be read out with the operator of their
    // type, while plain strings and booleans arrive ready to use.
    qvariant_cast<QDBusArgument>(property(item, QStringLiteral("ToolTip"))) >> toolTip;
    EXPECT_EQ(toolTip.title, QStringLiteral("Vantorelle. Recording, 2 minutes."));
    // ARGB32 in network byte order: alpha first, then red.
    StatusNotifierIconPixmaps pixmaps;
    qvariant_cast<QDBusArgument>(property(item, QStringLiteral("IconPixmap"))) >> pixmaps;
    ASSERT_EQ(pixmaps.size(), 1);
    EXPECT_EQ(pixmaps[0].width, 16);
    EXPECT_EQ(pixmaps[0].height, 16);
    // 16 by 16 pixels of 4 bytes make 1024, so the rows follow one another without padding.
    ASSERT_EQ(pixmaps[0].bytes.size(), 16 * 16 * 4);
    // The length is given because the expected bytes contain zeros, at the first of which a plain
    // C string would end.
    EXPECT_EQ(QByteArray(pixmaps[0].bytes.constData(), 4), QByteArray("\x80\xFF\x00\x00", 4));

    // Six calls of setLabel carried four new texts: 2:05 twice, 2:06 twice, the empty one, then
    // 2:07.
    ASSERT_TRUE(qmtest::waitUntil([&] { return recorder.labels.size() == 4; }));
    // The condition is never true, so this is a pause of 100 ms that gives a surplus signal time
    // to arrive before the lists are compared.
    qmtest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(recorder.labels,
        (QStringList {QStringLiteral(" 2:05"), QStringLiteral(" 2:06"), QString(), QStringLiteral(" 2:07")}));
    EXPECT_EQ(recorder.titles, 1);
    EXPECT_EQ(recorder.toolTips, 1);
}

TEST_F(StatusNotifierItemTest, theMenuListsItsEntriesAndAClickRunsAnEnabledOne)
{
    ASSERT_TRUE(m_bus.start({QStringLiteral("--status-notifier-watcher")}));
    StatusNotifierItem item(QStringLiteral("com.quellmarch.Quellmarch"), m_bus.connection());
    QStringList ran;
    item.setMenu(menuOf(ran));
    ASSERT_TRUE(qmtest::waitUntil([&] { return item.isRegistered(); }));

    // Asks for the root (0), to any depth (-1), with all properties (an empty list of names). The
    // reply holds a revision first and the layout second, hence value(1) below.
    const QDBusMessage layoutReply = menuCall(item, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(layoutReply.type(), QDBusMessage::ReplyMessage) << layoutReply.errorMessage().toStdString();
    DBusMenuLayoutItem root;
    qvariant_cast<QDBusArgument>(layoutReply.arguments().value(1)) >> root;
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")), QVariant(QStringLiteral("submenu")));
    ASSERT_EQ(root.children.size(), 4);
    // An invalid QVariant stands for a property that is absent: a separator has no label and no
    // enabled state, an ordinary entry has no type. Ids follow the order of the entries from 1, as
    // 0 is the root.
    struct Expected
    {
        int id;
        QVariant label;
        QVariant enabled;
        QVariant type;
    };
    // A typed underscore is doubled: dbusmenu reads a single one as a mnemonic.
    const Expected expected[] = {
        {1, QStringLiteral("2:05"), false, {}},
        {2, {}, {}, QStringLiteral("separator")},
        {3, QStringLiteral("Open__Vantorelle"), true, {}},
        {4, QStringLiteral("Quit"), true, {}},
    };
    for (int i = 0; i < 4; ++i) {
        const DBusMenuLayoutItem& child = root.children[i];
        EXPECT_EQ(child.id, expected[i].id);
        EXPECT_EQ(child.properties.value(QStringLiteral("label")), expected[i].label) << i;
        EXPECT_EQ(child.properties.value(QStringLiteral("enabled")), expected[i].enabled) << i;
        EXPECT_EQ(child.properties.value(QStringLiteral("type")), expected[i].type) << i;
    }

    // The header follows the clock: read at once, signalled while the menu
    // is open (one update per new text) or when it opens next.
    PanelRecorder recorder;
    ASSERT_TRUE(panel().connect(item.serviceName(), QStringLiteral("/MenuBar"),
        QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("ItemsPropertiesUpdated"), &recorder,
        SLOT(itemsPropertiesUpdated())));
    // Reads the label with id 1 on the bus, which is the entry that setMenuEntryLabel calls 0.
    const auto header = [&] {
        const QDBusMessage reply
            = menuCall(item, QStringLiteral("GetProperty"), {1, QStringLiteral("label")});
        return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toString();
    };
    const auto aboutToShow
        = [&] { return menuCall(item, QStringLiteral("AboutToShow"), {0}).arguments().value(0); };
    // The data argument of an event has the D-Bus type variant, so the number is wrapped twice; a
    // bare QVariant would go out as an int and not fit the method's signature.
    const QVariant none = QVariant::fromValue(QDBusVariant(QVariant(0)));
    const auto rootEvent = [&](const QString& kind) {
        return menuCall(item, QStringLiteral("Event"), {0, kind, none, 0u}).type();
    };
    // Nothing has changed since the layout was read, so the panel need not read it again. The call
    // also counts as opening the menu, which is why a closed event follows before the labels
    // change.
    EXPECT_EQ(aboutToShow(), QVariant(false));
    EXPECT_EQ(rootEvent(QStringLiteral("closed")), QDBusMessage::ReplyMessage);
    // Both changes come while the menu is closed: the new text can be read at once, but the signal
    // is held back and the count stays 0.
    item.setMenuEntryLabel(0, QStringLiteral("2:06"));
    item.setMenuEntryLabel(0, QStringLiteral("2:07"));
    EXPECT_EQ(header(), QStringLiteral("2:07"));
    qmtest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(recorder.menuUpdates, 0);
    // Opening lets the held changes out: the answer is now true, and the two new texts make one
    // update, so the count goes from 0 to 1.
    EXPECT_EQ(aboutToShow(), QVariant(true));
    ASSERT_TRUE(qmtest::waitUntil([&] { return recorder.menuUpdates == 1; }));
    // The menu is open now, so the first call signals at once and the count reaches 2; the second
    // brings the same text and adds nothing.
    item.setMenuEntryLabel(0, QStringLiteral("2:08"));
    item.setMenuEntryLabel(0, QStringLiteral("2:08"));
    ASSERT_TRUE(qmtest::waitUntil([&] { return recorder.menuUpdates == 2; }));
    EXPECT_EQ(rootEvent(QStringLiteral("closed")), QDBusMessage::ReplyMessage);
    item.setMenuEntryLabel(0, QStringLiteral("2:09"));
    // An opened event without AboutToShow lets a held change out too, taking the count from 2 to
    // 3, so either sign of opening is enough.
    EXPECT_EQ(rootEvent(QStringLiteral("opened")), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(qmtest::waitUntil([&] { return recorder.menuUpdates == 3; }));
    qmtest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(recorder.menuUpdates, 3);
    EXPECT_EQ(header(), QStringLiteral("2:09"));

    // A click runs the entry after the reply; a disabled entry, another
    // event or a separator runs nothing; an unknown entry is an error.
    const auto event = [&](int id, const QString& kind) {
        return menuCall(item, QStringLiteral("Event"), {id, kind, none, 0u}).type();
    };
    EXPECT_EQ(event(3, QStringLiteral("hovered")), QDBusMessage::ReplyMessage);
    EXPECT_EQ(event(1, QStringLiteral("clicked")), QDBusMessage::ReplyMessage);
    EXPECT_EQ(event(2, QStringLiteral("clicked")), QDBusMessage::ReplyMessage);
    EXPECT_EQ(event(3, QStringLiteral("clicked")), QDBusMessage::ReplyMessage);
    // The ids run from 1 to 4, so 9 names no entry.
    EXPECT_EQ(event(9, QStringLiteral("clicked")), QDBusMessage::ErrorMessage);
    // The wait is needed because the action runs after the reply has gone out. The whole list is
    // then compared, so a trace of the disabled header or of the hovered event would show beside
    // open.
    ASSERT_TRUE(qmtest::waitUntil([&] { return !ran.isEmpty(); }));
    EXPECT_EQ(ran, QStringList {QStringLiteral("open")});

    // Events in a group, as newer panels send them.
    DBusMenuEventList group {{4, QStringLiteral("clicked"), QDBusVariant(QVariant(0)), 0},
        {7, QStringLiteral("clicked"), QDBusVariant(QVariant(0)), 0}};
    const QDBusMessage groupReply
        = menuCall(item, QStringLiteral("EventGroup"), {QVariant::fromValue(group)});
    ASSERT_EQ(groupReply.type(), QDBusMessage::ReplyMessage) << groupReply.errorMessage().toStdString();
    // The reply lists the ids that were not found: 4 is Quit and runs, 7 does not exist and comes
    // back without making the whole call fail.
    EXPECT_EQ(qdbus_cast<QList<int>>(groupReply.arguments().value(0)), QList<int> {7});
    ASSERT_TRUE(qmtest::waitUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (QStringList {QStringLiteral("open"), QStringLiteral("quit")}));
}

TEST_F(StatusNotifierItemTest, activateAndContextMenuReachTheApp)
{
    ASSERT_TRUE(m_bus.start({QStringLiteral("--status-notifier-watcher")}));
    StatusNotifierItem item(QStringLiteral("com.quellmarch.Quellmarch"), m_bus.connection());
    ASSERT_TRUE(qmtest::waitUntil([&] { return item.isRegistered(); }));
    QSignalSpy activated(&item, &StatusNotifierItem::activateRequested);
    QSignalSpy menu(&item, &StatusNotifierItem::contextMenuRequested);
    const auto itemCall = [&](const QString& method) {
        return call(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), method, {120, 8})
            .type();
    };
    EXPECT_EQ(itemCall(QStringLiteral("Activate")), QDBusMessage::ReplyMessage);
    // Sent between the other two to show that it stays apart: both counts below must be 1.
    EXPECT_EQ(itemCall(QStringLiteral("SecondaryActivate")), QDBusMessage::ReplyMessage);
    EXPECT_EQ(itemCall(QStringLiteral("ContextMenu")), QDBusMessage::ReplyMessage);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toPoint(), QPoint(120, 8));
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), QPoint(120, 8));
}

// The indicator areas load an item's icon by name from its theme path and
// never read its pixels; other panels read the pixels. Both go out, and a
// new icon is announced once, with its name.
TEST_F(StatusNotifierItemTest, exportsTheIconByNameInItsFolderBesideThePixels)
{
    ASSERT_TRUE(m_bus.start({QStringLiteral("--status-notifier-watcher")}));
    StatusNotifierItem item(QStringLiteral("com.quellmarch.Quellmarch"), m_bus.connection());
    ASSERT_TRUE(qmtest::waitUntil([&] { return item.isRegistered(); }));
    // Before an icon is set, both the name and the folder are empty.
    EXPECT_EQ(property(item, QStringLiteral("IconName")).toString(), QString());
    EXPECT_EQ(property(item, QStringLiteral("IconThemePath")).toString(), QString());

    // The newTitle slot does no more than count, so in this test titles holds the number of
    // NewIcon signals.
    PanelRecorder recorder;
    ASSERT_TRUE(panel().connect(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewIcon"), &recorder,
        SLOT(newTitle())));
    // Set before the icon, so that a panel reading the new name on NewIcon already finds the
    // folder that goes with it.
    item.setIconThemePath(QStringLiteral("/opt/v/share/quellmarch/icons"));
    QImage dot(22, 22, QImage::Format_ARGB32);
    dot.fill(Qt::white);
    item.setIcon({dot}, QStringLiteral("quellmarch-status-recording"));
    EXPECT_EQ(property(item, QStringLiteral("IconThemePath")).toString(),
        QStringLiteral("/opt/v/share/quellmarch/icons"));
    EXPECT_EQ(
        property(item, QStringLiteral("IconName")).toString(), QStringLiteral("quellmarch-status-recording"));
    StatusNotifierIconPixmaps pixmaps;
    qvariant_cast<QDBusArgument>(property(item, QStringLiteral("IconPixmap"))) >> pixmaps;
    ASSERT_EQ(pixmaps.size(), 1);
    EXPECT_EQ(pixmaps[0].width, 22);
    ASSERT_TRUE(qmtest::waitUntil([&] { return recorder.titles == 1; }));

    // Pixels alone clear the name.
    item.setIcon({dot});
    EXPECT_EQ(property(item, QStringLiteral("IconName")).toString(), QString());
    // The pixels are the same dot as before, so dropping the name alone must be enough for a
    // second NewIcon.
    ASSERT_TRUE(qmtest::waitUntil([&] { return recorder.titles == 2; }));
}

// A middle click: SecondaryActivate from most panels, XAyatanaSecondaryActivate
// (with a time, not a point) from the indicator areas.
TEST_F(StatusNotifierItemTest, aMiddleClickOfEitherKindReachesTheApp)
{
    ASSERT_TRUE(m_bus.start({QStringLiteral("--status-notifier-watcher")}));
    StatusNotifierItem item(QStringLiteral("com.quellmarch.Quellmarch"), m_bus.connection());
    ASSERT_TRUE(qmtest::waitUntil([&] { return item.isRegistered(); }));
    QSignalSpy secondary(&item, &StatusNotifierItem::secondaryActivateRequested);
    QSignalSpy activated(&item, &StatusNotifierItem::activateRequested);
    const struct
    {
        const char* method;
        // The types count, since a D-Bus method is matched by its signature as well as its name:
        // two ints for the point, but an unsigned int for the time.
        QVariantList arguments;
    } calls[] = {
        {"SecondaryActivate", {120, 8}},
        {"XAyatanaSecondaryActivate", {QVariant::fromValue(uint(4242))}},
    };
    for (const auto& c : calls) {
        const QDBusMessage reply = call(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(c.method), c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.method << reply.errorMessage().toStdString();
    }
    // One for each of the two methods, and neither may be taken for a plain activation.
    EXPECT_EQ(secondary.count(), 2);
    EXPECT_EQ(activated.count(), 0);
}

TEST_F(StatusNotifierItemTest, registersAgainWhenAWatcherAppearsAndKnowsWhenItIsGone)
{
    // This bus has no watcher at first, so the item has to start out unregistered and wait for
    // one.
    ASSERT_TRUE(m_bus.start({QStringLiteral("--notifications")}));
    StatusNotifierItem item(QStringLiteral("com.quellmarch.Quellmarch"), m_bus.connection());
    QSignalSpy presence(&item, &StatusNotifierItem::watcherPresenceChanged);
    EXPECT_FALSE(item.isWatcherPresent());
    EXPECT_FALSE(item.isRegistered());
    // The static check asks the bus itself and needs no item.
    EXPECT_FALSE(StatusNotifierItem::isWatcherRegistered(m_bus.connection()));

    InProcessWatcher watcher;
    QDBusConnection watcherBus = panel();
    // The object goes on the connection before the service name is taken: the item may call as
    // soon as the name appears, and the method has to be there by then.
    ASSERT_TRUE(watcherBus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    // The second round shows that the item goes on watching after a loss. The list grows by one in
    // each round, so a watcher's arrival brings exactly one registration.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(watcherBus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        ASSERT_TRUE(qmtest::waitUntil([&] { return item.isRegistered(); })) << round;
        EXPECT_TRUE(item.isWatcherPresent());
        EXPECT_EQ(watcher.registered.size(), round);
        EXPECT_EQ(watcher.registered.constLast(), item.serviceName());
        ASSERT_TRUE(watcherBus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        ASSERT_TRUE(qmtest::waitUntil([&] { return !item.isWatcherPresent(); })) << round;
        // Losing the watcher has to end the registration too; otherwise the wait in the next round
        // would pass before the item had registered again.
        EXPECT_FALSE(item.isRegistered());
    }
    // Two rounds, each with one arrival and one loss, make 2 x 2 = 4 changes.
    EXPECT_EQ(presence.count(), 4);
    // Still on the bus for the next watcher.
    EXPECT_TRUE(watcherBus.interface()->isServiceRegistered(item.serviceName()));
}

#include "StatusNotifierItemTest.moc"
