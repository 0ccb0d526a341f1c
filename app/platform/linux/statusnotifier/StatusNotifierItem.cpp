/*
 * Shows an icon with a menu in the desktop's panel by exporting two objects on D-Bus, one for the
 * item and one for its menu. The setters store values in these objects and emit their change
 * signals; panels read the values back through properties and methods, and clicks come back as
 * signals of the item or as calls to the menu entries' actions. Export and registration follow the
 * watcher service: the objects are exported when it is first seen, and the item registers again
 * each time it reappears. Values set before that are kept and can be read once the export is done.
 */
#include "app/platform/linux/statusnotifier/StatusNotifierItem.h"

#include "app/platform/linux/statusnotifier/StatusNotifierTypes.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <atomic>
#include <utility>

namespace platform {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");

// A label as dbusmenu shows it: an underscore there marks a mnemonic, so a
// typed one is doubled.
QString menuText(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'_', QStringLiteral("__"));
    return escaped;
}

StatusNotifierIconPixmaps pixmapsOf(const QList<QImage>& images)
{
    StatusNotifierIconPixmaps pixmaps;
    for (const QImage& image : images) {
        // A null image would add an entry of no size, so it is left out.
        if (image.isNull())
            continue;
        // This format holds each pixel as one 32-bit number with alpha in the top byte and colours
        // not multiplied by it, which the copy below relies on.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        StatusNotifierIconPixmap pixmap;
        pixmap.width = argb.width();
        pixmap.height = argb.height();
        // Four bytes per pixel with no gaps between rows: 22 by 22 pixels take 1936 bytes. The
        // first factor is widened so that the product is not computed as int.
        pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
        for (int y = 0; y < argb.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
            // The bytes must go out in the order alpha, red, green, blue on every machine:
            // 0xFF336699 becomes FF 33 66 99.
            for (int x = 0; x < argb.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        pixmaps << pixmap;
    }
    return pixmaps;
}

} // namespace

// org.kde.StatusNotifierItem, with the Ayatana label.
class StatusNotifierItemExport final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(platform::StatusNotifierIconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(platform::StatusNotifierIconPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ iconName)
    Q_PROPERTY(platform::StatusNotifierIconPixmaps AttentionIconPixmap READ iconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(platform::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    // The owner holds this object in a unique_ptr, so the reference stays valid for as long as the
    // object lives.
    explicit StatusNotifierItemExport(StatusNotifierItem& owner)
        : m_owner(owner)
    { }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_id; }
    QString title() const { return m_title; }
    // A panel that swaps the icon while the item asks for attention shows
    // the same one.
    QString status() const
    {
        return m_needsAttention ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
    }
    int windowId() const { return 0; }
    // Stands in for the names of pictures the item does not have, since the properties must still
    // be readable.
    QString empty() const { return {}; }
    QString iconThemePath() const { return m_iconThemePath; }
    QString iconName() const { return m_iconName; }
    StatusNotifierIconPixmaps iconPixmap() const { return m_pixmaps; }
    StatusNotifierIconPixmaps noPixmaps() const { return {}; }
    // Only the title part of the tooltip carries text; the icon and the description stay empty.
    StatusNotifierToolTip toolTip() const { return {QString(), {}, m_toolTip, QString()}; }
    // False tells the panel that a click should call Activate and not merely open the menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath); }
    QString label() const { return m_label; }
    QString labelGuide() const { return m_labelGuide; }

    // The owner writes these fields directly. Writing alone tells the panel nothing, so a change
    // has to be followed by the matching signal below.
    QString m_id;
    QString m_title;
    QString m_iconThemePath;
    QString m_iconName;
    StatusNotifierIconPixmaps m_pixmaps;
    QString m_toolTip;
    QString m_label;
    QString m_labelGuide;
    bool m_needsAttention = false;

public slots:
    // Calls from the panel become signals of the owner, so users of the item never deal with this
    // object.
    void Activate(int x, int y) { emit m_owner.activateRequested(QPoint(x, y)); }
    void SecondaryActivate(int, int) { emit m_owner.secondaryActivateRequested(); }
    // The argument is not used, but the slot needs it to match the signature that panels call.
    void XAyatanaSecondaryActivate(uint) { emit m_owner.secondaryActivateRequested(); }
    void ContextMenu(int x, int y) { emit m_owner.contextMenuRequested(QPoint(x, y)); }
    // Does nothing, yet has to exist so that a panel's scroll call gets an ordinary reply and not
    // an error.
    void Scroll(int, const QString&) { }

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewIconThemePath(const QString& path);
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem& m_owner;
};

// com.canonical.dbusmenu: a flat menu under the root (identifier 0).
class DBusMenuExport final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    uint version() const { return 3; }
    // The app's texts are written left to right.
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // An entry's identifier on the bus is its index plus one, because 0 is the root: m_entries[0]
    // is identifier 1.
    std::vector<StatusNotifierMenuEntry> m_entries;
    // Grows when the entries are replaced. A changed label leaves it alone, as that is sent as a
    // property update.
    uint m_revision = 1;

    // The upper bound is inclusive because entries count from 1: with three entries, 0 to 3 exist.
    // Negative values are ruled out before the cast, which would make them huge.
    bool exists(int id) const { return id >= 0 && std::size_t(id) <= m_entries.size(); }

    // The identifier must have passed exists(), since the entry is indexed without a check.
    QVariantMap propertiesOf(int id, const QStringList& names) const
    {
        QVariantMap all;
        if (id == 0) {
            all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        } else {
            const StatusNotifierMenuEntry& entry = m_entries[std::size_t(id - 1)];
            if (entry.separator) {
                all.insert(QStringLiteral("type"), QStringLiteral("separator"));
            } else {
                all.insert(QStringLiteral("label"), menuText(entry.label));
                all.insert(QStringLiteral("enabled"), entry.enabled);
            }
            all.insert(QStringLiteral("visible"), true);
        }
        // An empty list of names asks for every property.
        if (names.isEmpty())
            return all;
        QVariantMap chosen;
        for (const QString& name : names) {
            // A name the entry does not have is left out of the answer, so asking a separator for
            // its label gives an empty map.
            if (all.contains(name))
                chosen.insert(name, all.value(name));
        }
        return chosen;
    }

    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList& names) const
    {
        DBusMenuLayoutItem item;
        item.id = id;
        item.properties = propertiesOf(id, names);
        // Depth 0 gives the root alone. A negative depth means no limit: -1 is not 0, so the
        // entries are added, and the recursion ends there because only the root has children.
        if (id == 0 && depth != 0) {
            for (std::size_t i = 0; i < m_entries.size(); ++i)
                item.children << layoutOf(int(i) + 1, depth - 1, names);
        }
        return item;
    }

    // Whether the panel shows the menu now, and the entries whose label
    // changed while it did not: a label that moves every second (the clock's
    // line) is sent only while someone can see it, and a panel that opens
    // the menu asks first (AboutToShow, the "opened" event).
    bool m_open = false;
    // Holds identifiers and not texts, each once: a label that changed sixty times while the menu
    // was closed is sent once, with its latest text.
    QList<int> m_stale;

    void labelChanged(int id)
    {
        if (m_open)
            emitLabels({id});
        else if (!m_stale.contains(id))
            m_stale << id;
    }

    // Sends what changed while the menu was closed; true when there was any.
    bool opening()
    {
        // Set before sending, so that later label changes go out directly.
        m_open = true;
        // A panel may announce the same opening twice, by AboutToShow and by the "opened" event;
        // the second finds the list empty and sends nothing.
        if (m_stale.isEmpty())
            return false;
        emitLabels(std::exchange(m_stale, {}));
        return true;
    }

    void emitLabels(const QList<int>& ids)
    {
        DBusMenuItemPropertiesList updated;
        for (const int id : ids) {
            // The menu may have been replaced by a shorter one since the label changed, so an
            // identifier can have lost its entry.
            if (exists(id))
                updated << DBusMenuItemProperties {id, propertiesOf(id, {QStringLiteral("label")})};
        }
        emit ItemsPropertiesUpdated(updated, {});
    }

    // Runs the entry's action after the reply has gone out: the action may
    // quit or open a modal window.
    bool activate(int id, const QString& eventId)
    {
        // False means only that the identifier is unknown; the callers report that to the panel as
        // an error. Events that lead to no action still count as handled.
        if (!exists(id))
            return false;
        if (id == 0 && eventId == QLatin1StringView("opened"))
            opening();
        else if (id == 0 && eventId == QLatin1StringView("closed"))
            m_open = false;
        if (id == 0 || eventId != QLatin1StringView("clicked"))
            return true;
        const StatusNotifierMenuEntry& entry = m_entries[std::size_t(id - 1)];
        // Checked here as well as in the panel, which may send a click on an entry that has been
        // disabled in the meantime.
        if (entry.separator || !entry.enabled || !entry.activated)
            return true;
        // The timer takes its own copy of the action, so the one clicked still runs if setMenu()
        // replaces the entries first. With `this` as context it is dropped if the menu object is
        // destroyed before.
        QTimer::singleShot(0, this, entry.activated);
        return true;
    }

public slots:
    // QtDBus sends the return value and then the non-const reference parameter as the two results
    // of the reply, so their order is part of the interface.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
        platform::DBusMenuLayoutItem& layout)
    {
        if (!exists(parentId)) {
            // Once an error reply is sent, QtDBus ignores the returned value; it is there only to
            // satisfy the signature.
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such menu entry"));
            return 0;
        }
        layout = layoutOf(parentId, recursionDepth, propertyNames);
        return m_revision;
    }

    platform::DBusMenuItemPropertiesList GetGroupProperties(
        const QList<int>& ids, const QStringList& propertyNames)
    {
        DBusMenuItemPropertiesList result;
        QList<int> wanted = ids;
        // No identifiers means all of them, the root included: with two entries, 0, 1 and 2.
        if (wanted.isEmpty()) {
            for (int id = 0; std::size_t(id) <= m_entries.size(); ++id)
                wanted << id;
        }
        for (const int id : std::as_const(wanted)) {
            // Unknown identifiers are skipped without an error, so the answer can be shorter than
            // the question.
            if (exists(id))
                result << DBusMenuItemProperties {id, propertiesOf(id, propertyNames)};
        }
        return result;
    }

    QDBusVariant GetProperty(int id, const QString& name)
    {
        if (!exists(id)) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such menu entry"));
            return QDBusVariant(QVariant(QString()));
        }
        return QDBusVariant(propertiesOf(id, {}).value(name));
    }

    void Event(int id, const QString& eventId, const QDBusVariant&, uint)
    {
        if (!activate(id, eventId))
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such menu entry"));
    }

    QList<int> EventGroup(const platform::DBusMenuEventList& events)
    {
        QList<int> errors;
        // One unknown identifier does not stop the others; it is collected, and the remaining
        // events are still carried out.
        for (const DBusMenuEvent& event : events) {
            if (!activate(event.id, event.eventId))
                errors << event.id;
        }
        return errors;
    }

    // True tells the panel that something has changed. Only the root can say so, because the
    // entries have no submenus of their own.
    bool AboutToShow(int id) { return id == 0 && opening(); }

    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
    {
        QList<int> updatesNeeded;
        for (const int id : ids) {
            // Unknown identifiers are sorted out first, since AboutToShow() would answer them with
            // a plain false.
            if (!exists(id))
                idErrors << id;
            else if (AboutToShow(id))
                updatesNeeded << id;
        }
        return updatesNeeded;
    }

