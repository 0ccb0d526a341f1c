#include "app/records/PersistenceSaveOperation.h"

#include "app/model/ModelContext.h"

Result<void, StoreSaveFailure> saveModelContext(ModelContext& context)
{
    if (context.save())
        return {};
    return StoreSaveFailure {context.lastErrorDescription(), context.lastErrorRejectsChanges()};
}

Result<void, QString> saveStagedChangesFirst(ModelContext& context, const PersistenceSaveOperation& save)
{
    // A failed save of the operation rolls back the one shared context. What
    // was staged before it (the running session's recorded activity, rule
    // edits) must not go with it, so it is stored first; when that cannot be
    // done the operation does not start and nothing is rolled back.
    if (!context.hasChanges())
        return {};
    if (const auto saved = save(context); !saved)
        return saved.error().description;
    return {};
}
