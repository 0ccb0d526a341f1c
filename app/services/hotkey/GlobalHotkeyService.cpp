#include "app/services/hotkey/GlobalHotkeyService.h"

#include "app/platform/interfaces/GlobalHotkeyRegistering.h"
#include "app/services/hotkey/GlobalHotkeyTexts.h"

#include <QCoreApplication>

namespace {

QPointer<GlobalHotkeyService> activeServiceReference;

// The press handler of one registrar, installed once for every service that
// uses it (as one handler serves the application's whole event target), and
// the record of which service's registration the registrar holds, so that
// another service never releases it. A child of the registrar: both go together.
class PressHandler final : public QObject
{
public:
    static constexpr QLatin1StringView name {"GlobalHotkeyPressHandler"};

    explicit PressHandler(platform::GlobalHotkeyRegistering& registrar)
        : QObject(&registrar)
    {
        setObjectName(name);
        connect(&registrar, &platform::GlobalHotkeyRegistering::pressed, this, [] {
            // Only schedule here: the task finds the active service of its
            // own moment, which may differ from the one registered now.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    GlobalHotkeyService* service = GlobalHotkeyService::activeService();
                    if (service)
                        service->trigger();
                },
                Qt::QueuedConnection);
        });
    }

    static PressHandler* of(platform::GlobalHotkeyRegistering& registrar)
    {
        return static_cast<PressHandler*>(
            registrar.findChild<QObject*>(QString(name), Qt::FindDirectChildrenOnly));
    }

    QPointer<GlobalHotkeyService> registrationOwner;
};

} // namespace

GlobalHotkeyService::GlobalHotkeyService(
    platform::GlobalHotkeyRegistering& registrar, GlobalHotkeyBinding binding, QObject* parent)
    : QObject(parent)
    , m_registrar(&registrar)
    , m_binding(binding)
{ }

GlobalHotkeyService::~GlobalHotkeyService() = default;

void GlobalHotkeyService::setBinding(const GlobalHotkeyBinding& binding)
{
    if (m_binding == binding)
        return;
    m_binding = binding;
    emit bindingChanged(m_binding);
}

GlobalHotkeyService* GlobalHotkeyService::activeService()
{
    return activeServiceReference.data();
}

void GlobalHotkeyService::trigger()
{
    if (m_onTrigger)
        m_onTrigger();
}

void GlobalHotkeyService::setState(const GlobalHotkeyRegistrationState& state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(m_state);
}

bool GlobalHotkeyService::installHandler()
{
    if (!m_registrar)
        return false;
    if (!PressHandler::of(*m_registrar))
        new PressHandler(*m_registrar);
    return true;
}

GlobalHotkeyRegistrationState GlobalHotkeyService::apply()
{
    unregister();
    if (!m_isEnabled) {
        setState(GlobalHotkeyRegistrationState::disabled());
        return m_state;
    }
    if ((m_binding.modifiers & GlobalHotkeyBinding::knownModifiers) == 0
        || !GlobalHotkeyBinding::keyName(m_binding.keyCode)) {
        setState(GlobalHotkeyRegistrationState::unavailable(globalHotkeyTexts::needsModifier()));
        return m_state;
    }
    // Installed once and kept for the life of the service.
    if (!m_handlerInstalled)
        m_handlerInstalled = installHandler();
    if (!m_handlerInstalled || !m_registrar) {
        setState(GlobalHotkeyRegistrationState::unavailable(globalHotkeyTexts::handlerNotInstalled()));
        return m_state;
    }

    PressHandler* handler = PressHandler::of(*m_registrar);
    // The registrar holds one hot key: registering releases another
    // service's registration, which that service must then not release again.
    if (handler->registrationOwner && handler->registrationOwner != this)
        handler->registrationOwner->m_holdsRegistration = false;
    handler->registrationOwner = nullptr;

    switch (m_registrar->registerHotkey(m_binding.keyCode, m_binding.modifiers)) {
    case platform::HotkeyRegistrationResult::registered:
        m_holdsRegistration = true;
        handler->registrationOwner = this;
        activeServiceReference = this;
        setState(GlobalHotkeyRegistrationState::registered());
        break;
    case platform::HotkeyRegistrationResult::conflict:
        setState(GlobalHotkeyRegistrationState::unavailable(globalHotkeyTexts::alreadyUsed(m_binding)));
        break;
    case platform::HotkeyRegistrationResult::keyNotOnKeyboard:
        setState(GlobalHotkeyRegistrationState::unavailable(globalHotkeyTexts::keyNotOnKeyboard(m_binding)));
        break;
    case platform::HotkeyRegistrationResult::invalidBinding:
        setState(GlobalHotkeyRegistrationState::unavailable(globalHotkeyTexts::needsModifier()));
        break;
    case platform::HotkeyRegistrationResult::unavailable:
        // No global hot keys here at all (a Wayland session, no X display).
        setState(GlobalHotkeyRegistrationState::unavailable(globalHotkeyTexts::handlerNotInstalled()));
        break;
    }
    return m_state;
}

void GlobalHotkeyService::unregister()
{
    if (m_holdsRegistration) {
        PressHandler* handler = m_registrar ? PressHandler::of(*m_registrar) : nullptr;
        if (handler && handler->registrationOwner == this) {
            m_registrar->unregisterHotkey();
            handler->registrationOwner = nullptr;
        }
        m_holdsRegistration = false;
    }
    if (activeServiceReference == this)
        activeServiceReference = nullptr;
}
