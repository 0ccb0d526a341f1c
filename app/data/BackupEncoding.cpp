// Writing a backup document as the file's bytes: JSON text pretty printed
// with two spaces, every object's keys in byte order, dates in whole UTC
// seconds and identifiers in upper case. Written directly rather than through
// a JSON value tree, which would hold the largest histories several times
// over. A number or date the format cannot carry stops the writing: a JSON
// library would quietly write null for NaN.

#include "app/data/BackupDates.h"
#include "app/data/JsonStringText.h"
#include "app/data/QuellmarchBackupService.h"
#include "common/values/Uuid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <type_traits>

namespace {

// The file's bytes, written in place through a cursor: building them
// elsewhere and copying them at the end cost as much as writing them, and
// QByteArray's own appending checks more than a writer that only adds needs.
class Bytes
{
public:
    // Grows the size of the buffer, not just its capacity, since room() hands out bytes inside the
    // array's size. The count of bytes written stays as it was, and a request no larger than the
    // buffer changes nothing.
    void reserve(qsizetype n)
    {
        if (n <= m_data.size())
            return;
        resize(n);
#ifdef MADV_POPULATE_WRITE
        // The text of a large history fills hundreds of megabytes: their pages
        // are mapped in one call rather than one fault at a time (where the
        // system cannot, they fault in as they are written).
        constexpr std::uintptr_t page = 4096;
        // madvise needs a page-aligned address, so the start is rounded up and the end down, which
        // leaves only whole pages inside the buffer. With the base at 0x1010 and n at 0x3000, the
        // range runs from 0x2000 to 0x4000.
        const auto start = (reinterpret_cast<std::uintptr_t>(m_base) + page - 1) & ~(page - 1);
        const auto stop = (reinterpret_cast<std::uintptr_t>(m_base) + std::uintptr_t(n)) & ~(page - 1);
        // A buffer that holds no whole page would give an empty or wrapped length. The result of
        // the call is ignored, because the pages are then mapped on first write.
        if (stop > start)
            ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_POPULATE_WRITE);
#endif
    }
    // Claims n bytes at the end and returns where they start. They already count as written, so
    // the caller must fill all of them, and before the next call here, which may move the buffer.
    char* room(qsizetype n)
    {
        // Doubling keeps the number of moves small as the text grows; the second figure covers a
        // single piece larger than that. One byte into an empty, unreserved buffer gives max(0, 0
        // + 1 + 4096), so 4097 bytes.
        if (m_size + n > m_data.size())
            resize(std::max(m_data.size() * 2, m_size + n + 4096));
        char* at = m_base + m_size;
        m_size += n;
        return at;
    }
    void append(const char* text, qsizetype n)
    {
        std::memcpy(room(n), text, std::size_t(n));
    }
    // The count comes first here and the pointer first in the other overload. A count of 0 adds
    // nothing, as when newline() closes the outermost object at depth 0.
    void append(qsizetype count, char c)
    {
        std::memset(room(count), c, std::size_t(count));
    }
    Bytes& operator+=(char c)
    {
        *room(1) = c;
        return *this;
    }
    Bytes& operator+=(const char* text)
    {
        append(text, qsizetype(std::strlen(text)));
        return *this;
    }
    // Cuts the array down to the bytes really written and moves it out without a copy. The cursor
    // is cleared first, so nothing here still points into the buffer that has left.
    QByteArray take()
    {
        m_data.truncate(m_size);
        m_base = nullptr;
        m_size = 0;
        return std::move(m_data);
    }

private:
    // Resizing can move the storage, so the base pointer is fetched again each time. Growing the
    // array elsewhere would leave room() writing through a stale pointer.
    void resize(qsizetype n)
    {
        m_data.resize(n);
        m_base = m_data.data();
    }

    // Its size is the space available, not the length of the text; that is m_size, which stays at
    // or below it.
    QByteArray m_data;
    char* m_base = nullptr;
    qsizetype m_size = 0;
};

// Keeps only the depth and a comma flag, so the caller carries the rest of the grammar: keys must
// come in byte order, and each key() or element() must be followed by one value. Nothing here
// sorts or checks.
class Writer
{
public:
    Bytes out;
    QString error;

