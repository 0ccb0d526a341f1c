#pragma once

#include "common/Result.h"

#include <QString>
#include <functional>

class ModelContext;

// Why saving the store failed.
struct StoreSaveFailure
{
    // The store's own description of the failure.
    QString description;
    // The staged changes themselves were refused (a constraint of the store):
    // saving them again would fail the same way.
    bool rejectsChanges = false;
};

// How the session engine saves the store, and why not when it could not.
// The app saves the context itself; tests put failures in its place.
using PersistenceSaveOperation = std::function<Result<void, StoreSaveFailure>(ModelContext&)>;

// Saves the context and reports its error.
Result<void, StoreSaveFailure> saveModelContext(ModelContext& context);

// Saves what is staged before an operation whose failure rolls the context
// back, so that the rollback takes nothing but that operation's own changes;
// the store's description when it could not (the operation must then not
// start).
Result<void, QString> saveStagedChangesFirst(ModelContext& context, const PersistenceSaveOperation& save);
