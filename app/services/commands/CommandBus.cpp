/*
 * Emits each posted name as a signal and turns a refusal flag, set by receivers meanwhile, into
 * the return value.
 */
#include "app/services/commands/CommandBus.h"

#include "app/services/commands/CommandNames.h"

CommandBus& CommandBus::instance()
{
    static CommandBus bus;
    return bus;
}

bool CommandBus::post(const QString& name)
{
    // A receiver may post another name while it handles this one.
    const bool outer = m_refused;
    m_refused = false;
    emit posted(name);
    const bool accepted = !m_refused;
    // A refused nested post leaves the outer post's answer unchanged.
    m_refused = outer;
    return accepted;
}

void CommandBus::postNavigateTodayThen(const QString& name)
{
    if (post(QString(CommandNames::navigateToday)))
        post(name);
}

void CommandBus::refuse()
{
    m_refused = true;
}
