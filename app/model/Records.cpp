// Out-of-line parts of the stored record classes: key changes, links to the
// owning session and the derived values.

#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/BuiltInClassifications.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"

#include <QDateTime>
#include <cmath>

namespace {

// Reads the clock in UTC, so no local time zone or daylight-saving shift enters the stored time.
Date currentDate()
{
    return Date::fromQDateTime(QDateTime::currentDateTimeUtc());
}

// Changing a unique field keeps the context's lookup by that field current.
template<typename Record, typename V, typename Assign>
void setKey(Record& record, const V& current, const V& value, Assign&& assign)
{
    // An equal value returns before the context hears of it, so writing the same key again neither
    // touches the lookup nor runs assign().
    if (current == value)
        return;
    // The old key has to be captured before assign() runs: callers pass their own field as
    // current, so after the assignment that reference already shows the new value.
    QString oldKey;
    ModelContextPrivate::keyWillChange(record, &oldKey);
    assign();
    // Runs last because the record must already hold the new key, while oldKey still names the
    // entry it had before.
    ModelContextPrivate::keyDidChange(record, oldKey);
}

} // namespace

// StudySession

StudySession::~StudySession() = default;

void StudySession::setId(const QUuid& v)
{
    // Inside the lambda, assign is the record's member function, not the parameter of the same
    // name in setKey().
    setKey(*this, m_f.id, v, [&] { assign(&Fields::id, v, "id"); });
}

const std::vector<std::shared_ptr<ActivitySegment>>& StudySession::segments() const
{
    // The list comes back by reference and follows a child's setSession(), so copy it before a
    // loop that moves children to another session.
    return ModelContextPrivate::children<ActivitySegment>(*this);
}

const std::vector<std::shared_ptr<ConfirmedNoInputInterval>>& StudySession::confirmedNoInputIntervals() const
{
    return ModelContextPrivate::children<ConfirmedNoInputInterval>(*this);
}

const std::vector<std::shared_ptr<LocalPDFIdentity>>& StudySession::localPDFIdentities() const
{
    return ModelContextPrivate::children<LocalPDFIdentity>(*this);
}

std::optional<double> StudySession::effectivePlannedDuration() const
{
    // A missing or unknown mode reads as timer. With a planned duration of 1500, "open_ended"
    // gives no value, while an absent mode gives 1500.
    if (timingMode() == SessionTimingMode::openEnded)
        return std::nullopt;
    return m_f.plannedDuration;
}

std::vector<ConfirmedStudyInterval> StudySession::confirmedStudyIntervals() const
{
    std::vector<ConfirmedStudyInterval> out;
    for (const auto& row : confirmedNoInputIntervals()) {
        // A row with a superseded time no longer counts, yet it stays in the session's list.
        if (row->supersededAt())
            continue;
        const Date start = row->startDate();
        const Date end = row->endDate();
        // Tested before the subtraction, so the length is worked out from two finite dates only.
        if (!start.isFinite() || !end.isFinite())
            continue;
        const double length = end.secondsSince(start);
        // Drops empty and reversed rows: start 100 and end 100 give 0, start 100 and end 40 give
        // -60. The finite test also catches a difference too large for a double.
        if (!std::isfinite(length) || length <= 0)
            continue;
        out.push_back({row->id(), start, end, row->state(), row->source()});
    }
    // The rows arrive in no defined order and may overlap, so the result depends on this last
    // step.
    return ConfirmedStudyInterval::normalized(out);
}

// ActivitySegment

ActivitySegment::~ActivitySegment() = default;

void ActivitySegment::setId(const QUuid& v)
{
    setKey(*this, m_f.id, v, [&] { assign(&Fields::id, v, "id"); });
}

std::shared_ptr<StudySession> ActivitySegment::session() const
{
    // The getter is const, but resolving the row key on first use has to be remembered in the
    // link, hence the cast. The link itself holds the session weakly; the returned pointer keeps
    // it alive for the caller.
    return ModelContextPrivate::sessionOf(*this, const_cast<SessionLink&>(m_f.session));
}

void ActivitySegment::setSession(const std::shared_ptr<StudySession>& owner)
{
    // Goes through the context rather than assign(), because the owner's list of segments has to
    // follow the change of link.
    ModelContextPrivate::setSessionOf(*this, m_f.session, owner);
}

// ConfirmedNoInputInterval

ConfirmedNoInputInterval::~ConfirmedNoInputInterval() = default;

