// Reading a backup document from the file's bytes. Only keys and JSON types
// are checked here; values are judged by the validation. Every failure is one
// sentence naming the record and the key, never the JSON library's text.

#include "app/data/BackupDates.h"
#include "app/data/QuellmarchBackupService.h"

#include <QUuid>
#include <cmath>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

// Objects as lists of their members: a backup holds hundreds of thousands
// of small objects, and a list is one allocation each where a tree map is
// one per member (reading the file took most of a backup's time). Looking
// a key up finds the same member either way; the last of repeated keys wins
// in both.
using json = nlohmann::ordered_json;

namespace {

const QString readFailed = QStringLiteral("The backup could not be read: ");

struct DecodeError
{
    QString problem;
};

// Where in the document a record is, for the sentences.
struct Where
{
    QString text;
};

[[noreturn]] void refuse(const QString& problem)
{
    throw DecodeError {problem};
}

QString quoted(const char* key)
{
    return u'"' + QLatin1StringView(key) + u'"';
}

const json& required(const json& object, const char* key, const Where& where)
{
    const auto it = object.find(key);
    if (it == object.end())
        refuse(quoted(key) + QStringLiteral(" is missing in ") + where.text);
    if (it->is_null())
        refuse(quoted(key) + QStringLiteral(" in ") + where.text + QStringLiteral(" is null"));
    return *it;
}

// Null for a key that is missing or null.
const json* optional(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(const char* key, const Where& where, const char* expected)
{
    refuse(quoted(key) + QStringLiteral(" in ") + where.text + QStringLiteral(" must be ")
        + QLatin1StringView(expected));
}

QString textValue(const json& v, const char* key, const Where& where)
{
    if (!v.is_string())
        wrongType(key, where, "a text");
    const auto& s = v.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

double numberValue(const json& v, const char* key, const Where& where)
{
    if (!v.is_number())
        wrongType(key, where, "a number");
    return v.get<double>();
}

std::int64_t integerValue(const json& v, const char* key, const Where& where)
{
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::int64_t(u);
    }
    if (v.is_number_float()) {
        // 2.0 names the whole number 2, as JSON does not tell them apart.
        const double d = v.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15)
            return std::int64_t(d);
    }
    wrongType(key, where, "a whole number");
}

bool booleanValue(const json& v, const char* key, const Where& where)
{
    if (!v.is_boolean())
        wrongType(key, where, "true or false");
    return v.get<bool>();
}

Date dateValue(const json& v, const char* key, const Where& where)
{
    if (v.is_string()) {
        if (const auto d = backupDates::parse(v.get_ref<const std::string&>()))
            return *d;
    }
    wrongType(key, where, "a date such as 2025-03-14T09:26:53Z");
}

QUuid identifierValue(const json& v, const char* key, const Where& where)
{
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        bool form = s.size() == 36;
        for (std::size_t i = 0; form && i < s.size(); ++i) {
            const char c = s[i];
            if (i == 8 || i == 13 || i == 18 || i == 23)
                form = c == '-';
            else
                form = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }
        if (form)
            return QUuid::fromString(QLatin1StringView(s.data(), qsizetype(s.size())));
    }
    wrongType(key, where, "an identifier such as 0E6F2B5C-3D4A-4B8E-9F10-1A2B3C4D5E6F");
}

QString requiredText(const json& o, const char* key, const Where& w)
{
    return textValue(required(o, key, w), key, w);
}
double requiredNumber(const json& o, const char* key, const Where& w)
{
    return numberValue(required(o, key, w), key, w);
}
std::int64_t requiredInteger(const json& o, const char* key, const Where& w)
{
    return integerValue(required(o, key, w), key, w);
}
bool requiredBoolean(const json& o, const char* key, const Where& w)
{
    return booleanValue(required(o, key, w), key, w);
}
Date requiredDate(const json& o, const char* key, const Where& w)
{
    return dateValue(required(o, key, w), key, w);
}
std::optional<QString> optionalText(const json& o, const char* key, const Where& w)
{
    const json* v = optional(o, key);
    return v ? std::optional<QString>(textValue(*v, key, w)) : std::nullopt;
}
std::optional<std::int64_t> optionalInteger(const json& o, const char* key, const Where& w)
{
    const json* v = optional(o, key);
    return v ? std::optional<std::int64_t>(integerValue(*v, key, w)) : std::nullopt;
}
std::optional<Date> optionalDate(const json& o, const char* key, const Where& w)
{
    const json* v = optional(o, key);
    return v ? std::optional<Date>(dateValue(*v, key, w)) : std::nullopt;
}
std::optional<QUuid> optionalIdentifier(const json& o, const char* key, const Where& w)
{
    const json* v = optional(o, key);
    return v ? std::optional<QUuid>(identifierValue(*v, key, w)) : std::nullopt;
}

