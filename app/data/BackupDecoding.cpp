// Reading a backup document from the file's bytes. Only keys and JSON types
// are checked here; values are judged by the validation. Every failure is one
// sentence naming the record and the key, never a JSON library's text.

#include "app/data/BackupDates.h"
#include "app/data/BackupJsonReader.h"
#include "app/data/QuellmarchBackupService.h"

#include <QUuid>
#include <cmath>
#include <exception>
#include <limits>
#include <string_view>
#include <unordered_map>

using backupJson::Value;

namespace {

// Opens every sentence that decode() fails with, so the texts joined to it go on in the middle of
// a sentence.
const QString readFailed = QStringLiteral("The backup could not be read: ");

// Carries a problem from the place that finds it up to decode(), which adds the opening words and
// the full stop. It does not derive from std::exception, so a handler for that type does not catch
// it.
struct DecodeError
{
    QString problem;
};

// Where in the document a record is, for the sentences: "segment 3 of
// session 12". Only worded when a sentence needs it.
struct Where
{
    const char* kind = "";
    // From 1; 0 for a record that is not counted.
    std::size_t number = 0;
    // Not owned: the parent has to outlive this record. The parents used here are locals of the
    // calling functions, and text() is worded before the exception leaves them.
    const Where* parent = nullptr;

    QString text() const
    {
        QString t = QLatin1StringView(kind);
        if (number > 0)
            t += u' ' + QString::number(number);
        if (parent)
            t += QStringLiteral(" of ") + parent->text();
        return t;
    }
};

// Takes an index from 0 and stores the number a reader would count: index 2 under session 12 is
// worded "segment 3 of session 12".
Where child(const char* kind, std::size_t index, const Where& parent)
{
    return {kind, index + 1, &parent};
}

// Being marked as never returning lets the value functions below end in a refusal without a return
// statement of their own.
[[noreturn]] void refuse(const QString& problem)
{
    throw DecodeError {problem};
}

QString quoted(const char* key)
{
    return u'"' + QLatin1StringView(key) + u'"';
}

// A missing key and a null value get different sentences. The reference returned points into the
// object, so it is valid only as long as that object is.
const Value& required(const Value& object, const char* key, const Where& where)
{
    const Value* v = object.find(key);
    if (!v)
        refuse(quoted(key) + QStringLiteral(" is missing in ") + where.text());
    if (v->isNull())
        refuse(quoted(key) + QStringLiteral(" in ") + where.text() + QStringLiteral(" is null"));
    return *v;
}

// Null for a key that is missing or null.
const Value* optional(const Value& object, const char* key)
{
    const Value* v = object.find(key);
    if (!v || v->isNull())
        return nullptr;
    return v;
}

[[noreturn]] void wrongType(const char* key, const Where& where, const char* expected)
{
    refuse(quoted(key) + QStringLiteral(" in ") + where.text() + QStringLiteral(" must be ")
        + QLatin1StringView(expected));
}

// The texts of a backup repeat (application names, bundle identifiers,
// classifications): each short one is converted once and then shared.
class Texts
{
public:
    // The two pointers bound the file's bytes, which have to stay in place and unchanged while
    // this object is used, because the keys of the map point into them.
    Texts(const char* begin, const char* end)
        : m_begin(begin)
        , m_end(end)
    {
        m_known.reserve(4096);
    }

    QString operator()(std::string_view utf8)
    {
        // Only texts that lie in the bytes read stay put while decoding goes on.
        const bool keepable
            = utf8.size() <= maximumLength && utf8.data() >= m_begin && utf8.data() + utf8.size() <= m_end;
        // A text held anywhere else is converted each time, since a key pointing at it could be
        // left dangling.
        if (!keepable)
            return convert(utf8);
        // The copy handed out shares its characters with the stored one, as QString copies do, so
        // a name repeated in thousands of segments takes up memory once.
        if (const auto it = m_known.find(utf8); it != m_known.end())
            return it->second;
        QString text = convert(utf8);
        // Once the map is full, new texts are still converted but no longer remembered, while
        // those already known keep being found. This bounds the map for a file whose texts are all
        // different.
        if (m_known.size() < maximumCount)
            m_known.emplace(utf8, text);
        return text;
    }

private:
    static QString convert(std::string_view utf8)
    {
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }

    // Counted in bytes of UTF-8, not in characters, so a text with accented letters reaches the
    // limit sooner.
    static constexpr std::size_t maximumLength = 64;
    static constexpr std::size_t maximumCount = 65536;
    const char* m_begin;
    const char* m_end;
    std::unordered_map<std::string_view, QString> m_known;
};

// Turns JSON values into backup records in two stages. While the file is being read, the hooks set
// up in decode() pass segments to segmentRead(), which collects them by session index. Once the
// tree is complete, document() walks it and joins the collected segments to their sessions. Any
// refusal is thrown as a DecodeError, so the functions that return a value return a usable one.
class Decoder
{
public:
    // Only pointers into the bytes are kept, not a copy, so the array has to outlive the decoder.
    explicit Decoder(const QByteArray& bytes)
        : m_texts(bytes.constData(), bytes.constData() + bytes.size())
    { }

    QString textValue(const Value& v, const char* key, const Where& where)
    {
        if (!v.isString())
            wrongType(key, where, "a text");
        return m_texts(v.string());
    }

    static double numberValue(const Value& v, const char* key, const Where& where)
    {
        if (!v.isNumber())
            wrongType(key, where, "a number");
        return v.number();
    }

    static std::int64_t integerValue(const Value& v, const char* key, const Where& where)
    {
        // An unsigned value is taken as its 64 bits, as the JSON library
        // hands it out: too large a version number reads as a negative one.
        if (v.type == backupJson::Type::integer)
            return v.integer;
        if (v.type == backupJson::Type::unsignedInteger)
            return static_cast<std::int64_t>(v.unsignedInteger);
        if (v.type == backupJson::Type::floating) {
            // 2.0 names the whole number 2, as JSON does not tell them apart.
            const double d = v.floating;
            // Below 9.0e15, which is less than 2 to the 53rd, a double holds every whole number
            // exactly, so the conversion neither rounds nor overflows. 2.5 and 1e300 are both
            // refused.
            if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15)
                return std::int64_t(d);
        }
        wrongType(key, where, "a whole number");
    }

    static bool booleanValue(const Value& v, const char* key, const Where& where)
    {
        if (!v.isBoolean())
            wrongType(key, where, "true or false");
        return v.boolean;
    }

    static Date dateValue(const Value& v, const char* key, const Where& where)
    {
        // A text that is not a date falls through to the same sentence as a value of another type.
        if (v.isString()) {
            if (const auto d = backupDates::parse(v.string()))
                return *d;
        }
        wrongType(key, where, "a date such as 2025-03-14T09:26:53Z");
    }

    static QUuid identifierValue(const Value& v, const char* key, const Where& where)
    {
        if (v.isString() && v.length == 36) {
            const char* s = v.text;
            // 8-4-4-4-12 hexadecimal digits, either case.
            std::uint8_t bytes[16];
            int n = 0;
            bool form = true;
            // Each round takes either one dash or a pair of digits, and a pair moves i on by two.
            // Pairs start at 0, 2, 4 and 6, then at 9 after the first dash, and so on up to 34, so
            // s[i + 1] stays within the 36 characters and exactly 16 bytes are filled.
            for (int i = 0; form && i < 36; ++i) {
                if (i == 8 || i == 13 || i == 18 || i == 23) {
                    form = s[i] == '-';
                    continue;
                }
                const int hi = backupJson::hexValue(s[i]);
                const int lo = backupJson::hexValue(s[i + 1]);
                // A negative value marks a character that is no hexadecimal digit. The byte
                // written next is then meaningless, but the loop ends and the array is not used.
                form = hi >= 0 && lo >= 0;
                bytes[n++] = std::uint8_t(hi * 16 + lo);
                ++i;
            }
            // The bytes are in the order of the text, which is the order fromRfc4122 expects.
            if (form)
                return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
        }
        wrongType(key, where, "an identifier such as 0E6F2B5C-3D4A-4B8E-9F10-1A2B3C4D5E6F");
    }

