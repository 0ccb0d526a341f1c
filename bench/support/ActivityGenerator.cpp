/*
 * Turns a shape into one synthetic session: a list of activity segments, labels over its stretches
 * without input, and the total span. One random generator, seeded from the shape, supplies the
 * stretch lengths and then the shuffles, while classes, applications, hosts and inactivity follow
 * from the loop index. Identifiers use no random draws: they hash the seed with a kind and a
 * running number.
 */
#include "bench/support/ActivityGenerator.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <random>

namespace qmbench {

namespace {

// splitmix64: a few multiplications that spread every input bit over the result.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Kinds of identifiers, so that a segment and a label never share one.
inline constexpr std::uint64_t segmentKind = 1;
inline constexpr std::uint64_t labelKind = 2;

struct Application
{
    const char* name;
    const char* bundleIdentifier;
};

// Who is in front, by class: two each for the classes a student meets most.
Application applicationFor(ActivityClassification classification, int index, bool asleep)
{
    // Sleep wins over the class: stretch 29 is unclassified by its index and would otherwise show
    // as Terminal.
    if (asleep)
        return {"System", "com.example.System"};
    switch (classification) {
    case ActivityClassification::focused:
        // The index counts rounds of five stretches, so the focused stretches of one round share
        // an application: round 0 gives Editor, round 1 Reader.
        return index % 2 ? Application {"Reader", "com.example.Reader"}
                         : Application {"Editor", "com.example.Editor"};
    case ActivityClassification::distracting:
        return index % 2 ? Application {"Chat", "com.example.Chat"}
                         : Application {"Mail", "com.example.Mail"};
    case ActivityClassification::neutral:
        return {"Files", "com.example.Files"};
    case ActivityClassification::unclassified:
    case ActivityClassification::ignored:
        break;
    }
    return {"Terminal", "com.example.Terminal"};
}

const std::array<QString, 3>& distractingHosts()
{
    static const std::array<QString, 3> hosts {
        QStringLiteral("news.example"), QStringLiteral("video.example"), QStringLiteral("social.example")};
    return hosts;
}

} // namespace

QUuid deterministicUuid(std::uint64_t seed, std::uint64_t a, std::uint64_t b)
{
    // The nesting makes a and b not interchangeable, as they would be in a plain sum or XOR.
    const std::uint64_t high = mix(seed ^ mix(a ^ mix(b)));
    const std::uint64_t low = mix(high ^ 0xD1B54A32D192ED03ull);
    QByteArray bytes(16, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i) {
        // Most significant byte first (i = 0 shifts by 56, i = 7 by 0), so the result does not
        // depend on the machine's byte order.
        bytes[i] = static_cast<char>(high >> (56 - 8 * i));
        bytes[8 + i] = static_cast<char>(low >> (56 - 8 * i));
    }
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(bytes);
}

GeneratedActivity generateActivity(const ActivityShape& shape)
{
    GeneratedActivity g;
    // A negative count would become a huge size in the cast; clamped, it reserves nothing, and the
    // loop below does not run either.
    g.segments.reserve(static_cast<std::size_t>(std::max(shape.segments, 0)));
    // The random sequence (one draw per stretch, then the shuffles) is part of
    // the data: changing it changes every figure measured on it.
    std::mt19937 random(static_cast<std::mt19937::result_type>(shape.seed));
    std::exponential_distribution<double> lengthOf(1.0 / shape.averageLength);
    const ActivityClassification classes[] = {ActivityClassification::focused,
        ActivityClassification::focused, ActivityClassification::distracting, ActivityClassification::neutral,
        ActivityClassification::unclassified};
    std::vector<std::pair<double, double>> withoutInput;
    std::uint64_t nextId = 0;
    double t = 0.0;
    for (int i = 0; i < shape.segments; ++i) {
        const double length = 0.5 + lengthOf(random);
        GeneratedSegment s;
        s.start = t;
        s.end = t + length;
        s.duration = length;
        s.classification = classes[i % 5];
        // Index 9 of ten is also index 4 of five, so a stretch without input is always
        // unclassified.
        s.isInactive = i % 10 == 9;
        const bool asleep = s.isInactive && i % 30 == 29;
        s.source = asleep ? ActivitySourceType::system : ActivitySourceType::application;
        const Application app = applicationFor(s.classification, i / 5, asleep);
        s.applicationName = QString::fromLatin1(app.name);
        s.bundleIdentifier = QString::fromLatin1(app.bundleIdentifier);
        // A website inside the stretch, while room is left for both.
        if (i % 5 == 4 && !s.isInactive && length > 2.0 && i + 1 < shape.segments) {
            // Only indexes 4, 14, 24 and so on get here. The website covers the middle half of its
            // stretch: 105 to 115 s within 100 to 120 s. It comes before that stretch in the list,
            // although it starts later.
            GeneratedSegment w;
            w.id = deterministicUuid(shape.seed, segmentKind, nextId++);
            w.start = t + length * 0.25;
            w.end = t + length * 0.75;
            w.duration = length * 0.5;
            w.classification = ActivityClassification::distracting;
            w.source = ActivitySourceType::website;
            w.applicationName = QStringLiteral("Google Chrome");
            w.bundleIdentifier = QStringLiteral("com.google.Chrome");
            w.hostname = distractingHosts()[static_cast<std::size_t>(i / 10) % distractingHosts().size()];
            g.segments.push_back(std::move(w));
            // The website counts towards shape.segments, so it uses up an index: after stretch 4
            // the loop goes on at 6. This keeps the list at exactly shape.segments entries.
            ++i;
        }
        s.id = deterministicUuid(shape.seed, segmentKind, nextId++);
        if (s.isInactive)
            withoutInput.emplace_back(s.start, s.end);
        g.segments.push_back(std::move(s));
        t += length;
    }
    g.span = t;
    // Spreads the labels evenly: 2 labels over 10 stretches take numbers 0 and 5, and with more
    // labels than stretches some share one. Fewer than ten segments leave no stretch without
    // input, hence no labels.
    for (int k = 0; k < shape.labels && !withoutInput.empty(); ++k) {
        const auto& [from, to] = withoutInput[(static_cast<std::size_t>(k) * withoutInput.size())
            / static_cast<std::size_t>(shape.labels)];
        // A label starts a tenth into its stretch and ends a second after it: 101 to 111 s for a
        // stretch from 100 to 110 s.
        g.labels.push_back(GeneratedLabel {
            deterministicUuid(shape.seed, labelKind, static_cast<std::uint64_t>(k)), from + (to - from) * 0.1,
            to + 1.0, k % 2 ? ConfirmedStudyState::passiveStudy : ConfirmedStudyState::confirmedBreak});
    }
    std::shuffle(g.labels.begin(), g.labels.end(), random);
    if (shape.shuffled)
        std::shuffle(g.segments.begin(), g.segments.end(), random);
    return g;
}

} // namespace qmbench
