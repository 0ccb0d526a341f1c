#include "app/services/commands/CommandBus.h"

#include "app/services/commands/CommandNames.h"

CommandBus& CommandBus::instance()
{
    static CommandBus bus;
    return bus;
}

void CommandBus::post(const QString& name)
{
    emit posted(name);
}

void CommandBus::postNavigateTodayThen(const QString& name)
{
    post(QString(CommandNames::navigateToday));
    post(name);
}
