#pragma once

#include <QString>

// How a settings notice reads: a warning or a success.
enum class SettingsNoticeTone { warning, success };

// The notice the settings panes share: the result of the latest pane action
// with its tone.
struct SettingsMessage
{
    QString text;
    SettingsNoticeTone tone = SettingsNoticeTone::success;

    friend bool operator==(const SettingsMessage&, const SettingsMessage&) = default;
};