    // The error text doubles as the flag, so a recorded failure must have a non-empty sentence.
    bool failed() const { return !error.isEmpty(); }

    void newline()
    {
        out += '\n';
        out.append(qsizetype(m_depth) * 2, ' ');
    }

    void beginObject()
    {
        out += '{';
        ++m_depth;
        m_first = true;
    }
    void endObject()
    {
        // The depth drops before the line break, so the closing brace lines up with the line that
        // opened the object. With nothing written inside, the break is skipped and the result is
        // {}.
        --m_depth;
        if (!m_first)
            newline();
        out += '}';
        // The finished object is itself a value of whatever encloses it, so the next key or
        // element there needs a comma.
        m_first = false;
    }
    void beginArray()
    {
        out += '[';
        ++m_depth;
        m_first = true;
    }
    void endArray()
    {
        --m_depth;
        if (!m_first)
            newline();
        out += ']';
        m_first = false;
    }
    // Before an element of an array.
    void element()
    {
        if (!m_first)
            out += ',';
        newline();
        // No comma is due until the value after this is complete; done() or the end of a container
        // then clears the flag.
        m_first = true;
    }
    // The name goes out unescaped, so it must be plain text without quotes, backslashes or control
    // characters. The colon has a space on both sides.
    void key(const char* name)
    {
        if (!m_first)
            out += ',';
        newline();
        out += '"';
        out += name;
        out += "\" : ";
        m_first = true;
    }
    void done() { m_first = false; }

    // Writes the text as a quoted literal by one of two routes: a direct copy when every unit
    // passes the test below, otherwise through UTF-8 and appendJsonString. An empty text takes the
    // direct route and gives two quotes.
    void string(const QString& text)
    {
        // Most texts are plain ASCII with nothing to escape: written straight
        // from the UTF-16 units, without a UTF-8 copy first.
        const qsizetype n = text.size();
        const auto* units = reinterpret_cast<const char16_t*>(text.constData());
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = units[i];
            plain = c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
        }
        if (!plain) {
            appendJsonString(out, text.toUtf8());
            done();
            return;
        }
        // Each unit that passed the test is one byte in UTF-8, so the length is known beforehand:
        // four letters take six bytes with their quotes.
        char* o = out.room(n + 2);
        *o++ = '"';
        for (qsizetype i = 0; i < n; ++i)
            *o++ = char(units[i]);
        *o = '"';
        done();
    }
    void boolean(bool v)
    {
        out += v ? "true" : "false";
        done();
    }
    void integer(std::int64_t v)
    {
        // The longest 64-bit value, -9223372036854775808, has 20 characters. to_chars adds no
        // terminating zero, so the length comes from the returned pointer.
        char buffer[24];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out.append(buffer, qsizetype(r.ptr - buffer));
        done();
    }
    // False for NaN and the infinities, which JSON cannot carry.
    bool number(double v)
    {
        // Nothing is written on this path, so the key already stands without a value and the
        // caller has to record the failure.
        if (!std::isfinite(v))
            return false;
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double, so 1500.0 becomes 1500 and 0.1 stays 0.1. That form needs at most 24 characters.
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out.append(buffer, qsizetype(r.ptr - buffer));
        done();
        return true;
    }
    bool date(Date v)
    {
        // Built aside with room for the two quotes, so a date that cannot be formatted leaves the
        // output untouched.
        char text[backupDates::textLength + 2];
        if (!backupDates::formatInto(v, text + 1))
            return false;
        text[0] = '"';
        text[backupDates::textLength + 1] = '"';
        out.append(text, qsizetype(sizeof text));
        done();
        return true;
    }
    // Upper case, as uuid::toText writes it.
    void identifier(const QUuid& id)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        // 32 digits, four hyphens and two quotes make exactly 38. The whole array is appended by
        // its size, so the steps below must fill every place.
        char text[38];
        char* o = text;
        // Takes four bits at a time from the highest down and keeps leading zeros: 0x0A3F with a
        // count of 4 uses shifts 12, 8, 4 and 0 and gives 0A3F.
        const auto hex = [&](unsigned value, int count) {
            for (int shift = (count - 1) * 4; shift >= 0; shift -= 4)
                *o++ = digits[(value >> shift) & 0x0F];
        };
        *o++ = '"';
        hex(id.data1, 8);
        *o++ = '-';
        hex(id.data2, 4);
        *o++ = '-';
        hex(id.data3, 4);
        *o++ = '-';
        // The first two bytes of data4 form the fourth group and the other six the last one.
        hex(id.data4[0], 2);
        hex(id.data4[1], 2);
        *o++ = '-';
        for (int i = 2; i < 8; ++i)
            hex(id.data4[i], 2);
        *o++ = '"';
        out.append(text, qsizetype(sizeof text));
        done();
    }

    // Records the first failure: `what` names the record.
    void fail(const char* keyName, const QString& what, bool isDate)
    {
        // Writing goes on for a while after a failure, so later ones must not replace the sentence
        // that names the first.
        if (failed())
            return;
        error = QStringLiteral("The backup could not be written: \"") + QLatin1StringView(keyName)
            + QStringLiteral("\" of ") + what
            + (isDate ? QStringLiteral(" is not a date between the years 1 and 9999.")
                      : QStringLiteral(" is not a finite number."));
    }

