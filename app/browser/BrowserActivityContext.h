#pragma once

#include <QString>
#include <optional>

// What browser tracking needs of the session engine at one moment: whether a
// session is being tracked, which application is in front and whether the
// user is inactive. Equal when every field is (texts compared exactly).
struct BrowserActivityContext
{
    bool sessionIsRunning = false;
    std::optional<QString> frontmostApplicationBundleIdentifier;
    bool isInactive = false;

    friend bool operator==(const BrowserActivityContext&, const BrowserActivityContext&) = default;
};