signals:
    void ItemsPropertiesUpdated(
        const platform::DBusMenuItemPropertiesList& updated, const platform::DBusMenuItemKeysList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);
};

StatusNotifierItem::StatusNotifierItem(QString id, const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_item(std::make_unique<StatusNotifierItemExport>(*this))
    , m_menu(std::make_unique<DBusMenuExport>())
{
    // The custom types must be known to QtDBus before any object that uses them is exported.
    registerStatusNotifierTypes();
    static std::atomic<int> instances {0};
    // The process number and a counter keep names apart, between programs and between items of one
    // program: process 4711 gets endings "-4711-1" and "-4711-2".
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(++instances);
    m_item->m_id = std::move(id);
    // Without a bus the item still stores what is set, but it is never exported or registered.
    if (!m_bus.isConnected())
        return;
    m_watcher = new QDBusServiceWatcher(watcherService, m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierItem::watcherAppeared);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &StatusNotifierItem::watcherVanished);
    // The service watcher reports only changes, so one that is already running has to be asked
    // for. Signals emitted from here come before a caller can have connected to them.
    if (isWatcherRegistered(m_bus))
        watcherAppeared();
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The name and the objects are withdrawn while the exported objects still exist; the members
    // are destroyed only after this body.
    if (m_exported) {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(itemPath);
        m_bus.unregisterObject(menuPath);
    }
}

