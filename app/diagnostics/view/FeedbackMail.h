#pragma once

#include "app/diagnostics/SystemDescription.h"

#include <QString>
#include <functional>
#include <optional>

// Hands a link to the desktop's handler for it and tells `answered`, later,
// whether a program took it (the platform's DesktopOpener).
using LinkOpening = std::function<void(const QString& link, std::function<void(bool opened)> answered)>;

// Opens the prefilled feedback mail in the user's mail application: its
// "mailto:" link, fully encoded, goes to `open`, and `answered` hears whether
// a mail program took it (false at once when no link can be made). Nothing
// is attached and nothing is sent by the app.
void openFeedbackMail(const std::optional<QString>& shortVersion, const std::optional<QString>& buildVersion,
    const SystemDescription& system, const LinkOpening& open, std::function<void(bool opened)> answered);
