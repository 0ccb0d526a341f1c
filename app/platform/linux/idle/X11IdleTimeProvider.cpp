#include "app/platform/linux/idle/X11IdleTimeProvider.h"

#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/system/SystemMonotonicTimeProvider.h"

#include <cmath>
#include <cstring>

// clang-format off
// Xlib last: its macros (None, Bool, Status) clash with other headers.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>
// clang-format on

namespace platform {

X11IdleTimeProvider::X11IdleTimeProvider(X11Connection& connection)
    : m_connection(connection)
{
    // A reading (and an alarm) says nothing about the server of a later connection.
    m_lossObserver = QObject::connect(&connection, &X11Connection::disconnected, [this] { forgetServer(); });
    m_eventObserver = QObject::connect(
        &connection, &X11Connection::eventReceived, [this](const _XEvent* event) { noteEvent(event); });
}

X11IdleTimeProvider::~X11IdleTimeProvider()
{
    QObject::disconnect(m_lossObserver);
    QObject::disconnect(m_eventObserver);
    Display* display = m_connection.display();
    if (m_inputAlarm && display && display == m_checkedDisplay) {
        XSyncDestroyAlarm(display, m_inputAlarm);
        XFlush(display);
    }
    if (m_info)
        XFree(m_info);
}

void X11IdleTimeProvider::forgetServer()
{
    m_bound.forget();
    m_checkedDisplay = nullptr;
    // The alarm went with the connection.
    m_inputAlarm = 0;
    m_idleCounter = 0;
    m_syncPresent = false;
    m_watching = false;
}

std::optional<double> X11IdleTimeProvider::secondsSinceLastInputUpTo(double limit)
{
    if (m_connection.display() && m_connection.display() == m_checkedDisplay) {
        if (const auto bound = m_bound.below(limit, SystemMonotonicTimeProvider::bootTimeNow()))
            return bound;
    }
    return secondsSinceLastInput();
}

std::optional<double> X11IdleTimeProvider::secondsSinceLastInputFrom(double limit)
{
    if (m_watching && m_connection.display() && m_connection.display() == m_checkedDisplay) {
        // An alarm the server already sent may still wait in the socket.
        m_connection.processPendingEvents();
        // No input since the last reading: it still holds.
        if (m_watching) {
            const auto idle = m_bound.withoutInputSince(SystemMonotonicTimeProvider::bootTimeNow());
            if (idle && limit <= *idle)
                return idle;
        }
    }
    const std::optional<double> idle = secondsSinceLastInput();
    m_watching = idle && limit <= *idle && watchForInput(*idle);
    return idle;
}

std::optional<double> X11IdleTimeProvider::secondsSinceLastInput()
{
    const double askedAt = SystemMonotonicTimeProvider::bootTimeNow();
    const std::optional<double> idle = query();
    m_bound.note(idle, askedAt);
    return idle;
}

bool X11IdleTimeProvider::checkServer()
{
    Display* display = m_connection.display();
    if (!display)
        return false;
    if (m_checkedDisplay != display) {
        // A new connection (first use or after a reconnect): the server may differ.
        forgetServer();
        int eventBase = 0, errorBase = 0;
        m_extensionPresent = XScreenSaverQueryExtension(display, &eventBase, &errorBase);
        int syncErrorBase = 0, major = 0, minor = 0;
        if (XSyncQueryExtension(display, &m_syncEventBase, &syncErrorBase)
            && XSyncInitialize(display, &major, &minor)) {
            int count = 0;
            if (XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count)) {
                for (int i = 0; i < count; ++i) {
                    if (counters[i].name && std::strcmp(counters[i].name, "IDLETIME") == 0)
                        m_idleCounter = counters[i].counter;
                }
                XSyncFreeSystemCounterList(counters);
            }
            m_syncPresent = m_idleCounter != 0;
        }
        m_checkedDisplay = display;
    }
    return true;
}

bool X11IdleTimeProvider::watchForInput(double idle)
{
    Display* display = m_connection.display();
    if (!m_syncPresent || !display || display != m_checkedDisplay || !std::isfinite(idle))
        return false;
    // The counter only grows until input resets it: an alarm for a value
    // below this reading fires at the next input, and at once if some came
    // since the reading.
    const long long belowReading = (long long)std::floor(idle * 1000.0) - 1;
    if (belowReading < 1)
        return false;
    XSyncAlarmAttributes attributes {};
    attributes.trigger.counter = m_idleCounter;
    attributes.trigger.value_type = XSyncAbsolute;
    attributes.trigger.test_type = XSyncNegativeComparison;
    XSyncIntsToValue(&attributes.trigger.wait_value, (unsigned int)(belowReading & 0xffffffffULL),
        (int)(belowReading >> 32));
    XSyncIntToValue(&attributes.delta, 0);
    attributes.events = True;
    const unsigned long mask
        = XSyncCACounter | XSyncCAValueType | XSyncCATestType | XSyncCAValue | XSyncCADelta | XSyncCAEvents;
    m_connection.beginErrorTrap();
    // A fresh alarm each time: one that fired is left inactive by the server.
    if (m_inputAlarm)
        XSyncDestroyAlarm(display, m_inputAlarm);
    m_inputAlarm = XSyncCreateAlarm(display, mask, &attributes);
    if (m_connection.endErrorTrap() != 0 || !m_connection.isConnected()) {
        // Asked again each time rather than trusting an alarm that may not exist.
        if (m_connection.display() == display && m_inputAlarm)
            XSyncDestroyAlarm(display, m_inputAlarm);
        m_inputAlarm = 0;
        return false;
    }
    return true;
}

void X11IdleTimeProvider::noteEvent(const _XEvent* event)
{
    if (!m_syncPresent || !m_inputAlarm || event->type != m_syncEventBase + XSyncAlarmNotify)
        return;
    const auto* alarm = reinterpret_cast<const XSyncAlarmNotifyEvent*>(event);
    if (alarm->alarm == m_inputAlarm)
        m_watching = false;
}

std::optional<double> X11IdleTimeProvider::query()
{
    if (!checkServer() || !m_extensionPresent)
        return std::nullopt;
    Display* display = m_connection.display();
    if (!m_info)
        m_info = XScreenSaverAllocInfo();
    if (!m_info)
        return std::nullopt;
    auto* info = static_cast<XScreenSaverInfo*>(m_info);
    if (!XScreenSaverQueryInfo(display, m_connection.rootWindow(), info) || !m_connection.isConnected())
        return std::nullopt;
    return double(info->idle) / 1000.0;
}

} // namespace platform