// Asks the bus and waits for the answer; a missing connection or a failed call counts as no
// watcher.
bool StatusNotifierItem::isWatcherRegistered(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(watcherService);
    return reply.isValid() && reply.value();
}

QString StatusNotifierItem::title() const
{
    return m_item->m_title;
}

QString StatusNotifierItem::label() const
{
    return m_item->m_label;
}

QString StatusNotifierItem::toolTip() const
{
    return m_item->m_toolTip;
}

void StatusNotifierItem::setTitle(const QString& title)
{
    // An unchanged value sends nothing, which spares the panel a needless read. The other setters
    // for single values do the same.
    if (title == m_item->m_title)
        return;
    m_item->m_title = title;
    emit m_item->NewTitle();
}

QString StatusNotifierItem::iconName() const
{
    return m_item->m_iconName;
}

QString StatusNotifierItem::iconThemePath() const
{
    return m_item->m_iconThemePath;
}

// Images are not compared, so each call is announced. Both signals are needed because the normal
// and the attention icon are read from the same fields.
void StatusNotifierItem::setIcon(const QList<QImage>& sizes, const QString& name)
{
    m_item->m_pixmaps = pixmapsOf(sizes);
    m_item->m_iconName = name;
    emit m_item->NewIcon();
    emit m_item->NewAttentionIcon();
}

