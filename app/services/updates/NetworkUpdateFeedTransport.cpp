/*
 * Downloads a feed body and reports it, or a sentence saying why not, through `done`. fetch turns
 * away bad URLs and systems without TLS by way of failSoon; otherwise it starts a request whose
 * three handlers share one Transfer. The redirect and read handlers only note a failure and abort,
 * and the finished handler alone calls `done` for a started request.
 */
#include "app/services/updates/NetworkUpdateFeedTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>

namespace {

constexpr int maximumRedirects = 5;

// Applied to the first URL and to each redirect target, so both meet the same rule.
bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1StringView("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

} // namespace

NetworkUpdateFeedTransport::NetworkUpdateFeedTransport(
    QSslConfiguration tls, std::chrono::milliseconds timeout)
    : m_tls(std::move(tls))
    , m_timeout(timeout)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // Nothing the feed sends is kept between checks.
    m_network->setCookieJar(nullptr);
}

NetworkUpdateFeedTransport::~NetworkUpdateFeedTransport() = default;

std::optional<QString> NetworkUpdateFeedTransport::unavailableReason() const
{
    if (!QSslSocket::supportsSsl())
        return QStringLiteral("This system offers no TLS support, which the update check needs.");
    return std::nullopt;
}

// Queues the failure on the event loop, so `done` runs after fetch has returned. With m_network as
// the context object, the queued call is dropped when the transport is destroyed first.
void NetworkUpdateFeedTransport::failSoon(std::function<void(FeedFetchResult)> done, QString error)
{
    QMetaObject::invokeMethod(
        m_network.get(),
        [done = std::move(done), error = std::move(error)] {
            done({std::nullopt, error});
        },
        Qt::QueuedConnection);
}

void NetworkUpdateFeedTransport::fetch(
    const QUrl& url, qint64 maximumBytes, std::function<void(FeedFetchResult)> done)
{
    if (!isHttps(url)) {
        failSoon(std::move(done), QStringLiteral("The update feed must be fetched over HTTPS."));
        return;
    }
    if (const auto reason = unavailableReason()) {
        failSoon(std::move(done), *reason);
        return;
    }

    QNetworkRequest request(url);
    request.setSslConfiguration(m_tls);
    // With this policy Qt holds each redirect until redirectAllowed is emitted, which gives the
    // handler below its chance to refuse the target.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    request.setTransferTimeout(int(m_timeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", "application/json");

    struct Transfer
    {
        std::function<void(FeedFetchResult)> done;
        QByteArray body;
        QString failure;
    };
    // Shared by the three handlers, so it lives until the reply and its connections are gone.
    auto transfer = std::make_shared<Transfer>(Transfer {std::move(done), {}, {}});
    QNetworkReply* reply = m_network->get(request);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, transfer](const QUrl& target) {
        if (isHttps(target)) {
            emit reply->redirectAllowed();
            return;
        }
        // Set before abort, because abort makes the reply emit finished, and that handler reads
        // the failure.
        transfer->failure = QStringLiteral("The update feed redirected to an address that is not HTTPS.");
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, maximumBytes] {
        if (!transfer->failure.isEmpty())
            return;
        transfer->body += reply->readAll();
        // Checked after appending, so the body can pass the limit by one chunk before the transfer
        // stops. A body of exactly maximumBytes is accepted.
        if (transfer->body.size() > maximumBytes) {
            transfer->failure = QStringLiteral("The update feed is larger than an update feed can be.");
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, maximumBytes] {
        // Deferred because the reply is still emitting this signal.
        reply->deleteLater();
        // Comes first: after an abort Qt reports only a cancelled operation, which would hide the
        // real reason.
        if (!transfer->failure.isEmpty()) {
            transfer->done({std::nullopt, transfer->failure});
            return;
        }
        // A server's answer other than 200 says more than the error Qt derives from it.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A 404 ends here. Status 0 means no HTTP answer arrived, for example on a refused
        // connection, and is left to Qt's error text below.
        if (status != 0 && status != 200) {
            transfer->done({std::nullopt,
                QStringLiteral("The update feed could not be downloaded (HTTP %1).").arg(status)});
            return;
        }
        // Even a 200 can carry an error, when the connection breaks in the middle of the body.
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            transfer->done({std::nullopt,
                QStringLiteral("The update feed could not be downloaded: ") + reply->errorString()});
            return;
        }
        // Takes bytes not yet read by the readyRead handler, so the limit has to be tested again.
        transfer->body += reply->readAll();
        if (transfer->body.size() > maximumBytes) {
            transfer->done(
                {std::nullopt, QStringLiteral("The update feed is larger than an update feed can be.")});
            return;
        }
        transfer->done({transfer->body, QString()});
    });
}
