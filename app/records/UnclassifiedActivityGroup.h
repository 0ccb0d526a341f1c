#pragma once

#include "common/RawText.h"

#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Unclassified time of finished sessions filed under one application,
// website or local PDF, so that the user can classify all of it in one step.
// A value: later changes to the stored sessions do not change a group that
// was handed out.
struct UnclassifiedActivityGroup
{
    enum class Kind { application, website, localPDF };

    // The grouping key: "application|<bundle id>|<name>",
    // "website|<browser key>|<host>" or "localPDF|<browser key>|<PDF id>".
    QString id;
    Kind kind = Kind::application;
    QString title;
    QString subtitle;
    // Of the first segment filed under the group.
    QString bundleIdentifier;
    // Website groups only.
    std::optional<QString> hostname;
    // Website and local-PDF groups only.
    std::optional<QString> browserBundleIdentifier;
    // Local-PDF groups only.
    std::optional<QUuid> pdfIdentifier;
    std::int64_t segmentCount = 0;
    double totalDuration = 0.0;
    // Always the size of sessionIDs.
    std::int64_t sessionCount = 0;
    QSet<QUuid> sessionIDs;

    friend bool operator==(const UnclassifiedActivityGroup&, const UnclassifiedActivityGroup&) = default;
};

template<> struct RawValueTraits<UnclassifiedActivityGroup::Kind>
{
    using E = UnclassifiedActivityGroup::Kind;
    static constexpr std::array cases {E::application, E::website, E::localPDF};
    static constexpr std::array<std::string_view, 3> rawValues {"application", "website", "localPDF"};
};

// Combines all twelve fields in field order; the session set as a set, so
// equal groups hash alike.
size_t qHash(const UnclassifiedActivityGroup& group, size_t seed = 0) noexcept;