    QString requiredText(const Value& o, const char* key, const Where& w)
    {
        return textValue(required(o, key, w), key, w);
    }
    static double requiredNumber(const Value& o, const char* key, const Where& w)
    {
        return numberValue(required(o, key, w), key, w);
    }
    static std::int64_t requiredInteger(const Value& o, const char* key, const Where& w)
    {
        return integerValue(required(o, key, w), key, w);
    }
    static bool requiredBoolean(const Value& o, const char* key, const Where& w)
    {
        return booleanValue(required(o, key, w), key, w);
    }
    static Date requiredDate(const Value& o, const char* key, const Where& w)
    {
        return dateValue(required(o, key, w), key, w);
    }
    // Optional covers only a missing or null value: one that is present with the wrong type is
    // refused, as for a required key. The other optional readers below work alike.
    std::optional<QString> optionalText(const Value& o, const char* key, const Where& w)
    {
        const Value* v = optional(o, key);
        return v ? std::optional<QString>(textValue(*v, key, w)) : std::nullopt;
    }
    static std::optional<std::int64_t> optionalInteger(const Value& o, const char* key, const Where& w)
    {
        const Value* v = optional(o, key);
        return v ? std::optional<std::int64_t>(integerValue(*v, key, w)) : std::nullopt;
    }
    static std::optional<Date> optionalDate(const Value& o, const char* key, const Where& w)
    {
        const Value* v = optional(o, key);
        return v ? std::optional<Date>(dateValue(*v, key, w)) : std::nullopt;
    }
    static std::optional<QUuid> optionalIdentifier(const Value& o, const char* key, const Where& w)
    {
        const Value* v = optional(o, key);
        return v ? std::optional<QUuid>(identifierValue(*v, key, w)) : std::nullopt;
    }

    // Only the presence and the type are checked; an empty list passes.
    static const Value& requiredArray(const Value& o, const char* key, const Where& w)
    {
        const Value& v = required(o, key, w);
        if (!v.isArray())
            wrongType(key, w, "a list");
        return v;
    }

    static void requireObject(const Value& v, const Where& w)
    {
        if (!v.isObject())
            refuse(w.text() + QStringLiteral(" must be an object"));
    }

    BackupConfirmedInterval interval(const Value& o, const Where& w)
    {
        // Checked before any key is looked up, so that a list or a number in place of a record is
        // named as such. The keys are then read in a fixed order, and of several faults in one
        // record the first in that order is reported.
        requireObject(o, w);
        BackupConfirmedInterval c;
        c.id = identifierValue(required(o, "id", w), "id", w);
        c.startDate = requiredDate(o, "startDate", w);
        c.endDate = requiredDate(o, "endDate", w);
        c.state = requiredText(o, "state", w);
        c.source = requiredText(o, "source", w);
        c.createdAt = requiredDate(o, "createdAt", w);
        c.supersededAt = optionalDate(o, "supersededAt", w);
        return c;
    }

    BackupSegment segment(const Value& o, const Where& w)
    {
        BackupSegment s;
        segment(o, w, s);
        return s;
    }
    // Into a record already in its list: moving each decoded segment there
    // cost as much as decoding it.
    void segment(const Value& o, const Where& w, BackupSegment& s)
    {
        // A refusal part of the way through leaves s half filled. Both callers cope with that: the
        // overload above loses its local record, and segmentRead() empties the whole list.
        requireObject(o, w);
        s.id = identifierValue(required(o, "id", w), "id", w);
        s.startDate = requiredDate(o, "startDate", w);
        s.endDate = requiredDate(o, "endDate", w);
        s.duration = requiredNumber(o, "duration", w);
        s.applicationName = requiredText(o, "applicationName", w);
        s.bundleIdentifier = requiredText(o, "bundleIdentifier", w);
        s.classification = requiredText(o, "classification", w);
        s.isInactive = requiredBoolean(o, "isInactive", w);
        s.activitySource = optionalText(o, "activitySource", w);
        s.browserBundleIdentifier = optionalText(o, "browserBundleIdentifier", w);
        s.hostname = optionalText(o, "hostname", w);
        s.tabSessionIdentifier = optionalIdentifier(o, "tabSessionIdentifier", w);
        s.pdfIdentifier = optionalIdentifier(o, "pdfIdentifier", w);
        s.pdfDisplayLabel = optionalText(o, "pdfDisplayLabel", w);
        s.pdfLabelSource = optionalText(o, "pdfLabelSource", w);
        s.browserFallbackReason = optionalText(o, "browserFallbackReason", w);
    }

