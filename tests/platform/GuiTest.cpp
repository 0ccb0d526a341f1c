#include "app/platform/applications/DesktopApplicationCatalog.h"
#include "app/platform/applications/DesktopEntryIndex.h"
#include "app/platform/events/LinuxSystemEventSource.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {
LinuxSystemEventSourceOptions noBuses()
{
    LinuxSystemEventSourceOptions options;
    options.logindBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.sessionBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.handleTerminationSignals = false;
    return options;
}
} // namespace

TEST(LinuxSystemEventSource, LosingFocusIsReportedOnlyWhenTheAppWasActive)
{
    LinuxSystemEventSource source(nullptr, noBuses());
    QSignalSpy resigned(&source, &SystemEventSource::applicationDidResignActive);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    emit app->applicationStateChanged(Qt::ApplicationActive);
    emit app->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(resigned.count(), 1);
    emit app->applicationStateChanged(Qt::ApplicationHidden); // was not active
    EXPECT_EQ(resigned.count(), 1);
}

TEST(LinuxSystemEventSource, QuittingIsAnnouncedOnce)
{
    LinuxSystemEventSource source(nullptr, noBuses());
    QSignalSpy terminating(&source, &SystemEventSource::willTerminate);
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(terminating.count(), 1);
}

class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(DesktopApplicationCatalog, UrlsGoToTheDesktopsHandler)
{
    UrlSink sink;
    QDesktopServices::setUrlHandler("https", &sink, "open");
    QTemporaryDir empty;
    DesktopEntryIndex index({empty.path()});
    DesktopApplicationCatalog catalog(index);
    EXPECT_TRUE(catalog.openUrl(QUrl("https://example.org/a?b=c")));
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(sink.urls.size(), 1);
    EXPECT_EQ(sink.urls.first(), QUrl("https://example.org/a?b=c"));
}

#include "GuiTest.moc"
