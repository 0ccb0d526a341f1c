#pragma once

#include "common/values/Date.h"

#include <QString>

// The privacy-safe diagnostic report; identified by its generatedAt.
struct DiagnosticReport
{
    Date generatedAt;
    // Lines joined with a line feed, none at the end.
    QString text;

    friend bool operator==(const DiagnosticReport&, const DiagnosticReport&) = default;
};
