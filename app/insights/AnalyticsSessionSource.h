#pragma once

#include "app/accounting/AnalyticsSessionInput.h"
#include "common/values/Date.h"

#include <QString>
#include <optional>
#include <vector>

class ModelContext;

// Where the weekly analytics get their session snapshots: only those that
// start in a given span, so that a week never makes the whole history load.
class AnalyticsSessionSource
{
public:
    virtual ~AnalyticsSessionSource() = default;

    // Snapshots of the sessions whose start lies in [from, before), earliest
    // first; nothing when the sessions cannot be read.
    virtual std::optional<std::vector<AnalyticsSessionInput>> sessionsStarting(Date from, Date before) = 0;

    // Why the last read failed.
    virtual QString errorDescription() const { return {}; }
};

// Snapshots held in memory (taken elsewhere, or built by hand).
class AnalyticsSessionList final : public AnalyticsSessionSource
{
public:
    explicit AnalyticsSessionList(std::vector<AnalyticsSessionInput> sessions = {})
        : m_sessions(std::move(sessions))
    { }

    void setSessions(std::vector<AnalyticsSessionInput> sessions) { m_sessions = std::move(sessions); }
    const std::vector<AnalyticsSessionInput>& sessions() const { return m_sessions; }

    // Those starting in the span, in the order held.
    std::optional<std::vector<AnalyticsSessionInput>> sessionsStarting(Date from, Date before) override;

private:
    std::vector<AnalyticsSessionInput> m_sessions;
};

// The stored sessions of a model context, fetched by start date; each
// session's segments are read only for the sessions fetched. Main thread.
class StoredAnalyticsSessions final : public AnalyticsSessionSource
{
public:
    // The context must outlive this source. `naming` tells a program's
    // identifiers as one program under the name it goes by now.
    explicit StoredAnalyticsSessions(ModelContext& context, ProgramNaming naming = {})
        : m_context(context)
        , m_naming(std::move(naming))
    { }

    std::optional<std::vector<AnalyticsSessionInput>> sessionsStarting(Date from, Date before) override;
    QString errorDescription() const override;

private:
    ModelContext& m_context;
    ProgramNaming m_naming;
};