const json& requiredArray(const json& o, const char* key, const Where& w)
{
    const json& v = required(o, key, w);
    if (!v.is_array())
        wrongType(key, w, "a list");
    return v;
}

void requireObject(const json& v, const Where& w)
{
    if (!v.is_object())
        refuse(w.text + QStringLiteral(" must be an object"));
}

Where child(const char* kind, std::size_t index, const Where& parent)
{
    return {
        QLatin1StringView(kind) + u' ' + QString::number(index + 1) + QStringLiteral(" of ") + parent.text};
}

BackupConfirmedInterval decodeInterval(const json& o, const Where& w)
{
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

BackupSegment decodeSegment(const json& o, const Where& w)
{
    requireObject(o, w);
    BackupSegment s;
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
    return s;
}

BackupPDFIdentity decodeIdentity(const json& o, const Where& w)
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

// The segments of one session, decoded while the file was read (see
// SegmentStreamingReader): their list in the document is left empty.
struct StreamedSegments
{
    std::vector<BackupSegment> segments;
    // The first segment that failed to decode, thrown when the session's
    // segments are decoded, so that failures keep the document's order.
    std::exception_ptr failure;
};

BackupSession decodeSession(const json& o, const Where& w, StreamedSegments* streamed)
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
    if (const json* intervals = optional(o, "confirmedNoInputIntervals")) {
        if (!intervals->is_array())
            wrongType("confirmedNoInputIntervals", w, "a list");
        std::vector<BackupConfirmedInterval> list;
        list.reserve(intervals->size());
        for (std::size_t i = 0; i < intervals->size(); ++i)
            list.push_back(decodeInterval((*intervals)[i], child("confirmed interval", i, w)));
        s.confirmedNoInputIntervals = std::move(list);
    }
    const json& segments = requiredArray(o, "segments", w);
    if (streamed) {
        if (streamed->failure)
            std::rethrow_exception(streamed->failure);
        s.segments = std::move(streamed->segments);
    } else {
        s.segments.reserve(segments.size());
        for (std::size_t i = 0; i < segments.size(); ++i)
            s.segments.push_back(decodeSegment(segments[i], child("segment", i, w)));
    }
    const json& identities = requiredArray(o, "localPDFIdentities", w);
    s.localPDFIdentities.reserve(identities.size());
    for (std::size_t i = 0; i < identities.size(); ++i)
        s.localPDFIdentities.push_back(decodeIdentity(identities[i], child("PDF identity", i, w)));
    return s;
}

BackupPreferences decodePreferences(const json& o, const Where& w)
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

// Streamed segments by session index; a session without an entry has its
// segments in the document.
using StreamedSessions = std::vector<std::optional<StreamedSegments>>;

QuellmarchBackupDocument decodeDocument(const json& o, StreamedSessions& streamed)
{
    const Where w {QStringLiteral("the document")};
    requireObject(o, w);
    QuellmarchBackupDocument d;
    d.formatVersion = requiredInteger(o, "formatVersion", w);
    d.appVersion = requiredText(o, "appVersion", w);
    d.createdAt = requiredDate(o, "createdAt", w);
    const json& sessions = requiredArray(o, "sessions", w);
    d.sessions.reserve(sessions.size());
    for (std::size_t i = 0; i < sessions.size(); ++i)
        d.sessions.push_back(decodeSession(sessions[i], {QStringLiteral("session ") + QString::number(i + 1)},
            i < streamed.size() && streamed[i] ? &*streamed[i] : nullptr));
    const json& apps = requiredArray(o, "applicationRules", w);
    d.applicationRules.reserve(apps.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const Where rw {QStringLiteral("application rule ") + QString::number(i + 1)};
        requireObject(apps[i], rw);
        d.applicationRules.push_back(
            {requiredText(apps[i], "bundleIdentifier", rw), requiredText(apps[i], "applicationName", rw),
                requiredText(apps[i], "classification", rw), requiredDate(apps[i], "updatedAt", rw)});
    }
    const json& sites = requiredArray(o, "websiteRules", w);
    d.websiteRules.reserve(sites.size());
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const Where rw {QStringLiteral("website rule ") + QString::number(i + 1)};
        requireObject(sites[i], rw);
        d.websiteRules.push_back({requiredText(sites[i], "hostname", rw),
            requiredText(sites[i], "classification", rw), requiredDate(sites[i], "updatedAt", rw)});
    }
    d.preferences = decodePreferences(required(o, "preferences", w), {QStringLiteral("the preferences")});
    return d;
}

// Builds the document's tree as the library's own reader does, except that
// each element of a session's "segments" list is decoded as soon as it has
// been read and then dropped: the segments are nearly all of a backup, and
// a tree of them took most of a restore's memory and time. The rest of the
// tree is decoded afterwards as before; a segment's failure is kept and
// thrown where decoding the whole tree would have met it.
class SegmentStreamingReader
{
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    SegmentStreamingReader(json& root, StreamedSessions& streamed)
        : m_root(root)
        , m_streamed(streamed)
    { }

