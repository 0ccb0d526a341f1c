#pragma once

#include "app/diagnostics/SetupTestAction.h"
#include "app/diagnostics/SetupTestInput.h"
#include "app/diagnostics/SetupTestItem.h"
#include "common/values/Date.h"

#include <QList>
#include <QString>
#include <optional>

// The outcome of the setup test: nine checks in kind order (the overall
// verdict last), at most one recommended action, and a privacy-safe text for
// support.
struct SetupTestReport
{
    Date generatedAt;
    QList<SetupTestItem> items;
    std::optional<SetupTestAction> recommendedAction;
    QString diagnosticText;

    // A pure function of its arguments: reads no file, clock or setting.
    static SetupTestReport make(const SetupTestInput& input, Date generatedAt);
    // Lines joined by a line feed, none after the last; the items' statuses
    // only, never their sentences.
    static QString makeDiagnosticText(
        const SetupTestInput& input, const QList<SetupTestItem>& items, Date generatedAt);

    // The first overallReadiness item, or an unavailable one saying the test
    // did not finish.
    SetupTestItem overallItem() const;

    friend bool operator==(const SetupTestReport&, const SetupTestReport&) = default;
};