void StatusNotifierItem::setIconThemePath(const QString& folder)
{
    if (folder == m_item->m_iconThemePath)
        return;
    m_item->m_iconThemePath = folder;
    emit m_item->NewIconThemePath(folder);
}

void StatusNotifierItem::setToolTip(const QString& text)
{
    if (text == m_item->m_toolTip)
        return;
    m_item->m_toolTip = text;
    emit m_item->NewToolTip();
}

void StatusNotifierItem::setNeedsAttention(bool needs)
{
    if (needs == m_item->m_needsAttention)
        return;
    m_item->m_needsAttention = needs;
    // The flag must already be changed here, because status() derives the text from it.
    emit m_item->NewStatus(m_item->status());
}

bool StatusNotifierItem::needsAttention() const
{
    return m_item->m_needsAttention;
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide)
{
    if (label == m_item->m_label && guide == m_item->m_labelGuide)
        return;
    m_item->m_label = label;
    m_item->m_labelGuide = guide;
    emit m_item->XAyatanaNewLabel(label, guide);
}

// Replaces the whole menu, so identifiers are handed out afresh by position. The revision is
// raised before the signal, so that a panel asking for the layout in response gets the number it
// was told.
void StatusNotifierItem::setMenu(std::vector<StatusNotifierMenuEntry> entries)
{
    m_menu->m_entries = std::move(entries);
    ++m_menu->m_revision;
    emit m_menu->LayoutUpdated(m_menu->m_revision, 0);
}

// Changes one text without a new layout, which suits labels that change often. An index past the
// end is ignored.
void StatusNotifierItem::setMenuEntryLabel(std::size_t index, const QString& label)
{
    if (index >= m_menu->m_entries.size() || m_menu->m_entries[index].label == label)
        return;
    m_menu->m_entries[index].label = label;
    // The index counts from 0 and the identifier from 1, so index 2 is announced as identifier 3.
    m_menu->labelChanged(int(index) + 1);
}

void StatusNotifierItem::watcherAppeared()
{
    // The export is done once and outlasts the watcher; when a watcher returns, only the
    // registration is repeated.
    if (!m_exported) {
        const auto everything = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
            | QDBusConnection::ExportAllProperties;
        m_exported = m_bus.registerObject(itemPath, m_item.get(), everything)
            && m_bus.registerObject(menuPath, m_menu.get(), everything);
        // The name is requested after both objects are in place, so whoever finds the item by its
        // name can already read it.
        if (m_exported)
            m_bus.registerService(m_serviceName);
    }
    const bool wasPresent = m_watcherPresent;
    m_watcherPresent = true;
    if (!wasPresent)
        emit watcherPresenceChanged(true);
    // Runs even when the watcher was already marked as present, since a new one knows nothing of
    // earlier registrations.
    registerWithWatcher();
}

void StatusNotifierItem::watcherVanished()
{
    // Makes a reply that is still on its way out of date, so it cannot set the item back to
    // registered after the watcher has gone.
    ++m_registration;
    setRegistered(false);
    if (m_watcherPresent) {
        m_watcherPresent = false;
        emit watcherPresenceChanged(false);
    }
}

void StatusNotifierItem::registerWithWatcher()
{
    if (!m_exported)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, watcherPath, watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // Each attempt gets its own number, and only the reply to the latest counts. If attempt 1 is
    // pending when the watcher vanishes (2) and comes back (3), the late reply to 1 is dropped.
    const int registration = ++m_registration;
    // With the item as parent and as receiver, the pending call is cleaned up with it and the
    // lambda cannot run on a destroyed item.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
        [this, registration](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (registration == m_registration)
                setRegistered(!finished->isError());
        });
}

void StatusNotifierItem::setRegistered(bool registered)
{
    // Only a real change is announced, so a repeated registration that succeeds again stays
    // silent.
    if (registered == m_registered)
        return;
    m_registered = registered;
    emit registeredChanged(registered);
}

} // namespace platform

#include "StatusNotifierItem.moc"
