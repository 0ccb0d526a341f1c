#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// The body of a fetched feed, or why it could not be fetched.
struct FeedFetchResult
{
    std::optional<QByteArray> body;
    QString error;
};

// How the Vantorelle Updater reaches its feed: HTTPS only.
class UpdateFeedTransport
{
public:
    virtual ~UpdateFeedTransport() = default;

    // Why no feed can be fetched on this system at all, or nothing.
    virtual std::optional<QString> unavailableReason() const = 0;
    // Fetches `url`, at most `maximumBytes` of it. `done` runs exactly once,
    // on the main thread and never inside this call. A URL that is not
    // HTTPS, or a redirect away from HTTPS, fails without plain-text traffic.
    virtual void fetch(const QUrl& url, qint64 maximumBytes, std::function<void(FeedFetchResult)> done) = 0;
};
