#pragma once

#include "app/shell/ShellPages.h"

#include <QObject>
#include <QUuid>
#include <cstdint>

class ModelContext;
class PersistentModel;

// All stored sessions, newest first, as the main window hands them to its
// destinations. Fetched when first asked for after the store changed (a
// save or a rollback), so a running session's saves cost nothing until a
// screen reads the list again.
//
// revision() is the change detector of the Insights destination: it grows
// when a session or segment field that the analytics read changes, or when
// records come and go, and never when nothing of that changed. It is kept
// from the store's own change signals, so reading it walks nothing.
class LiveSessionList final : public QObject
{
    Q_OBJECT

public:
    explicit LiveSessionList(ModelContext& context, QObject* parent = nullptr);
    ~LiveSessionList() override;

    const SessionList& sessions();
    // The session with this id, else the newest, else none.
    std::shared_ptr<StudySession> sessionOrNewest(const std::optional<QUuid>& id);
    std::uint64_t revision() const { return m_revision; }

signals:
    // Deferred to the next turn of the event loop and coalesced: one signal
    // for any number of changes in one turn.
    void revisionChanged();
    // The list may differ: a save or rollback happened.
    void sessionsChanged();

private:
    void recordChanged(PersistentModel* record, const char* property);
    void storeChanged();
    void bump();

    ModelContext& m_context;
    SessionList m_sessions;
    bool m_stale = true;
    bool m_pendingSignal = false;
    std::uint64_t m_revision = 0;
};
