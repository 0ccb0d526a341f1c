#pragma once

#include "app/services/updates/UpdateFeedTransport.h"

#include <QSslConfiguration>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

// Fetches the feed with QtNetwork over HTTPS: the server's certificate is
// verified against `tls`'s authorities (the system's by default) and errors
// are never ignored; redirects are followed only to HTTPS addresses, at most
// five; a transfer that stalls for `timeout` is given up.
class NetworkUpdateFeedTransport final : public UpdateFeedTransport
{
public:
    explicit NetworkUpdateFeedTransport(QSslConfiguration tls = QSslConfiguration::defaultConfiguration(),
        std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~NetworkUpdateFeedTransport() override;

    std::optional<QString> unavailableReason() const override;
    // `done` does not run when the transport is destroyed first.
    void fetch(const QUrl& url, qint64 maximumBytes, std::function<void(FeedFetchResult)> done) override;

private:
    void failSoon(std::function<void(FeedFetchResult)> done, QString error);

    QSslConfiguration m_tls;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
