// The CSV tables of a session export: every field quoted, a guard against
// formulas, numbers in one fixed form whatever the user's locale, CR LF line
// ends, UTF-8 without a byte order mark.

#include "app/data/BackupDates.h"
#include "app/data/DataExportService.h"
#include "common/values/Uuid.h"

#include <QTextBoundaryFinder>
#include <charconv>
#include <cmath>

namespace {

// The character that starts a text; a letter with combining marks counts as
// one character, and a line break as white space.
bool startsWithFormulaCharacter(const QString& text)
{
    const auto isFormulaStart = [](QStringView character) {
        return character.size() == 1
            && (character[0] == u'=' || character[0] == u'+' || character[0] == u'-' || character[0] == u'@');
    };
    const auto isWhiteSpace = [](QStringView character) {
        // The character is white space when its base code point is.
        return !character.isEmpty() && QChar::isSpace(character.toUcs4().value(0));
    };
    if (text.isEmpty())
        return false;
    // Most texts start with a visible ASCII character that nothing combines
    // with: decided without a boundary search.
    const char16_t first = text.front().unicode();
    const bool plainFirst = first > 0x20 && first < 0x7F;
    if (plainFirst && (text.size() == 1 || text.at(1).unicode() < 0x7F))
        return isFormulaStart(QStringView(text).first(1));

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = graphemes.toNextBoundary();
        if (end <= start)
            end = text.size();
        const QStringView character = QStringView(text).sliced(start, end - start);
        if (!isWhiteSpace(character))
            return isFormulaStart(character);
        start = end;
    }
    return false;
}

} // namespace

QString DataExportService::csvField(const QString& text)
{
    QString field;
    field.reserve(text.size() + 3);
    field += u'"';
    if (startsWithFormulaCharacter(text))
        field += u'\'';
    for (const QChar c : text) {
        if (c == u'"')
            field += u'"';
        field += c;
    }
    field += u'"';
    return field;
}

QByteArray DataExportService::csvText(const QList<QStringList>& rows)
{
    QString text;
    for (const auto& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += u',';
            text += csvField(row.at(i));
        }
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString DataExportService::csvNumber(double value)
{
    // -0 and negatives are raised to 0 first, so no number starts with a
    // minus sign (which the formula guard would otherwise mark).
    if (!std::isfinite(value) || value <= 0)
        value = 0.0;
    // to_chars, unlike printf, never takes the C library's locale: the
    // separator is always a full stop.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    if (written.ec != std::errc())
        return QStringLiteral("0.000");
    return QString::fromLatin1(buffer, written.ptr - buffer);
}

QString DataExportService::csvDate(Date date)
{
    const auto formatted = backupDates::format(date);
    return formatted ? QString::fromLatin1(formatted->data(), qsizetype(formatted->size())) : QString();
}

QStringList DataExportService::csvSessionRow(const ExportSession& s, const QuellmarchExportDocument& document)
{
    const auto optionalNumber
        = [](const std::optional<double>& value) { return value ? csvNumber(*value) : QString(); };
    return {
        QString::number(document.formatVersion),
        uuid::toText(s.id),
        s.subject,
        s.goal,
        s.notes,
        optionalNumber(s.plannedDuration),
        csvDate(s.startDate),
        s.endDate ? csvDate(*s.endDate) : QString(),
        s.status,
        csvNumber(s.timerDuration),
        csvNumber(s.focusedDuration),
        csvNumber(s.distractedDuration),
        csvNumber(s.neutralDuration),
        csvNumber(s.unclassifiedDuration),
        csvNumber(s.ignoredDuration),
        csvNumber(s.inactiveDuration),
        optionalNumber(s.focusScore),
        csvNumber(s.longestFocusBlock),
        QString::number(s.meaningfulInterruptions),
        s.studyMode,
        csvNumber(s.passiveStudyDuration),
        csvNumber(s.confirmedBreakDuration),
        // Time without input that nobody confirmed, under its own name.
        csvNumber(s.inactiveDuration),
        csvNumber(s.totalConfirmedStudyDuration),
        s.timingMode,
    };
}

QStringList DataExportService::csvSegmentRow(const ExportSegment& g, const ExportSession& session)
{
    return {
        QStringLiteral("3"),
        uuid::toText(session.id),
        csvDate(g.startDate),
        csvDate(g.endDate),
        csvNumber(g.duration),
        g.resourceType,
        g.applicationDisplayName,
        g.browserDisplayName.value_or(QString()),
        g.hostname.value_or(QString()),
        g.pdfLabel.value_or(QString()),
        g.classification,
        g.inactive ? QStringLiteral("true") : QStringLiteral("false"),
    };
}