    bool null() { return value(json(nullptr)); }
    bool boolean(bool v) { return value(json(v)); }
    bool number_integer(number_integer_t v) { return value(json(v)); }
    bool number_unsigned(number_unsigned_t v) { return value(json(v)); }
    bool number_float(number_float_t v, const string_t&) { return value(json(v)); }
    bool string(string_t& v) { return value(json(std::move(v))); }
    bool binary(binary_t& v) { return value(json::binary(std::move(v))); }

    bool start_object(std::size_t)
    {
        open(json::value_t::object);
        return true;
    }
    bool key(string_t& k)
    {
        m_keys.back() = k;
        m_member = &(*m_stack.back())[k];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t)
    {
        // The list is one of the document's sessions (reset when the key
        // repeats, as the last one counts) or one session's segments.
        const bool sessions = m_stack.size() == 1 && m_stack[0]->is_object() && m_keys[0] == "sessions";
        const bool segments = m_stack.size() == 3 && m_sessionsList && m_stack[1] == m_sessionsList
            && m_stack[2]->is_object() && m_keys[2] == "segments";
        open(json::value_t::array);
        if (sessions) {
            m_sessionsList = m_stack.back();
            m_streamed.clear();
        } else if (segments) {
            m_segmentsList = m_stack.back();
            m_session = m_sessionsList->size() - 1;
            if (m_streamed.size() <= m_session)
                m_streamed.resize(m_session + 1);
            m_streamed[m_session].emplace();
            m_segmentIndex = 0;
            m_where = {QStringLiteral("session ") + QString::number(m_session + 1)};
        }
        return true;
    }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Places a new value where the tree is being built; its address.
    json* place(json&& v)
    {
        if (m_stack.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        if (m_stack.back()->is_array()) {
            m_stack.back()->push_back(std::move(v));
            return &m_stack.back()->back();
        }
        *m_member = std::move(v);
        return m_member;
    }

    bool value(json&& v)
    {
        place(std::move(v));
        takeSegment();
        return true;
    }

    void open(json::value_t type)
    {
        m_stack.push_back(place(json(type)));
        m_keys.emplace_back();
    }

    bool close()
    {
        json* closed = m_stack.back();
        m_stack.pop_back();
        m_keys.pop_back();
        if (closed == m_segmentsList)
            m_segmentsList = nullptr;
        else if (closed == m_sessionsList)
            m_sessionsList = nullptr;
        else
            takeSegment();
        return true;
    }

    // A value just completed in a segments list: decoded and dropped.
    void takeSegment()
    {
        if (m_stack.empty() || m_stack.back() != m_segmentsList)
            return;
        auto& streamed = *m_streamed[m_session];
        if (!streamed.failure) {
            try {
                streamed.segments.push_back(
                    decodeSegment(m_segmentsList->back(), child("segment", m_segmentIndex, m_where)));
            } catch (...) {
                streamed.failure = std::current_exception();
                streamed.segments.clear();
            }
        }
        ++m_segmentIndex;
        m_segmentsList->erase(m_segmentsList->size() - 1);
    }

    json& m_root;
    StreamedSessions& m_streamed;
    std::vector<json*> m_stack;
    // The latest key of each open object (empty for lists).
    std::vector<std::string> m_keys;
    json* m_member = nullptr;
    json* m_sessionsList = nullptr;
    json* m_segmentsList = nullptr;
    std::size_t m_session = 0;
    std::size_t m_segmentIndex = 0;
    Where m_where;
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

Result<QuellmarchBackupDocument, BackupFailure> decode(const QByteArray& bytes)
{
    // The parser keeps its own stack, but a file of a million brackets is
    // refused at once instead of being built as a tree first.
    if (nestingDepth(bytes, maximumNestingDepth) > maximumNestingDepth)
        return BackupFailure(BackupFailure::Kind::decoding,
            readFailed + QStringLiteral("its values are nested more than ")
                + QString::number(maximumNestingDepth) + QStringLiteral(" levels deep."));
    json root;
    StreamedSessions streamed;
    SegmentStreamingReader reader(root, streamed);
    bool parsed = false;
    try {
        parsed = json::sax_parse(bytes.constBegin(), bytes.constEnd(), &reader);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed)
        return BackupFailure(BackupFailure::Kind::decoding,
            readFailed + QStringLiteral("it is not valid JSON text in UTF-8."));
    try {
        return decodeDocument(root, streamed);
    } catch (const DecodeError& e) {
        return BackupFailure(BackupFailure::Kind::decoding, readFailed + e.problem + u'.');
    } catch (const std::exception&) {
        // The library's own exceptions (an unexpected type deep inside) are
        // not shown: their text means nothing to the user.
        return BackupFailure(BackupFailure::Kind::decoding,
            readFailed + QStringLiteral("it does not have the form of a backup."));
    }
}

} // namespace QuellmarchBackupService
