#pragma once

#include <QString>
#include <chrono>
#include <functional>

namespace platform {

// Hands a folder or an address ("mailto:…") to the desktop's opener,
// xdg-open, whose exit status tells whether a program took it: xdg-open ends
// with a failure where no program handles it, and often waits for the
// program it started. So `answered` is called, always after open() has
// returned and on the caller's thread:
// - once, with whether it opened, when xdg-open ends within `grace`, is
//   missing or cannot start;
// - with true once xdg-open has run for `grace`, and once more, with false,
//   if it then ends in a failure: a slow opener that gave up has opened
//   nothing after all.
class DesktopOpener
{
public:
    using Answered = std::function<void(bool opened)>;

    static constexpr std::chrono::milliseconds defaultGrace {5000};

    static void open(
        const QString& target, Answered answered, std::chrono::milliseconds grace = defaultGrace);
};

} // namespace platform
