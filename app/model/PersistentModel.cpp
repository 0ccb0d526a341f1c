// The record base's change bookkeeping: the first write to a clean record
// keeps its saved values and queues it as an edit in its context.

#include "app/model/PersistentModel.h"

#include "app/model/ModelContextPrivate.h"

PersistentModel::~PersistentModel() = default;

bool PersistentModel::hasChanges() const
{
    return m_state == State::updated || m_state == State::inserted || m_state == State::deleted;
}

void PersistentModel::willChange()
{
    if (!m_context)
        return;
    switch (m_state) {
    case State::clean: {
        keepSavedValues();
        m_state = State::updated;
        if (!m_queuedForUpdate) {
            m_queuedForUpdate = true;
            m_context->d->state(*this).updated.push_back(shared_from_this());
        }
        break;
    }
    case State::deleted:
        // Written while staged for deletion: a rollback must still restore it.
        keepSavedValues();
        if (m_stateBeforeDelete == State::clean)
            m_stateBeforeDelete = State::updated;
        break;
    default:
        break;
    }
}

void PersistentModel::didChange(const char* property)
{
    if (m_context)
        emit m_context->recordChanged(this, property);
}
