/*
 * Turns template errors and load outcomes into the English sentences shown to the user. An error's
 * kind selects its sentence, and a format version is worked in where there is one. The read-only
 * error without a version borrows its text from the load messages, so rewording that message
 * changes both. Nothing here keeps state.
 */
#include "app/templates/SessionTemplateValidationError.h"

QString SessionTemplateValidationError::errorDescription() const
{
    switch (m_kind) {
    case Kind::readOnly:
        // Without a version there is nothing to name; the load message says
        // why the templates cannot be changed.
        if (!m_formatVersion)
            return SessionTemplateLoadMessages::invalidData();
        return QStringLiteral("These templates were created by a newer Vantorelle format (version ")
            + QString::number(*m_formatVersion) + QStringLiteral(") and are read-only in this version.");
    case Kind::nameRequired:
        return QStringLiteral("Add a template name.");
    case Kind::subjectRequired:
        return QStringLiteral("Add a subject.");
    // The numbers in these sentences are typed out, not built from the limits in
    // SessionTemplateStore, so a changed limit needs its sentence changed too.
    case Kind::nameTooLong:
        return QStringLiteral("Keep the template name to 80 characters or fewer.");
    case Kind::subjectTooLong:
        return QStringLiteral("Keep the subject to 200 characters or fewer.");
    case Kind::goalTooLong:
        return QStringLiteral("Keep the default goal to 1,000 characters or fewer.");
    case Kind::duplicateName:
        return QStringLiteral("Choose a distinct template name so it is clear which template you are using.");
    // The store's limits are in seconds: 60 is 1 minute and 43200 / 3600 is 12 hours. The break's
    // upper limit, 7200, is 2 hours.
    case Kind::invalidDuration:
        return QStringLiteral("Choose a duration from 1 minute to 12 hours.");
    case Kind::invalidBreakDuration:
        return QStringLiteral("Choose a break from 1 minute to 2 hours, or turn the break off.");
    case Kind::invalidDate:
        return QStringLiteral("The template contains an invalid date.");
    case Kind::missingTemplate:
        return QStringLiteral("That template is no longer available.");
    case Kind::tooManyTemplates:
        return QStringLiteral("Vantorelle supports up to 250 session templates.");
    case Kind::persistenceFailure:
        return QStringLiteral(
            "Vantorelle could not save the template. Your previous templates were kept unchanged.");
    }
    // Reached only if the kind is none of the enumerators. With no default case above, compilers
    // can warn when a new kind lacks a sentence.
    return QString();
}

namespace SessionTemplateLoadMessages {

QString invalidData()
{
    return QStringLiteral(
        "Templates contain invalid data and were not loaded. Study history was not affected.");
}

QString newerFormat(std::int64_t formatVersion)
{
    return QStringLiteral("Templates use a newer local format (version ") + QString::number(formatVersion)
        + QStringLiteral("). Update Vantorelle to edit them.");
}

// Promises that new templates can be created, so it suits only a store that still accepts changes,
// unlike the two messages above.
QString damagedFileIsolated()
{
    return QStringLiteral("A damaged templates file was isolated. You can create new templates; study "
                          "history was not affected.");
}

} // namespace SessionTemplateLoadMessages
