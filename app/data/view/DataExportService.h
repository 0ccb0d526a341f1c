#pragma once

// The service's declaration moved beside its export documents in the data
// library; its panels are still built here.
#include "app/data/DataExportService.h"
