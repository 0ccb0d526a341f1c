#pragma once

#include "app/diagnostics/SystemDescription.h"

#include <QString>
#include <optional>

// Opens the prefilled feedback mail in the user's mail application through
// the desktop's handler for "mailto:"; returns whether it took the link.
// Nothing is attached and nothing is sent by the app.
bool openFeedbackMail(const std::optional<QString>& shortVersion, const std::optional<QString>& buildVersion,
    const SystemDescription& system);
