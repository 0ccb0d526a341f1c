#pragma once

// Qt's configuration before the standard headers, so that moc can read them
// when a QObject header includes this one first.
#include "app/model/StudyRecordEnums.h"
#include "app/templates/SessionTemplate.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

class SessionTemplateStore;

// What the template editor holds while it is open, apart from its widgets:
// every field as typed, turned into a template only when saved.
struct SessionTemplateEditorState
{
    // What the editor was opened for: a copy of the template to change, or
    // none to create one.
    std::optional<SessionTemplate> editing;

    QString name;
    QString subject;
    QString goal;
    QString durationMinutes;
    bool includesBreak = false;
    QString breakMinutes;
    bool isFavorite = false;
    bool isEnabled = true;
    SessionTimingMode timingMode = SessionTimingMode::timer;

    static constexpr double defaultDuration = 1500.0;
    static constexpr double defaultBreakDuration = 300.0;

    // Filled from the template, or with the defaults of a new one. Texts are
    // copied as stored, untrimmed.
    explicit SessionTemplateEditorState(const std::optional<SessionTemplate>& editing = std::nullopt);

    bool isCreating() const { return !editing.has_value(); }
    // "create", or the template's id as text: which editor is shown.
    QString modeID() const;

    // A minutes text, trimmed, read whole in the C locale's syntax; a value
    // that is not finite or not above 0 gives nothing. Seconds.
    static std::optional<double> parseMinutes(QStringView text);

    // Parses the minute texts and hands the template to the store. Returns
    // the sentence to show when anything refused it, nothing on success.
    std::optional<QString> save(SessionTemplateStore& store) const;
};
