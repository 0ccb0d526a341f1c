#pragma once

#include "app/templates/SessionTemplate.h"
#include "app/templates/SessionTemplateValidationError.h"
#include "common/Result.h"
#include "common/time/WallClockProviding.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SessionTemplatePersisting;

// The single owner of the user's session templates while the app runs. Loads
// once when built, validates every change as a whole new list and saves it
// before publishing it. Lives on the main thread.
//
// Operations never throw. A failed operation returns its error, changes
// nothing, and sets `lastError` to the error's sentence; a successful one
// clears `lastError`.
class SessionTemplateStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isReadOnly READ isReadOnly NOTIFY isReadOnlyChanged)
    Q_PROPERTY(QString loadMessage READ loadMessage NOTIFY loadMessageChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    using Failure = std::optional<SessionTemplateValidationError>;

    static constexpr qsizetype maximumTemplateCount = 250;
    static constexpr qsizetype maximumNameLength = 80;
    static constexpr qsizetype maximumSubjectLength = 200;
    static constexpr qsizetype maximumGoalLength = 1000;
    static constexpr double minimumDuration = 60.0;
    static constexpr double maximumDuration = 43200.0;
    static constexpr double minimumBreakDuration = 60.0;
    static constexpr double maximumBreakDuration = 7200.0;
    // A copy name keeps this much of its source so that " Copy 999" still fits.
    static constexpr qsizetype copyNameBaseLength = 70;
    static constexpr int maximumCopyNumber = 999;

    // Loads at once. Every date the store stamps comes from `clock`, which
    // must outlive the store.
    SessionTemplateStore(std::shared_ptr<SessionTemplatePersisting> repository,
        const WallClockProviding& clock, QObject* parent = nullptr);
    ~SessionTemplateStore() override;

    // Published state.
    const QList<SessionTemplate>& templates() const { return m_templates; }
    bool isReadOnly() const { return m_isReadOnly; }
    // One sentence about the load, empty when there is nothing to say.
    QString loadMessage() const { return m_loadMessage; }
    QString lastError() const { return m_lastError; }

    std::optional<std::int64_t> unsupportedFormatVersion() const { return m_unsupportedFormatVersion; }

    // Changes.
    Failure create(const QString& name, const QString& subject, double duration, SessionTimingMode timingMode,
        const QString& defaultGoal, std::optional<double> breakDuration, bool isEnabled, bool isFavorite);
    // Replaces the stored template with the same id; its position is kept.
    Failure update(const SessionTemplate& edited);
    // Adds a copy at the end and returns it.
    Result<SessionTemplate, SessionTemplateValidationError> duplicate(const QUuid& id);
    Failure deleteTemplate(const QUuid& id);
    // Records that a session was started from the template.
    Failure markUsed(const QUuid& id);
    Failure setFavorite(const QUuid& id, bool isFavorite);
    Failure setEnabled(const QUuid& id, bool isEnabled);
    // Moves one template by `offset` places; an offset that leads outside the
    // list (or 0) changes nothing and is not an error.
    Failure move(const QUuid& id, qint64 offset);

    // Reading.
    QList<SessionTemplate> enabledTemplates() const;
    // At most `limit` enabled templates: favourites, then recently used, then
    // never used.
    QList<SessionTemplate> shortcutTemplates(qsizetype limit) const;

    // Inner steps, exposed because they are pure.
    // Trims the texts and checks the limits; the duplicate check compares the
    // folded name with every stored template except `excluding`.
    Result<SessionTemplate, SessionTemplateValidationError> validate(
        const SessionTemplate& candidate, const std::optional<QUuid>& excluding, bool checkDuplicates) const;
    // Sorts by stored order, validates every entry, refuses duplicate ids and
    // names, and renumbers from 0.
    Result<QList<SessionTemplate>, SessionTemplateValidationError> normalizeSortOrder(
        const QList<SessionTemplate>& list) const;
    // A copy name that no stored template has yet.
    QString duplicateName(const QString& sourceName) const;

    // Stored order: manual order, then creation date, then the id's
    // upper-case text.
    static bool canonicalOrder(const SessionTemplate& a, const SessionTemplate& b);
    // The form in which names are compared: trimmed, lower-cased in the
    // current locale, fully case folded (so "Straße" and "STRASSE" are one
    // name) and without diacritics.
    static QString foldedName(const QString& name);

signals:
    void templatesChanged();
    void isReadOnlyChanged();
    void loadMessageChanged();
    void lastErrorChanged();

private:
    void load();
    Failure persist(const QList<SessionTemplate>& list);
    Failure readOnlyGate() const;
    Failure finish(Failure failure);
    qsizetype indexOf(const QUuid& id) const;
    // Sets a flag or stamp through `change`, then validates and saves.
    Failure changeStored(const QUuid& id, const std::function<void(SessionTemplate&)>& change);
    SessionTemplate stampedModified(SessionTemplate t, Date now) const;

    void setTemplates(QList<SessionTemplate> templates);
    void setReadOnly(bool readOnly);
    void setLoadMessage(const QString& message);
    void setLastError(const QString& error);

    QList<SessionTemplate> m_templates;
    bool m_isReadOnly = false;
    QString m_loadMessage;
    std::shared_ptr<SessionTemplatePersisting> m_repository;
    const WallClockProviding& m_clock;
    std::optional<std::int64_t> m_unsupportedFormatVersion;
    QString m_lastError;
};
