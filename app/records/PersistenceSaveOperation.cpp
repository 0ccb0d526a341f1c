#include "app/records/PersistenceSaveOperation.h"

#include "app/model/ModelContext.h"

Result<void, StoreSaveFailure> saveModelContext(ModelContext& context)
{
    if (context.save())
        return {};
    return StoreSaveFailure {context.lastErrorDescription(), context.lastErrorRejectsChanges()};
}
