#pragma once

#include <QString>

// How a settings notice reads: a warning or a success.
enum class SettingsNoticeTone { warning, success };

// Which actions a notice answers; each pane shows a notice beside the
// actions that produced it and nowhere else.
enum class SettingsMessageSource {
    classifications, // clearing rules and PDF labels
    diagnostics, // the diagnostic report, feedback and browser diagnostics
    exports, // exporting all sessions
    backup, // creating and restoring a history backup
    permanentActions, // resetting everything
};

// The result of the latest pane action with its tone and the actions it
// answers.
struct SettingsMessage
{
    QString text;
    SettingsNoticeTone tone = SettingsNoticeTone::success;
    SettingsMessageSource source = SettingsMessageSource::classifications;

    friend bool operator==(const SettingsMessage&, const SettingsMessage&) = default;
};
