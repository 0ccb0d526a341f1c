#pragma once

#include "app/data/DataOperationProgress.h"

#include <QString>

// The line that tells the user where a long data operation stands: its step,
// with "12 of 240" where it counts items, or a percentage where it counts
// bytes.
QString dataProgressText(const DataOperationProgress& progress);

// How far the step is, from 0 to 1; 0 for a step without a count.
double dataProgressFraction(const DataOperationProgress& progress);
