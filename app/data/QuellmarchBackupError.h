/*
 * Carries one backup failure as a comparable value: a case plus a number and a text, of which no
 * case uses both. The factories pair each case with its payload and fill the unused parts with
 * zero or an empty string. errorDescription() later reads the same three fields to build the
 * sentence.
 */
#pragma once

#include <QString>
#include <cstdint>

// The backup service's own failures, each with one fixed English sentence.
class QuellmarchBackupError
{
public:
    enum class Case {
        unsupportedVersion,
        invalidRecord,
        duplicateIdentifier,
        fileTooLarge,
        invalidFileType,
        unsafeFile,
        emptyFile,
        activeSession,
        preRestoreBackupFailed,
    };

    static QuellmarchBackupError unsupportedVersion(std::int64_t version)
    {
        return {Case::unsupportedVersion, version, {}};
    }
    static QuellmarchBackupError invalidRecord(const QString& detail)
    {
        return {Case::invalidRecord, 0, detail};
    }
    static QuellmarchBackupError duplicateIdentifier(const QString& identifier)
    {
        return {Case::duplicateIdentifier, 0, identifier};
    }
    // Takes mebibytes, not bytes: the sentence prints the number unconverted, so 64 reads as "64
    // MB".
    static QuellmarchBackupError fileTooLarge(std::int64_t mebibytes)
    {
        return {Case::fileTooLarge, mebibytes, {}};
    }
    static QuellmarchBackupError invalidFileType() { return {Case::invalidFileType, 0, {}}; }
    static QuellmarchBackupError unsafeFile() { return {Case::unsafeFile, 0, {}}; }
    static QuellmarchBackupError emptyFile() { return {Case::emptyFile, 0, {}}; }
    static QuellmarchBackupError activeSession() { return {Case::activeSession, 0, {}}; }
    static QuellmarchBackupError preRestoreBackupFailed() { return {Case::preRestoreBackupFailed, 0, {}}; }

    Case errorCase() const { return m_case; }
    // Zero where the case has no number, but an unsupported version may be zero too, so check
    // errorCase() first.
    std::int64_t number() const { return m_number; }
    const QString& text() const { return m_text; }

    // The sentence users see.
    QString errorDescription() const;

    // Payloads count as well: two invalidRecord errors with different details are unequal.
    friend bool operator==(const QuellmarchBackupError&, const QuellmarchBackupError&) = default;

private:
    QuellmarchBackupError(Case c, std::int64_t number, QString text)
        : m_case(c)
        , m_number(number)
        , m_text(std::move(text))
    { }

    Case m_case;
    std::int64_t m_number;
    QString m_text;
};
