#pragma once

#include <QString>
#include <functional>
#include <optional>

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

// How the session engine saves the store: nothing on success, else why not.
// The app saves the context itself; tests put failures in its place.
using PersistenceSaveOperation = std::function<std::optional<StoreSaveFailure>(ModelContext&)>;

// Saves the context and reports its error.
std::optional<StoreSaveFailure> saveModelContext(ModelContext& context);
