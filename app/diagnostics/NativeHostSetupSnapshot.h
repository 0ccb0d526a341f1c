#pragma once

// What the inspection of Google Chrome's host manifest found. The host is
// sound when all five hold.
struct NativeHostSetupSnapshot
{
    // The manifest file exists.
    bool manifestPresent = false;
    // Name, type, absolute path, exact origin and executable helper all hold.
    bool manifestValid = false;
    // The file the manifest's "path" names exists.
    bool helperPresent = false;
    bool helperExecutable = false;
    // "allowed_origins" is exactly the one allowed origin.
    bool exactConfiguredOriginAuthorised = false;

    bool isSound() const
    {
        return manifestPresent && manifestValid && helperPresent && helperExecutable
            && exactConfiguredOriginAuthorised;
    }

    friend bool operator==(const NativeHostSetupSnapshot&, const NativeHostSetupSnapshot&) = default;
};
