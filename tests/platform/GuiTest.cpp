/*
 * Checks the parts of the Linux platform layer that need a running QGuiApplication: focus loss and
 * quitting turned into events, URLs handed to the desktop, and icons looked up for applications
 * and document types. The catalog tests write desktop entries, images or icon themes into
 * temporary folders, build a DesktopEntryIndex on them and ask a DesktopApplicationCatalog built
 * on that index. Solid colours tell which source answered, since one pixel is enough to identify
 * an image. The URL handler, window icon and icon theme belong to the whole process, so a test
 * that changes one puts it back for those that follow.
 */
#include "app/platform/linux/applications/DesktopApplicationCatalog.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "app/platform/linux/events/LinuxSystemEventSource.h"
#include "app/platform/linux/fakes/FakeApplicationIcons.h"
#include "tests/support/TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

using namespace platform;

namespace {
// Options that cut the event source off from the machine. No connection was ever opened under the
// name qm-no-bus, so both QDBusConnection objects are disconnected and no real logind or session
// message can add to a spy's count. Termination signals stay with the test process.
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
    QSignalSpy resigned(&source, &SystemEventProviding::applicationDidResignActive);
    // The state signal belongs to QGuiApplication, so a plain QCoreApplication would make the cast
    // null; the assertion ends the test before it is used.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    // Emitting the signal by hand drives the source without a window or a real focus change.
    // Active then Inactive is one loss of focus, count 1; Hidden after Inactive is none, so the
    // count stays 1.
    emit app->applicationStateChanged(Qt::ApplicationActive);
    emit app->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(resigned.count(), 1);
    emit app->applicationStateChanged(Qt::ApplicationHidden); // was not active
    EXPECT_EQ(resigned.count(), 1);
}

TEST(LinuxSystemEventSource, QuittingIsAnnouncedOnce)
{
    LinuxSystemEventSource source(nullptr, noBuses());
    QSignalSpy terminating(&source, &SystemEventProviding::willTerminate);
    // aboutToQuit is a private signal that other code cannot emit, so it is invoked by name. The
    // direct connection runs its slots before the call returns, and the application itself keeps
    // running. The second round must leave the count at 1.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(terminating.count(), 1);
}

// Receives URLs in place of a browser. QDesktopServices calls its handler by slot name, so the
// class needs Q_OBJECT and open() must stay a slot; with the class defined in a .cpp, the
// generated moc file is included at the end.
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
    qmtest::TemporaryFolder empty;
    DesktopEntryIndex index({empty.path()});
    DesktopApplicationCatalog catalog(index);
    EXPECT_TRUE(catalog.openUrl(QUrl("https://example.org/a?b=c")));
    // Unregistered before the assertions, because a failing ASSERT returns at once and would leave
    // the process-wide handler pointing at a destroyed sink.
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(sink.urls.size(), 1);
    EXPECT_EQ(sink.urls.first(), QUrl("https://example.org/a?b=c"));
}

namespace {

// Writes a 16 by 16 image of one colour, creating missing folders first because QImage::save does
// not. The file format follows the path's suffix, so the same helper makes PNG and XPM files.
// Returns false if saving fails.
bool writeImage(const QString& path, Qt::GlobalColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path);
}

// A private icon theme, made current for the life of the object.
class ScopedIconTheme
{
public:
    // The current search paths and theme name are read in the initialiser list, before the body
    // replaces them. The theme has a single directory, 16x16/mimetypes, and holds just the icons
    // named in the argument; an empty list gives a valid theme with no icons.
    explicit ScopedIconTheme(const QStringList& mimetypeIcons)
        : m_searchPaths(QIcon::themeSearchPaths())
        , m_name(QIcon::themeName())
    {
        const QString theme = m_root.filePath("icons/qm-test");
        qmtest::writeAll(theme + "/index.theme",
            "[Icon Theme]\nName=qm-test\nDirectories=16x16/mimetypes\n\n"
            "[16x16/mimetypes]\nSize=16\nType=Fixed\n");
        for (const QString& name : mimetypeIcons)
            writeImage(theme + "/16x16/mimetypes/" + name + ".png", Qt::red);
        QIcon::setThemeSearchPaths({m_root.filePath("icons")});
        QIcon::setThemeName("qm-test");
    }
    // The body runs before the members are destroyed, so Qt is back on the old theme by the time
    // m_root goes.
    ~ScopedIconTheme()
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setThemeName(m_name);
    }

private:
    qmtest::TemporaryFolder m_root;
    QStringList m_searchPaths;
    QString m_name;
};

} // namespace

// The running program's window icon is green and the installed copy's is blue, so the centre pixel
// shows which one the catalog chose for the shared identifier.
TEST(DesktopApplicationCatalog, TheAppsOwnIconIsTheRunningProgramsNotAnotherCopys)
{
    qmtest::TemporaryFolder data;
    const QString otherIcon = data.filePath("other.png");
    ASSERT_TRUE(writeImage(otherIcon, Qt::blue));
    // Another copy of the app installed under the same identifier.
    qmtest::writeAll(data.filePath("applications/com.quellmarch.Quellmarch.desktop"),
        ("[Desktop Entry]\nType=Application\nName=Vantorelle\nExec=/bin/sh\nIcon=" + otherIcon + "\n")
            .toUtf8());
    DesktopEntryIndex index({data.path()});
    DesktopApplicationCatalog desktopCatalog(index);
    ApplicationIconProviding& catalog = desktopCatalog;

    QPixmap running(16, 16);
    running.fill(Qt::green);
    const QIcon before = QGuiApplication::windowIcon();
    QGuiApplication::setWindowIcon(QIcon(running));
    // The space and the newline around the identifier are deliberate: the lookup has to match in
    // spite of them. Equal cache keys show that the window icon itself came back, not a lookalike.
    const QIcon own = catalog.icon(" com.quellmarch.Quellmarch\n");
    EXPECT_EQ(own.cacheKey(), QGuiApplication::windowIcon().cacheKey());
    EXPECT_EQ(own.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::green));

    // Without an icon of its own the installed entry answers.
    QGuiApplication::setWindowIcon(QIcon());
    EXPECT_EQ(
        catalog.icon("com.quellmarch.Quellmarch").pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    QGuiApplication::setWindowIcon(before);
}

