#include "app/records/PersistenceSaveOperation.h"

#include "app/model/ModelContext.h"

std::optional<StoreSaveFailure> saveModelContext(ModelContext& context)
{
    if (context.save())
        return std::nullopt;
    return StoreSaveFailure {context.lastErrorDescription(), context.lastErrorRejectsChanges()};
}