void ConfirmedNoInputInterval::setId(const QUuid& v)
{
    setKey(*this, m_f.id, v, [&] { assign(&Fields::id, v, "id"); });
}

std::shared_ptr<StudySession> ConfirmedNoInputInterval::session() const
{
    return ModelContextPrivate::sessionOf(*this, const_cast<SessionLink&>(m_f.session));
}

void ConfirmedNoInputInterval::setSession(const std::shared_ptr<StudySession>& owner)
{
    ModelContextPrivate::setSessionOf(*this, m_f.session, owner);
}

double ConfirmedNoInputInterval::duration() const
{
    // Uses the same test as confirmedStudyIntervals(), so a row left out there for its dates
    // counts as 0 here. Start 100 and end 160 give 60; end 40 gives -60 and so 0.
    const double length = m_f.endDate.secondsSince(m_f.startDate);
    return std::isfinite(length) && length > 0 ? length : 0.0;
}

// LocalPDFIdentity

LocalPDFIdentity::~LocalPDFIdentity() = default;

std::shared_ptr<StudySession> LocalPDFIdentity::session() const
{
    return ModelContextPrivate::sessionOf(*this, const_cast<SessionLink&>(m_f.session));
}

void LocalPDFIdentity::setSession(const std::shared_ptr<StudySession>& owner)
{
    ModelContextPrivate::setSessionOf(*this, m_f.session, owner);
}

// LocalPDFPreferences

LocalPDFPreferences::LocalPDFPreferences(
    const QString& id, bool filenameLabelsEnabled, ActivityClassification defaultClassification)
{
    // Writes the fields directly: the record is only being built, so there is no earlier key to
    // replace in a lookup.
    m_f.id = id;
    m_f.filenameLabelsEnabled = filenameLabelsEnabled;
    m_f.defaultClassificationRawValue = toRawValue(defaultClassification);
}

void LocalPDFPreferences::setId(const QString& v)
{
    setKey(*this, m_f.id, v, [&] { assign(&Fields::id, v, "id"); });
}

// AppClassification

AppClassification::AppClassification(const QString& bundleIdentifier, const QString& applicationName,
    ActivityClassification classification, Date updatedAt)
{
    m_f.bundleIdentifier = bundleIdentifier;
    m_f.applicationName = applicationName;
    m_f.classificationRawValue = toRawValue(classification);
    // The time is the caller's, not the clock's, so a record can be rebuilt with the time it had
    // before.
    m_f.updatedAt = updatedAt;
}

void AppClassification::setBundleIdentifier(const QString& v)
{
    setKey(*this, m_f.bundleIdentifier, v, [&] { assign(&Fields::bundleIdentifier, v, "bundleIdentifier"); });
}

void AppClassification::setClassification(ActivityClassification v)
{
    setClassification(v, currentDate());
}

void AppClassification::setClassification(ActivityClassification v, Date now)
{
    // Both values go through their setters, not straight into m_f as in the constructor. The time
    // is set even when the classification stays the same.
    setClassificationRawValue(toRawValue(v));
    setUpdatedAt(now);
}

std::span<const BuiltInApplication> AppClassification::builtInApplications()
{
    // A span owns nothing; it only views the table behind it.
    return builtInClassifications::applications();
}

const QHash<QString, ActivityClassification>& AppClassification::defaultApplicationClassifications()
{
    return builtInClassifications::applicationLookup();
}

// WebsiteClassification

WebsiteClassification::WebsiteClassification(
    const QString& hostname, ActivityClassification classification, Date updatedAt)
{
    m_f.hostname = hostname;
    m_f.classificationRawValue = toRawValue(classification);
    m_f.updatedAt = updatedAt;
}

void WebsiteClassification::setHostname(const QString& v)
{
    setKey(*this, m_f.hostname, v, [&] { assign(&Fields::hostname, v, "hostname"); });
}

void WebsiteClassification::update(ActivityClassification classification)
{
    // Picks the two-argument overload, which does the writing; pass a time there to avoid reading
    // the clock.
    update(classification, currentDate());
}

void WebsiteClassification::update(ActivityClassification classification, Date now)
{
    setClassificationRawValue(toRawValue(classification));
    setUpdatedAt(now);
}

std::span<const BuiltInWebsite> WebsiteClassification::builtInWebsites()
{
    return builtInClassifications::websites();
}

std::optional<ActivityClassification> WebsiteClassification::defaultClassification(const QString& hostname)
{
    return builtInClassifications::websiteClassification(hostname);
}