    BackupPDFIdentity identity(const Value& o, const Where& w)
    {
        requireObject(o, w);
        BackupPDFIdentity p;
        p.id = identifierValue(required(o, "id", w), "id", w);
        p.browserBundleIdentifier = requiredText(o, "browserBundleIdentifier", w);
        p.displayLabel = optionalText(o, "displayLabel", w);
        p.labelSource = optionalText(o, "labelSource", w);
        p.classification = requiredText(o, "classification", w);
        p.createdAt = requiredDate(o, "createdAt", w);
        return p;
    }

    // The segments of one session, decoded while the file was read: the
    // list in the tree is left empty.
    struct StreamedSegments
    {
        std::vector<BackupSegment> segments;
        // The first segment that failed to decode, thrown when the session's
        // segments are decoded, so that failures keep the document's order.
        std::exception_ptr failure;
    };
    // By session index; a session without an entry has its segments in the tree.
    std::vector<std::optional<StreamedSegments>> streamed;

    // Entries are found by session index alone, so any left from an earlier list would be taken
    // for sessions of the one now starting.
    void sessionsStarted() { streamed.clear(); }
    void segmentsStarted(std::size_t session, std::size_t expected)
    {
        // Sessions passed over stay without an entry: if the first list to start belongs to
        // session index 3, the vector grows to 4 and indexes 0 to 2 remain empty.
        if (streamed.size() <= session)
            streamed.resize(session + 1);
        // Starts the session afresh, dropping segments or a failure that an earlier list for the
        // same index may have left.
        streamed[session].emplace();
        streamed[session]->segments.reserve(expected);
    }
    // Needs segmentsStarted() to have run for this session, because the entry is used without a
    // check.
    void segmentRead(std::size_t session, std::size_t index, const Value& o)
    {
        auto& entry = *streamed[session];
        // Only the first failure will be reported, so the remaining segments of this session are
        // not decoded.
        if (entry.failure)
            return;
        try {
            // Worded as session() would word it, so a sentence does not show whether the segment
            // was decoded during the read or from the tree.
            const Where sessionWhere {"session", session + 1, nullptr};
            segment(o, child("segment", index, sessionWhere), entry.segments.emplace_back());
        } catch (...) {
            // Everything is held back, running out of memory included, so no exception of the
            // segment's decoding passes through the reader that called the hook.
            entry.failure = std::current_exception();
            entry.segments.clear();
        }
    }

    // The stream is null for a session whose segments are still in the tree. Otherwise its
    // segments are moved out, so one read can be turned into a document only once.
    BackupSession session(const Value& o, const Where& w, StreamedSegments* fromStream)
    {
        requireObject(o, w);
        BackupSession s;
        s.id = identifierValue(required(o, "id", w), "id", w);
        s.subject = requiredText(o, "subject", w);
        s.goal = requiredText(o, "goal", w);
        s.notes = requiredText(o, "notes", w);
        s.plannedDuration = requiredNumber(o, "plannedDuration", w);
        s.startDate = requiredDate(o, "startDate", w);
        s.endDate = optionalDate(o, "endDate", w);
        s.status = requiredText(o, "status", w);
        s.timerDuration = requiredNumber(o, "timerDuration", w);
        s.calculationVersion = optionalInteger(o, "calculationVersion", w);
        s.studyMode = optionalText(o, "studyMode", w);
        s.schemaVersion = optionalInteger(o, "schemaVersion", w);
        s.timingMode = optionalText(o, "timingMode", w);
        // A missing or null list leaves the field as the record was constructed with, whereas an
        // empty list is assigned as an empty one.
        if (const Value* intervals = optional(o, "confirmedNoInputIntervals")) {
            if (!intervals->isArray())
                wrongType("confirmedNoInputIntervals", w, "a list");
            std::vector<BackupConfirmedInterval> list;
            list.reserve(intervals->size());
            for (std::size_t i = 0; i < intervals->size(); ++i)
                list.push_back(interval((*intervals)[i], child("confirmed interval", i, w)));
            s.confirmedNoInputIntervals = std::move(list);
        }
        // Asked for even when the segments came from the stream: the key has to be there and hold
        // a list, although that list is then empty.
        const Value& segments = requiredArray(o, "segments", w);
        if (fromStream) {
            // Thrown only now, after the session's own fields: if session 12 lacks its subject and
            // its segment 3 is also faulty, the missing subject is reported, just as it would be
            // when decoding from the tree.
            if (fromStream->failure)
                std::rethrow_exception(fromStream->failure);
            s.segments = std::move(fromStream->segments);
        } else {
            s.segments.reserve(segments.size());
            for (std::size_t i = 0; i < segments.size(); ++i)
                s.segments.push_back(segment(segments[i], child("segment", i, w)));
        }
        const Value& identities = requiredArray(o, "localPDFIdentities", w);
        s.localPDFIdentities.reserve(identities.size());
        for (std::size_t i = 0; i < identities.size(); ++i)
            s.localPDFIdentities.push_back(identity(identities[i], child("PDF identity", i, w)));
        return s;
    }