private:
    int m_depth = 0;
    // True while no comma is due before the next key or element: just after an opening bracket, or
    // after a key or element whose value is still to come.
    bool m_first = true;
};

QString named(const char* kind, const QUuid& id)
{
    return QLatin1StringView(kind) + u' ' + uuid::toText(id);
}

void numberField(Writer& w, const char* k, double v, const char* kind, const QUuid& id)
{
    w.key(k);
    if (!w.number(v)) {
        w.fail(k, named(kind, id), false);
        // Keeps the text well formed while the rest of the record is written. It does not reach
        // the caller, because encode() returns the error instead of the bytes.
        w.out += "null";
        w.done();
    }
}

// `what` names the record, a text or a function giving it: worded only for
// the sentence of a failure.
template<typename What> void dateField(Writer& w, const char* k, Date v, const What& what)
{
    w.key(k);
    if (!w.date(v)) {
        if constexpr (std::is_invocable_v<What>)
            w.fail(k, what(), true);
        else
            w.fail(k, what, true);
        w.out += "null";
        w.done();
    }
}

// A missing value leaves out the key altogether rather than writing null, while a text that is
// present but empty is written as an empty string.
void optionalString(Writer& w, const char* k, const std::optional<QString>& v)
{
    if (v) {
        w.key(k);
        w.string(*v);
    }
}

// The order of the calls is the order in the file, so a new field has to be put in its byte-order
// place by hand: startDate comes before state because r sorts before t, and state before
// supersededAt.
void writeInterval(Writer& w, const BackupConfirmedInterval& c)
{
    // Refers to the record instead of copying it, and is called only if a date fails, so good
    // dates cost no text building.
    const auto what = [&] { return named("confirmed interval", c.id); };
    w.beginObject();
    dateField(w, "createdAt", c.createdAt, what);
    dateField(w, "endDate", c.endDate, what);
    w.key("id");
    w.identifier(c.id);
    w.key("source");
    w.string(c.source);
    dateField(w, "startDate", c.startDate, what);
    w.key("state");
    w.string(c.state);
    if (c.supersededAt)
        dateField(w, "supersededAt", *c.supersededAt, what);
    w.endObject();
}