TEST(DesktopApplicationCatalog, AnEntrysIconIsFoundInTheThemesAndPixmapsOfItsDataFolders)
{
    qmtest::TemporaryFolder data;
    const QString absolute = data.filePath("elsewhere/logo.png");
    ASSERT_TRUE(writeImage(absolute, Qt::blue));
    // XTerm's own: an SVG in hicolor's scalable folder.
    ASSERT_TRUE(qmtest::writeAll(data.filePath("icons/hicolor/scalable/apps/mini.xterm.svg"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
        "<rect width=\"16\" height=\"16\" fill=\"#00ff00\"/></svg>"));
    ASSERT_TRUE(writeImage(data.filePath("icons/hicolor/48x48/apps/gimp.png"), Qt::red));
    ASSERT_TRUE(writeImage(data.filePath("pixmaps/xchat.xpm"), Qt::yellow));
    ASSERT_TRUE(writeImage(data.filePath("pixmaps/oldapp.png"), Qt::cyan));
    // Each row becomes a desktop entry with this id and Icon value. The colour is the one expected
    // at the centre; nullopt means the catalog must return a null icon, as for an unknown name or
    // an absolute path where no file was written.
    const struct
    {
        const char* id;
        QString icon;
        std::optional<QColor> colour;
    } cases[] = {
        {"absolute", absolute, QColor(Qt::blue)},
        {"xterm", "mini.xterm", QColor(Qt::green)},
        {"gimp", "gimp", QColor(Qt::red)},
        {"xchat", "xchat", QColor(Qt::yellow)},
        {"oldapp", "oldapp", QColor(Qt::cyan)},
        {"missing", "qm-no-such-icon", std::nullopt},
        {"gone", data.filePath("elsewhere/gone.png"), std::nullopt},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(qmtest::writeAll(data.filePath(QStringLiteral("applications/%1.desktop").arg(c.id)),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/sh\nIcon=%2\n")
                .arg(c.id, c.icon)
                .toUtf8()));
    DesktopEntryIndex index({data.path()});
    DesktopApplicationCatalog desktopCatalog(index);
    ApplicationIconProviding& catalog = desktopCatalog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QIcon icon = catalog.icon(c.id);
        if (!c.colour) {
            EXPECT_TRUE(icon.isNull());
            continue;
        }
        ASSERT_FALSE(icon.isNull());
        // A pixmap can come back smaller than the 64 asked for, as from a 16 pixel source, so the
        // centre is worked out from the actual size.
        const QImage image = icon.pixmap(64).toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), *c.colour);
    }
}

// Three themes in turn for the same PDF type: with only the family icon that one is used, with
// both the exact one wins, and with neither the result is null. Each block ends its theme before
// the next begins, so every one saves and restores the original settings.
TEST(DesktopApplicationCatalog, DocumentIconsComeFromTheIconTheme)
{
    qmtest::TemporaryFolder empty;
    DesktopEntryIndex index({empty.path()});
    DesktopApplicationCatalog desktopCatalog(index);
    ApplicationIconProviding& catalog = desktopCatalog;
    {
        // Only the generic icon of the type's family: that one stands in.
        ScopedIconTheme theme({"x-office-document"});
        const QIcon pdf = catalog.contentTypeIcon("application/pdf");
        ASSERT_FALSE(pdf.isNull());
        EXPECT_EQ(pdf.name(), "x-office-document");
    }
    {
        ScopedIconTheme theme({"x-office-document", "application-pdf"});
        EXPECT_EQ(catalog.contentTypeIcon("application/pdf").name(), "application-pdf");
    }
    {
        ScopedIconTheme theme({});
        EXPECT_TRUE(catalog.contentTypeIcon("application/pdf").isNull());
        EXPECT_TRUE(catalog.contentTypeIcon("no/such-type").isNull());
    }
}

// Application icons and content type icons are set and asked for separately. Removing an icon
// brings its identifier back to the null answer of one never set.
TEST(FakeApplicationIcons, AnswersWhatWasSetAndANullIconOtherwise)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    FakeApplicationIcons icons;
    icons.setIcon("com.google.Chrome", QIcon(red));
    icons.setContentTypeIcon("application/pdf", QIcon(red));
    EXPECT_EQ(icons.icon("com.google.Chrome").pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(icons.icon("org.mozilla.firefox").isNull());
    EXPECT_FALSE(icons.contentTypeIcon("application/pdf").isNull());
    EXPECT_TRUE(icons.contentTypeIcon("text/plain").isNull());
    icons.removeIcon("com.google.Chrome");
    EXPECT_TRUE(icons.icon("com.google.Chrome").isNull());
}

#include "GuiTest.moc"
