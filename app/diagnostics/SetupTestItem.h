#pragma once

#include "app/diagnostics/SetupTestKind.h"
#include "app/diagnostics/SetupTestStatus.h"

#include <QString>

// One check's result; identified by its kind.
struct SetupTestItem
{
    SetupTestKind kind = SetupTestKind::overallReadiness;
    SetupTestStatus status = SetupTestStatus::unavailable;
    // One sentence.
    QString detail;

    // "<title>: <detail>".
    QString summary() const { return title(kind) + QStringLiteral(": ") + detail; }

    friend bool operator==(const SetupTestItem&, const SetupTestItem&) = default;
};