// Optional fields are left out when unset but still hold their place in the key order. Capitals
// sort by their byte values, hence pdfDisplayLabel, pdfIdentifier, pdfLabelSource.
void writeSegment(Writer& w, const BackupSegment& s)
{
    const auto what = [&] { return named("segment", s.id); };
    w.beginObject();
    optionalString(w, "activitySource", s.activitySource);
    w.key("applicationName");
    w.string(s.applicationName);
    optionalString(w, "browserBundleIdentifier", s.browserBundleIdentifier);
    optionalString(w, "browserFallbackReason", s.browserFallbackReason);
    w.key("bundleIdentifier");
    w.string(s.bundleIdentifier);
    w.key("classification");
    w.string(s.classification);
    numberField(w, "duration", s.duration, "segment", s.id);
    dateField(w, "endDate", s.endDate, what);
    optionalString(w, "hostname", s.hostname);
    w.key("id");
    w.identifier(s.id);
    w.key("isInactive");
    w.boolean(s.isInactive);
    optionalString(w, "pdfDisplayLabel", s.pdfDisplayLabel);
    if (s.pdfIdentifier) {
        w.key("pdfIdentifier");
        w.identifier(*s.pdfIdentifier);
    }
    optionalString(w, "pdfLabelSource", s.pdfLabelSource);
    dateField(w, "startDate", s.startDate, what);
    if (s.tabSessionIdentifier) {
        w.key("tabSessionIdentifier");
        w.identifier(*s.tabSessionIdentifier);
    }
    w.endObject();
}

void writeIdentity(Writer& w, const BackupPDFIdentity& p)
{
    w.beginObject();
    w.key("browserBundleIdentifier");
    w.string(p.browserBundleIdentifier);
    w.key("classification");
    w.string(p.classification);
    dateField(w, "createdAt", p.createdAt, [&] { return named("PDF identity", p.id); });
    optionalString(w, "displayLabel", p.displayLabel);
    w.key("id");
    w.identifier(p.id);
    optionalString(w, "labelSource", p.labelSource);
    w.endObject();
}

void writeSession(Writer& w, const BackupSession& s)
{
    const auto what = [&] { return named("session", s.id); };
    w.beginObject();
    if (s.calculationVersion) {
        w.key("calculationVersion");
        w.integer(*s.calculationVersion);
    }
    w.key("confirmedNoInputIntervals");
    w.beginArray();
    // Unlike the other optional fields of a session, a missing list still gets its key and an
    // empty array, so missing and empty lists look the same in the file.
    if (s.confirmedNoInputIntervals) {
        for (const auto& c : *s.confirmedNoInputIntervals) {
            w.element();
            writeInterval(w, c);
        }
    }
    w.endArray();
    if (s.endDate)
        dateField(w, "endDate", *s.endDate, what);
    w.key("goal");
    w.string(s.goal);
    w.key("id");
    w.identifier(s.id);
    w.key("localPDFIdentities");
    w.beginArray();
    for (const auto& p : s.localPDFIdentities) {
        w.element();
        writeIdentity(w, p);
    }
    w.endArray();
    w.key("notes");
    w.string(s.notes);
    numberField(w, "plannedDuration", s.plannedDuration, "session", s.id);
    if (s.schemaVersion) {
        w.key("schemaVersion");
        w.integer(*s.schemaVersion);
    }
    w.key("segments");
    w.beginArray();
    for (const auto& g : s.segments) {
        w.element();
        writeSegment(w, g);
    }
    w.endArray();
    dateField(w, "startDate", s.startDate, what);
    w.key("status");
    w.string(s.status);
    optionalString(w, "studyMode", s.studyMode);
    w.key("subject");
    w.string(s.subject);
    numberField(w, "timerDuration", s.timerDuration, "session", s.id);
    optionalString(w, "timingMode", s.timingMode);
    w.endObject();
}

void writePreferences(Writer& w, const BackupPreferences& p)
{
    const QString what = QStringLiteral("the preferences");
    w.beginObject();
    w.key("appearance");
    w.string(p.appearance);
    w.key("browserTrackingEnabled");
    w.boolean(p.browserTrackingEnabled);
    w.key("defaultDuration");
    // A failure here is only recorded and no value follows the key; encode() sees the recorded
    // error and drops the text.
    if (!w.number(p.defaultDuration))
        w.fail("defaultDuration", what, false);
    w.key("hostnameTrackingEnabled");
    w.boolean(p.hostnameTrackingEnabled);
    w.key("inactivityThreshold");
    if (!w.number(p.inactivityThreshold))
        w.fail("inactivityThreshold", what, false);
    w.key("localPDFDetectionEnabled");
    w.boolean(p.localPDFDetectionEnabled);
    w.key("longSleep");
    w.integer(p.longSleep);
    w.key("manualPDFLabelsEnabled");
    w.boolean(p.manualPDFLabelsEnabled);
    w.key("notificationsEnabled");
    w.boolean(p.notificationsEnabled);
    w.key("notificationsIncludeSubject");
    w.boolean(p.notificationsIncludeSubject);
    w.key("onboardingCompletedVersion");
    w.integer(p.onboardingCompletedVersion);
    w.key("rememberDuration");
    w.boolean(p.rememberDuration);
    w.key("rememberGoal");
    w.boolean(p.rememberGoal);
    w.key("rememberSubject");
    w.boolean(p.rememberSubject);
    w.endObject();
}

} // namespace

