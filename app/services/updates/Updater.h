#pragma once

#include "common/values/Date.h"

#include <QObject>
#include <QString>
#include <optional>

// Why an update check or the updater's start went wrong, in a sentence.
struct UpdaterError
{
    QString description;

    friend bool operator==(const UpdaterError&, const UpdaterError&) = default;
};

// A newer release that a check found.
struct UpdateItem
{
    QString version;
    QString build;

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

enum class UpdateCheckKind { userInitiated, automatic };

// The software updater behind the update controller: created stopped,
// started once, asked to check, and observed. Each readable property has a
// change signal; the outcome of a check arrives later as signals on the main
// thread (found, none or aborted, then the end of the cycle), never inside
// checkForUpdates itself.
class Updater : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Nothing when the updater runs now, else why it could not start.
    virtual std::optional<UpdaterError> start() = 0;
    // Starts a check when canCheckForUpdates; otherwise does nothing.
    virtual void checkForUpdates() = 0;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;
    virtual bool allowsAutomaticUpdates() const = 0;
    virtual std::optional<Date> lastUpdateCheckDate() const = 0;

signals:
    void canCheckForUpdatesChanged(bool value);
    void automaticallyChecksForUpdatesChanged(bool value);
    void automaticallyDownloadsUpdatesChanged(bool value);
    void allowsAutomaticUpdatesChanged(bool value);
    void lastUpdateCheckDateChanged(std::optional<Date> value);

    void foundValidUpdate(const UpdateItem& item);
    // `reason` says why nothing was found; it is not an error to show.
    void foundNoUpdate(const UpdaterError& reason);
    void abortedWithError(const UpdaterError& error);
    void finishedUpdateCycle(UpdateCheckKind kind, const std::optional<UpdaterError>& error);
};