    BackupPreferences preferences(const Value& o, const Where& w)
    {
        requireObject(o, w);
        BackupPreferences p;
        p.appearance = requiredText(o, "appearance", w);
        p.defaultDuration = requiredNumber(o, "defaultDuration", w);
        p.inactivityThreshold = requiredNumber(o, "inactivityThreshold", w);
        p.longSleep = requiredInteger(o, "longSleep", w);
        p.notificationsEnabled = requiredBoolean(o, "notificationsEnabled", w);
        p.notificationsIncludeSubject = requiredBoolean(o, "notificationsIncludeSubject", w);
        p.browserTrackingEnabled = requiredBoolean(o, "browserTrackingEnabled", w);
        p.hostnameTrackingEnabled = requiredBoolean(o, "hostnameTrackingEnabled", w);
        p.localPDFDetectionEnabled = requiredBoolean(o, "localPDFDetectionEnabled", w);
        p.manualPDFLabelsEnabled = requiredBoolean(o, "manualPDFLabelsEnabled", w);
        p.rememberSubject = requiredBoolean(o, "rememberSubject", w);
        p.rememberGoal = requiredBoolean(o, "rememberGoal", w);
        p.rememberDuration = requiredBoolean(o, "rememberDuration", w);
        p.onboardingCompletedVersion = requiredInteger(o, "onboardingCompletedVersion", w);
        return p;
    }

    // Called after the whole file has been read, when the streamed segments are complete. The
    // first fault met ends the walk, so the order of the steps below decides which one is
    // reported.
    QuellmarchBackupDocument document(const Value& o)
    {
        const Where w {"the document"};
        requireObject(o, w);
        QuellmarchBackupDocument d;
        d.formatVersion = requiredInteger(o, "formatVersion", w);
        d.appVersion = requiredText(o, "appVersion", w);
        d.createdAt = requiredDate(o, "createdAt", w);
        const Value& sessions = requiredArray(o, "sessions", w);
        d.sessions.reserve(sessions.size());
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            // Lives for one round of the loop, which is long enough for the records inside the
            // session that point to it as their parent.
            const Where sw {"session", i + 1};
            // The stream's vector reaches only as far as the last session whose segments were
            // started, so it can be shorter than the list of sessions.
            d.sessions.push_back(
                session(sessions[i], sw, i < streamed.size() && streamed[i] ? &*streamed[i] : nullptr));
        }
        const Value& apps = requiredArray(o, "applicationRules", w);
        d.applicationRules.reserve(apps.size());
        for (std::size_t i = 0; i < apps.size(); ++i) {
            const Where rw {"application rule", i + 1};
            requireObject(apps[i], rw);
            // The values inside braces are evaluated from left to right, so here too the first
            // faulty key in this order is the one named.
            d.applicationRules.push_back(
                {requiredText(apps[i], "bundleIdentifier", rw), requiredText(apps[i], "applicationName", rw),
                    requiredText(apps[i], "classification", rw), requiredDate(apps[i], "updatedAt", rw)});
        }
        const Value& sites = requiredArray(o, "websiteRules", w);
        d.websiteRules.reserve(sites.size());
        for (std::size_t i = 0; i < sites.size(); ++i) {
            const Where rw {"website rule", i + 1};
            requireObject(sites[i], rw);
            d.websiteRules.push_back({requiredText(sites[i], "hostname", rw),
                requiredText(sites[i], "classification", rw), requiredDate(sites[i], "updatedAt", rw)});
        }
        d.preferences = preferences(required(o, "preferences", w), {"the preferences"});
        return d;
    }