namespace QuellmarchBackupService {

// Writes the document in one pass through a single Writer. Failures are gathered in the writer and
// turned into a result only at the end, so the helpers need not return anything.
Result<QByteArray, BackupFailure> encode(
    const QuellmarchBackupDocument& document, const DataProgressReporting& progress)
{
    Writer w;
    // About what a record takes in the file, so that the bytes are seldom
    // moved while they grow; pages never written cost no memory.
    std::int64_t records = std::int64_t(document.applicationRules.size() + document.websiteRules.size());
    std::int64_t segments = 0;
    for (const auto& s : document.sessions) {
        segments += std::int64_t(s.segments.size());
        records += 1 + std::int64_t(s.localPDFIdentities.size())
            + std::int64_t(s.confirmedNoInputIntervals ? s.confirmedNoInputIntervals->size() : 0);
    }
    // One session with 100 segments and no other records gives 48000 + 640 + 4096, so 52736 bytes.
    // The upper bound limits only this first reservation; a longer text still grows through
    // room().
    w.out.reserve(
        qsizetype(std::min<std::int64_t>(segments * 480 + records * 640 + 4096, backupReadCap + 1)));
    w.beginObject();
    w.key("appVersion");
    w.string(document.appVersion);
    w.key("applicationRules");
    w.beginArray();
    for (const auto& r : document.applicationRules) {
        w.element();
        w.beginObject();
        w.key("applicationName");
        w.string(r.applicationName);
        w.key("bundleIdentifier");
        w.string(r.bundleIdentifier);
        w.key("classification");
        w.string(r.classification);
        // Rules are named by their bundle identifier in the sentence of a failure.
        dateField(w, "updatedAt", r.updatedAt,
            [&] { return QStringLiteral("application rule ") + r.bundleIdentifier; });
        w.endObject();
    }
    w.endArray();
    dateField(w, "createdAt", document.createdAt, QStringLiteral("the document"));
    w.key("formatVersion");
    w.integer(document.formatVersion);
    w.key("preferences");
    writePreferences(w, document.preferences);
    w.key("sessions");
    w.beginArray();
    DataProgressSteps steps(
        progress, DataOperationPhase::encodingBackup, std::int64_t(document.sessions.size()));
    std::int64_t written = 0;
    for (const auto& s : document.sessions) {
        // Checked before each session, so a failure in the rules, the creation date or the
        // preferences means that no session is written, and one inside a session stops the loop
        // after that session.
        if (w.failed())
            break;
        w.element();
        writeSession(w, s);
        // Counts sessions already written, so the last step equals the total given to steps above.
        steps.advance(++written);
    }
    w.endArray();
    w.key("websiteRules");
    w.beginArray();
    for (const auto& r : document.websiteRules) {
        w.element();
        w.beginObject();
        w.key("classification");
        w.string(r.classification);
        w.key("hostname");
        w.string(r.hostname);
        dateField(w, "updatedAt", r.updatedAt, [&] { return QStringLiteral("website rule ") + r.hostname; });
        w.endObject();
    }
    w.endArray();
    w.endObject();
    w.out += '\n';
    // The one place where a recorded failure becomes the result. It must come before finish(), so
    // that a failed encoding does not report completion.
    if (w.failed())
        return BackupFailure(BackupFailure::Kind::encoding, w.error);
    steps.finish();
    return w.out.take();
}

} // namespace QuellmarchBackupService
