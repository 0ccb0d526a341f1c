/*
 * Implements the updater interface with plain members, so a test decides each answer and reads
 * back how often start and checkForUpdates were called. The setters store first and emit
 * afterwards, so a slot that calls the getter sees the new value. They emit even when the value is
 * unchanged. Outcome signals such as foundValidUpdate are not emitted here; the test has to emit
 * them itself.
 */
#pragma once

#include "app/services/updates/Updater.h"

// An updater whose state is set by hand and whose outcomes are sent by the
// test: it only records what it was asked.
class FakeUpdater final : public Updater
{
    Q_OBJECT
public:
    using Updater::Updater;

    std::optional<UpdaterError> start() override
    {
        // Counted before the result is known, so a failing start counts too.
        ++m_startCount;
        // The error is not used up: later starts return it again until setStartError clears it.
        return m_startError;
    }
    // Counts even while m_canCheck is false, so the count shows whether the caller held back.
    void checkForUpdates() override { ++m_checkCount; }

    bool canCheckForUpdates() const override { return m_canCheck; }
    bool automaticallyChecksForUpdates() const override { return m_automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override
    {
        m_automaticChecks = enabled;
        emit automaticallyChecksForUpdatesChanged(enabled);
    }
    bool automaticallyDownloadsUpdates() const override { return m_automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override
    {
        m_automaticDownloads = enabled;
        emit automaticallyDownloadsUpdatesChanged(enabled);
    }
    bool allowsAutomaticUpdates() const override { return m_allowsAutomaticUpdates; }
    std::optional<Date> lastUpdateCheckDate() const override { return m_lastCheck; }

    // The next start fails with this error.
    void setStartError(std::optional<UpdaterError> error) { m_startError = std::move(error); }
    void setCanCheck(bool value)
    {
        m_canCheck = value;
        emit canCheckForUpdatesChanged(value);
    }
    void setAllowsAutomaticUpdates(bool value)
    {
        m_allowsAutomaticUpdates = value;
        emit allowsAutomaticUpdatesChanged(value);
    }
    void setLastCheck(std::optional<Date> date)
    {
        m_lastCheck = date;
        emit lastUpdateCheckDateChanged(date);
    }
    int startCount() const { return m_startCount; }
    int checkCount() const { return m_checkCount; }

private:
    std::optional<UpdaterError> m_startError;
    bool m_canCheck = true;
    bool m_automaticChecks = false;
    bool m_automaticDownloads = false;
    bool m_allowsAutomaticUpdates = false;
    std::optional<Date> m_lastCheck;
    int m_startCount = 0;
    int m_checkCount = 0;
};