private:
    Texts m_texts;
};

// The deepest nesting of arrays and objects in the text, outside strings;
// stops counting once past `limit`.
int nestingDepth(const QByteArray& bytes, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        // Brackets inside a string are text and do not count. A backslash shields exactly one
        // following character, so an escaped quote does not end the string, while a quote after
        // two backslashes does.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                // The result is then limit + 1, which is enough for the caller's comparison and
                // spares the rest of the file.
                if (deepest > limit)
                    return deepest;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

namespace QuellmarchBackupService {

// Reads the bytes into a tree while the hooks decode segments on the way, then builds the document
// from both. The caller gets either a complete document or one sentence of the decoding kind,
// never a partly filled document.
Result<QuellmarchBackupDocument, BackupFailure> decode(
    const QByteArray& bytes, const DataProgressReporting& progress)
{
    DataProgressSteps steps(progress, DataOperationPhase::decodingBackup, std::int64_t(bytes.size()));
    Decoder decoder(bytes);
    // A session of a backup this app wrote holds about this many segments;
    // only a first guess for each session's list.
    std::size_t expectedSegments = 0;
    backupJson::Hooks hooks;
    hooks.sessionsStarted = [&] { decoder.sessionsStarted(); };
    hooks.segmentsStarted = [&](std::size_t session) { decoder.segmentsStarted(session, expectedSegments); };
    hooks.segmentRead = [&](std::size_t session, std::size_t index, const Value& segment) {
        decoder.segmentRead(session, index, segment);
        // Holds the largest segment count met so far, and the next session's list reserves that
        // much: after a session of 12 segments, whose last index is 11, it is 12. A wrong guess
        // costs only memory or a reallocation.
        expectedSegments = std::max(expectedSegments, index + 1);
    };
    // The hook stays unset when nobody listens to the progress.
    if (progress)
        hooks.advanced = [&](std::size_t read) { steps.advance(std::int64_t(read)); };
    backupJson::Document tree;
    // The reader stops at the first level past the limit, and the text of a
    // file it refuses is looked at again: a file whose brackets nest too
    // deep gets that sentence wherever else it is malformed.
    bool parsed = false;
    try {
        parsed = tree.read(bytes.constData(), bytes.constData() + bytes.size(), maximumNestingDepth, hooks);
    } catch (const std::exception&) {
        // Memory for the tree ran out: the text is refused like a broken one.
        parsed = false;
    }
    if (!parsed) {
        // Counted only after a failed read, so a file that is accepted is not gone through a
        // second time.
        if (nestingDepth(bytes, maximumNestingDepth) > maximumNestingDepth)
            return BackupFailure(BackupFailure::Kind::decoding,
                readFailed + QStringLiteral("its values are nested more than ")
                    + QString::number(maximumNestingDepth) + QStringLiteral(" levels deep."));
        return BackupFailure(BackupFailure::Kind::decoding,
            readFailed + QStringLiteral("it is not valid JSON text in UTF-8."));
    }
    try {
        auto document = decoder.document(tree.root());
        // Reached only when the document is complete; a refusal leaves the phase unfinished.
        steps.finish();
        return document;
    } catch (const DecodeError& e) {
        // Gives, for example: The backup could not be read: "subject" is missing in session 12.
        return BackupFailure(BackupFailure::Kind::decoding, readFailed + e.problem + u'.');
    } catch (const std::exception&) {
        // Catches what is not a refusal of the decoder, such as failing to get memory for a list.
        // The exception's own text is left out of the sentence.
        return BackupFailure(BackupFailure::Kind::decoding,
            readFailed + QStringLiteral("it does not have the form of a backup."));
    }
}

} // namespace QuellmarchBackupService
