// The application icon cache against counting catalogs, and once against
// desktop entries and icons in a private XDG data folder; the activity icon
// view's choices and names.
#include "app/design/tokens/VTFont.h"
#include "app/platform/fakes/FakeApplicationCatalog.h"
#include "app/platform/linux/applications/DesktopApplicationCatalog.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "app/platform/linux/fakes/FakeApplicationIcons.h"
#include "app/visuals/view/ActivityIconView.h"
#include "app/visuals/view/ApplicationIconCache.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// One flat colour makes an icon recognisable by a single pixel. The default side of 16 differs
// from the cache's 64, so the cache has to scale it.
QIcon filled(QColor colour, int side = 16)
{
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The fakes, counting how often the cache asks them.
class CountingCatalog final : public ApplicationCatalogProviding
{
public:
    // The identifier is noted before the fake answers, so failed lookups count as well, and in the
    // form in which the cache passed it on.
    std::optional<ApplicationInfo> application(const QString& bundleIdentifier) override
    {
        lookups << bundleIdentifier;
        return fake.application(bundleIdentifier);
    }
    bool openApplication(const QString& id, const QStringList& urls) override
    {
        return fake.openApplication(id, urls);
    }
    bool openUrl(const QUrl& url) override { return fake.openUrl(url); }

    // This goes straight to the inner fake and adds nothing to the lookups. The cache listens to
    // the outer catalog, so an installation goes unnoticed until a test emits applicationsChanged
    // itself.
    void install(const QString& id, const QString& name = QStringLiteral("App"))
    {
        ApplicationInfo info;
        info.bundleIdentifier = id;
        info.displayName = name;
        fake.install(info);
    }

    FakeApplicationCatalog fake;
    QStringList lookups;
};

// Application icons and content type icons are logged apart, so a test can tell which of the two
// the cache asked for.
class CountingIcons final : public ApplicationIconProviding
{
public:
    QIcon icon(const QString& bundleIdentifier) override
    {
        iconRequests << bundleIdentifier;
        return fake.icon(bundleIdentifier);
    }
    QIcon contentTypeIcon(const QString& mimeType) override
    {
        typeRequests << mimeType;
        return fake.contentTypeIcon(mimeType);
    }

    FakeApplicationIcons fake;
    QStringList iconRequests;
    QStringList typeRequests;
};

// The cache comes last because it is built on the two members above it; being destroyed first, it
// does not outlive them.
struct CacheFixture
{
    CountingCatalog catalog;
    CountingIcons icons;
    // The third argument is the app's own identifier, for which the cache takes a different path
    // than for other applications.
    ApplicationIconCache cache {catalog, icons, QStringLiteral("com.quellmarch.Quellmarch")};

    // Both halves are needed for a hit: the catalog must know the application and the icon
    // provider must have an image for it.
    void installWithIcon(const QString& id, QColor colour = Qt::blue)
    {
        catalog.install(id);
        icons.fake.setIcon(id, filled(colour));
    }
};

// The position is computed from the image's real pixels, so it is the middle at any size or device
// pixel ratio.
QColor centreOf(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// A widget that was not yet shown has not been polished, so that is done before it is drawn into
// an image.
QImage rendered(QWidget& widget)
{
    widget.ensurePolished();
    return widget.grab().toImage();
}

} // namespace

TEST(ApplicationIconCache, TrimmedIdentifiersShareOneEntryAndOneLookup)
{
    CacheFixture f;
    f.installWithIcon(QStringLiteral("org.example.Editor"));
    // Leading spaces and a trailing line break are removed before the key is formed. All three
    // spellings lead to "org.example.Editor", and only the first reaches the catalog.
    const auto first = f.cache.icon(QStringLiteral("  org.example.Editor"));
    const auto second = f.cache.icon(QStringLiteral("org.example.Editor\n"));
    const auto third = f.cache.icon(QStringLiteral("org.example.Editor"));
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(f.catalog.lookups, QStringList {"org.example.Editor"});
    EXPECT_EQ(f.icons.iconRequests, QStringList {"org.example.Editor"});
    // Equal cache keys mean that the same pixmap is handed out again, not an equal one drawn anew.
    EXPECT_EQ(first->cacheKey(), third->cacheKey());
    // Stored at 64 × 64 whatever size the icon came in.
    EXPECT_EQ(first->deviceIndependentSize(), QSizeF(64, 64));
    EXPECT_EQ(centreOf(*first), QColor(Qt::blue));
    // Comparisons are exact: another letter case is another identifier.
    EXPECT_FALSE(f.cache.icon(QStringLiteral("org.example.editor")));
}

TEST(ApplicationIconCache, AnUnavailableApplicationIsNeverAskedForAgain)
{
    CacheFixture f;
    EXPECT_FALSE(f.cache.icon(QStringLiteral("org.example.Missing")));
    EXPECT_TRUE(f.cache.isUnavailable(QStringLiteral("org.example.Missing")));
    // Installed while the app runs: still remembered as unavailable.
    f.installWithIcon(QStringLiteral("org.example.Missing"));
    EXPECT_FALSE(f.cache.icon(QStringLiteral("org.example.Missing")));
    EXPECT_EQ(f.catalog.lookups, QStringList {"org.example.Missing"});
    // A miss in the catalog ends the search, so the icon provider is not asked at all.
    EXPECT_TRUE(f.icons.iconRequests.isEmpty());

    // Installed but without an icon: asked once, then remembered too.
    f.catalog.install(QStringLiteral("org.example.NoIcon"));
    EXPECT_FALSE(f.cache.icon(QStringLiteral("org.example.NoIcon")));
    // The icon arrives after the miss was recorded. Without a change signal the recorded miss
    // wins, and the provider sees no second request.
    f.icons.fake.setIcon(QStringLiteral("org.example.NoIcon"), filled(Qt::red));
    EXPECT_FALSE(f.cache.icon(QStringLiteral("org.example.NoIcon")));
    EXPECT_EQ(f.icons.iconRequests, QStringList {"org.example.NoIcon"});
}

// A program installed while the app runs: once the catalog tells of the
// change, its icon is looked up again and found.
TEST(ApplicationIconCache, AChangeOfTheInstalledApplicationsIsLookedUpAgain)
{
    CacheFixture f;
    f.installWithIcon(QStringLiteral("org.example.Editor"), Qt::blue);
    // The cache now holds one found icon and one remembered miss. The signal below has to clear
    // both kinds of memory.
    ASSERT_TRUE(f.cache.icon(QStringLiteral("org.example.Editor")));
    EXPECT_FALSE(f.cache.icon(QStringLiteral("org.example.Missing")));

    f.installWithIcon(QStringLiteral("org.example.Missing"));
    // The editor's blue icon is replaced by a red one, so a stale entry would show up as blue.
    f.icons.fake.setIcon(QStringLiteral("org.example.Editor"), filled(Qt::red));
    // The signal is emitted by hand because the installations above go unannounced. The miss must
    // be forgotten at once, before anything is requested again.
    emit f.catalog.applicationsChanged();
    EXPECT_FALSE(f.cache.isUnavailable(QStringLiteral("org.example.Missing")));
    const auto found = f.cache.icon(QStringLiteral("org.example.Missing"));
    ASSERT_TRUE(found);
    EXPECT_EQ(centreOf(*found), QColor(Qt::blue));
    // An updated program's new icon.
    EXPECT_EQ(centreOf(*f.cache.icon(QStringLiteral("org.example.Editor"))), QColor(Qt::red));
}

TEST(ApplicationIconCache, ABlankIdentifierIsNeitherCachedNorRemembered)
{
    CacheFixture f;
    // A null string, spaces, and a line break with a tab all trim to nothing. The cache has to
    // return before the catalog is asked and must leave no entry under the empty key.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\n\t")})
        EXPECT_FALSE(f.cache.icon(blank));
    EXPECT_TRUE(f.catalog.lookups.isEmpty());
    EXPECT_FALSE(f.cache.isUnavailable(QString()));
    EXPECT_FALSE(f.cache.isCached(QString()));
}

TEST(ApplicationIconCache, TheAppsOwnIdentifierAsksForTheRunningProgramsIcon)
{
    CacheFixture f;
    // No application of that identifier is installed; the running program
    // still has its icon.
    f.icons.fake.setIcon(QStringLiteral("com.quellmarch.Quellmarch"), filled(Qt::green));
    // The app's own identifier bypasses the catalog and goes straight to the icon provider, hence
    // the empty lookup list.
    const auto own = f.cache.icon(QStringLiteral("com.quellmarch.Quellmarch"));
    ASSERT_TRUE(own);
    EXPECT_EQ(centreOf(*own), QColor(Qt::green));
    EXPECT_TRUE(f.catalog.lookups.isEmpty());
}

TEST(ApplicationIconCache, EightyOneIconsMayDropEarlierOnesWhichComeBackOnRequest)
{
    CacheFixture f;
    // The bound is inclusive, so one icon more than the limit is made: with a limit of 80, App0 to
    // App80. Each has its own colour; App0 is (0, 0, 255) and App80 is (80, 0, 175).
    for (int i = 0; i <= ApplicationIconCache::countLimit; ++i)
        f.installWithIcon(QStringLiteral("org.example.App%1").arg(i), QColor(i, 0, 255 - i));
    for (int i = 0; i <= ApplicationIconCache::countLimit; ++i)
        ASSERT_TRUE(f.cache.icon(QStringLiteral("org.example.App%1").arg(i)));
    // App0 was requested first and not used since, so it is the one given up when the last icon
    // comes in.
    EXPECT_FALSE(f.cache.isCached(QStringLiteral("org.example.App0")));
    EXPECT_TRUE(f.cache.isCached(QStringLiteral("org.example.App80")));
    const auto again = f.cache.icon(QStringLiteral("org.example.App0"));
    ASSERT_TRUE(again);
    EXPECT_EQ(centreOf(*again), QColor(0, 0, 255));
    // Two lookups: the first request and the one after the drop. Being dropped for space must not
    // count as being unavailable, or the icon could not come back.
    EXPECT_EQ(f.catalog.lookups.count(QStringLiteral("org.example.App0")), 2);
    EXPECT_FALSE(f.cache.isUnavailable(QStringLiteral("org.example.App0")));
}

TEST(ApplicationIconCache, ThePdfIconIsAlwaysAnImageAndLookedUpOnce)
{
    {
        // No content type icon is set here, so the cache has to draw its own.
        CacheFixture f;
        const QPixmap drawn = f.cache.pdfIcon();
        EXPECT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn.deviceIndependentSize(), QSizeF(64, 64));
        // Drawn: a document with something on it, transparent around it.
        const QImage image = drawn.toImage();
        // The corner must stay see-through, while a point in the upper middle must be covered by
        // the page.
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
        EXPECT_GT(image.pixelColor(32, 20).alpha(), 0);
        // The second call must be answered from the cache. Even though the provider had nothing to
        // offer, it is asked just once.
        f.cache.pdfIcon();
        EXPECT_EQ(f.icons.typeRequests, QStringList {"application/pdf"});
        EXPECT_TRUE(f.cache.isCached(ApplicationIconCache::pdfIconKey()));
    }
    {
        CacheFixture f;
        // An icon from the provider takes precedence over the drawn one. At 32 pixels it also has
        // to be scaled up.
        f.icons.fake.setContentTypeIcon(QStringLiteral("application/pdf"), filled(Qt::red, 32));
        EXPECT_EQ(centreOf(f.cache.pdfIcon()), QColor(Qt::red));
        EXPECT_FALSE(f.cache.isUnavailable(ApplicationIconCache::pdfIconKey()));
    }
}

TEST(ApplicationIconCache, FindsInstalledApplicationsInTheXdgDataFolders)
{
    qmtest::TemporaryFolder data;
    const QString iconPath = data.filePath(QStringLiteral("pixmaps/editor.png"));
    // QPixmap::save does not create folders, so the target folder must exist first.
    QDir().mkpath(data.filePath(QStringLiteral("pixmaps")));
    ASSERT_TRUE(filled(Qt::magenta, 48).pixmap(48).save(iconPath));
    // The entry names a program that exists, /bin/sh, and gives its icon as an absolute path, so
    // no icon theme is involved.
    qmtest::writeAll(data.filePath(QStringLiteral("applications/org.example.Editor.desktop")),
        ("[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/sh\nIcon=" + iconPath + "\n").toUtf8());
    // Chrome under its Linux id, found by the identifier the tables use.
    qmtest::writeAll(data.filePath(QStringLiteral("applications/google-chrome.desktop")),
        ("[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=/bin/sh %U\nIcon=" + iconPath + "\n")
            .toUtf8());
    // Its program is missing: not installed.
    qmtest::writeAll(data.filePath(QStringLiteral("applications/org.example.Gone.desktop")),
        ("[Desktop Entry]\nType=Application\nName=Gone\nExec=/nonexistent/gone\nIcon=" + iconPath + "\n")
            .toUtf8());
    // Both variables point at the private folder before the index is built. Leaving either one
    // alone would let in applications of the machine that runs the test.
    qmtest::ScopedEnv home("XDG_DATA_HOME", data.path());
    qmtest::ScopedEnv dirs("XDG_DATA_DIRS", data.path());
    DesktopEntryIndex index;
    DesktopApplicationCatalog catalog(index);
    // One object plays both parts here: it finds the application and supplies its icon.
    ApplicationIconCache cache(catalog, catalog);

    const auto editor = cache.icon(QStringLiteral("org.example.Editor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->deviceIndependentSize(), QSizeF(64, 64));
    EXPECT_EQ(centreOf(*editor), QColor(Qt::magenta));
    // The file on disk is google-chrome.desktop, so this succeeds only if the identifier is
    // translated to the Linux name.
    EXPECT_TRUE(cache.icon(QStringLiteral("com.google.Chrome")));
    EXPECT_FALSE(cache.icon(QStringLiteral("org.example.Gone")));
    EXPECT_TRUE(cache.isUnavailable(QStringLiteral("org.example.Gone")));
    EXPECT_FALSE(cache.icon(QStringLiteral("org.example.NotThere")));
    // Whether a PDF icon comes from the system's theme depends on the machine, so only the
    // presence of an image is checked.
    EXPECT_FALSE(cache.pdfIcon().isNull());
}

TEST(ApplicationIconCache, DrawsAnSvgIconWithTextInTheAppsOwnFontWithoutANegativeFontSize)
{
    // A terminal's icon in the manner of XTerm's: a scalable hicolor icon
    // drawn as text whose size only its <tspan> gives.
    qmtest::TemporaryFolder data;
    // The text element itself has no size, so its font starts out from the application's. A QFont
    // set in pixels reports a point size of -1, a value that must not end up as the size used for
    // drawing.
    qmtest::writeAll(data.filePath(QStringLiteral("icons/hicolor/scalable/apps/mini.term.svg")),
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <text x="2" y="42"><tspan style="font-size:50px;font-weight:bold;fill:#202020">X</tspan></text>
</svg>
)");
    // The icon is given by name, not by path. The dot belongs to the name: the file is
    // mini.term.svg, and only the last part is its extension.
    qmtest::writeAll(data.filePath(QStringLiteral("applications/org.example.Term.desktop")),
        "[Desktop Entry]\nType=Application\nName=Term\nExec=/bin/sh\nIcon=mini.term\n");
    qmtest::ScopedEnv home("XDG_DATA_HOME", data.path());
    qmtest::ScopedEnv dirs("XDG_DATA_DIRS", data.path());

    // The fonts as the app sets them.
    const QFont before = QApplication::font();
    // This changes the font of the whole process, so the earlier font is kept above and put back
    // before the assertions.
    VTFont::applyToApplication();
    // A message handler is a plain function pointer, so the lambda below cannot capture; a static
    // list is within its reach without that. It is cleared because it would keep its contents if
    // the test ran again in the same process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });

    DesktopEntryIndex index;
    DesktopApplicationCatalog catalog(index);
    ApplicationIconCache cache(catalog, catalog);
    // The drawing has to happen while the handler is installed, or its warnings would be missed.
    const auto icon = cache.icon(QStringLiteral("org.example.Term"));

    // Handler and font are restored before the first fatal assertion. ASSERT_TRUE returns from the
    // test on failure and would otherwise leave both changed for later tests.
    qInstallMessageHandler(previous);
    QApplication::setFont(before);
    ASSERT_TRUE(icon);
    const QImage image = icon->toImage();
    // Counts the pixels that are more than half opaque. In a 64 × 64 image of 4096 pixels, more
    // than 409 are needed, so a few stray dots do not pass for a letter.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    }
    // The letter covers a good part of the square (an empty drawing: none).
    EXPECT_GT(drawn, image.width() * image.height() / 10)
        << drawn << " of " << image.width() << "x" << image.height();
    // Only this warning fails the test; others may appear, for instance about the machine's fonts,
    // and are printed to help on failure.
    EXPECT_TRUE(warnings.filter(QStringLiteral("Pixel size <= 0")).isEmpty())
        << warnings.join(u'\n').toStdString();
}

TEST(ActivityIconView, ChoosesItsImageBySourceAndCache)
{
    using Image = ActivityIconView::Image;
    CacheFixture f;
    f.installWithIcon(QStringLiteral("com.google.Chrome"), Qt::yellow);
    struct Case
    {
        ActivitySourceType source;
        const char* bundleIdentifier;
        Image expected;
    };
    // Chrome has an icon in every row that names it, yet a website still gets the globe and a PDF
    // its own icon: these sources decide before the application does. A system source uses an
    // application icon if there is one and its symbol otherwise. A missing or empty identifier
    // ends at the application symbol.
    const Case cases[] = {
        {ActivitySourceType::website, "com.google.Chrome", Image::globeTile},
        {ActivitySourceType::localPDF, "com.google.Chrome", Image::pdfIcon},
        {ActivitySourceType::application, "com.google.Chrome", Image::applicationIcon},
        {ActivitySourceType::browserFallback, "com.google.Chrome", Image::applicationIcon},
        {ActivitySourceType::system, "com.google.Chrome", Image::applicationIcon},
        {ActivitySourceType::system, "com.apple.system.sleep", Image::systemSymbol},
        {ActivitySourceType::application, "org.example.Missing", Image::applicationSymbol},
        {ActivitySourceType::browserFallback, "", Image::applicationSymbol},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((toRawValue(c.source) + u' ' + QString::fromLatin1(c.bundleIdentifier)).toStdString());
        // The cache is passed in, so the choice depends on the fixture's icons alone. The frame
        // stays 32 × 32 whichever image is chosen.
        ActivityIconView view(c.source, QString::fromLatin1(c.bundleIdentifier), std::nullopt,
            QStringLiteral("Chrome"), 32, nullptr, &f.cache);
        EXPECT_EQ(view.shownImage(), c.expected);
        EXPECT_EQ(view.size(), QSize(32, 32));
    }
    EXPECT_EQ(ActivityIconView::fallbackSymbol(ActivitySourceType::system), "gearshape.2");
    EXPECT_EQ(ActivityIconView::fallbackSymbol(ActivitySourceType::application), "app.dashed");
}

TEST(ActivityIconView, NamesItselfForAssistiveTechnologies)
{
    using S = ActivitySourceType;
    // The expected names wrap the inserted part in U+2066 and U+2069, Unicode's isolate marks, so
    // that a right-to-left name does not reorder the words around it.
    const std::optional<QString> host = QStringLiteral("example.org");
    EXPECT_EQ(ActivityIconView::accessibilityLabel(S::localPDF, host, "Chrome"), "PDF document icon");
    EXPECT_EQ(ActivityIconView::accessibilityLabel(S::website, host, "Chrome"),
        "Website icon for \u2066example.org\u2069");
    // Without a host the website's label falls back to the application's name.
    EXPECT_EQ(ActivityIconView::accessibilityLabel(S::website, std::nullopt, "Chrome"),
        "Website icon for \u2066Chrome\u2069");
    // The host is passed here too and must be ignored: these sources are named by the application.
    // The ampersand stays as it is, neither doubled nor dropped.
    for (const S s : {S::application, S::browserFallback, S::system})
        EXPECT_EQ(ActivityIconView::accessibilityLabel(s, host, "Mail & Notes"),
            "Application icon for \u2066Mail & Notes\u2069");

    CacheFixture f;
    // Checks the same name on a live widget, with neither identifier nor host, as assistive
    // technologies would read it.
    ActivityIconView view(
        S::website, QString(), std::nullopt, QStringLiteral("Firefox"), 16, nullptr, &f.cache);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Website icon for \u2066Firefox\u2069");
    EXPECT_EQ(a11y->childCount(), 0);
}

TEST(ActivityIconView, AStoredSleepSegmentIsNamedByTheSleepingMachinesNewName)
{
    // An older store's sleep segment holds "Mac asleep".
    CacheFixture f;
    ActivitySegmentFields fields;
    fields.activitySourceRawValue = QStringLiteral("system");
    fields.bundleIdentifier = QStringLiteral("com.apple.system.sleep");
    fields.applicationName = QStringLiteral("Mac asleep");
    // The stored name is overridden when the view is made, and the segment itself keeps "Mac
    // asleep". The ordinary application further down shows that other names pass through
    // unchanged.
    ActivityIconView sleep(fields, 16, nullptr, &f.cache);
    EXPECT_EQ(sleep.accessibleName(), "Application icon for \u2066Computer asleep\u2069");
    fields.activitySourceRawValue = QStringLiteral("application");
    fields.bundleIdentifier = QStringLiteral("org.example.Notes");
    fields.applicationName = QStringLiteral("Notes");
    ActivityIconView notes(fields, 16, nullptr, &f.cache);
    EXPECT_EQ(notes.accessibleName(), "Application icon for \u2066Notes\u2069");
}

TEST(ActivityIconView, ASegmentGivesItsSourceAndTheBrowsersIdentifier)
{
    CacheFixture f;
    ActivitySegmentFields fallback;
    fallback.applicationName = QStringLiteral("Google Chrome");
    // The segment carries two identifiers. For a browser fallback the browser's must win, or the
    // icon would be looked up for com.example.Frontmost.
    fallback.bundleIdentifier = QStringLiteral("com.example.Frontmost");
    fallback.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    fallback.activitySourceRawValue = QStringLiteral("browserFallback");
    ActivityIconView fromFallback(fallback, 20, nullptr, &f.cache);
    EXPECT_EQ(fromFallback.source(), ActivitySourceType::browserFallback);
    EXPECT_EQ(fromFallback.bundleIdentifier(), "com.google.Chrome");

    ActivitySegmentFields plain;
    plain.applicationName = QStringLiteral("Terminal");
    plain.bundleIdentifier = QStringLiteral("org.gnome.Terminal");
    // An unknown source value is read as an application instead of failing, so such a segment
    // still gets an icon. Its hostname is kept, although this source is not labelled by it.
    plain.activitySourceRawValue = QStringLiteral("notASource");
    plain.hostname = QStringLiteral("ignored.example");
    ActivityIconView fromPlain(plain, 20, nullptr, &f.cache);
    EXPECT_EQ(fromPlain.source(), ActivitySourceType::application);
    EXPECT_EQ(fromPlain.bundleIdentifier(), "org.gnome.Terminal");
    EXPECT_EQ(fromPlain.hostname(), "ignored.example");
}

TEST(ActivityIconView, SizesSixteenAndSixtyFourShareTheOneCachedImage)
{
    CacheFixture f;
    f.installWithIcon(QStringLiteral("org.example.Editor"), Qt::blue);
    // Both views are given the same cache. Each scales the stored 64 × 64 image to its own size
    // instead of asking for an icon of that size.
    ActivityIconView small(ActivitySourceType::application, QStringLiteral("org.example.Editor"),
        std::nullopt, QStringLiteral("Editor"), 16, nullptr, &f.cache);
    ActivityIconView large(ActivitySourceType::application, QStringLiteral("org.example.Editor"),
        std::nullopt, QStringLiteral("Editor"), 64, nullptr, &f.cache);
    // Both are painted before the requests are counted, so a lookup made only while painting would
    // show up too.
    const QImage a = rendered(small);
    const QImage b = rendered(large);
    EXPECT_EQ(a.pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_EQ(b.pixelColor(32, 32), QColor(Qt::blue));
    EXPECT_EQ(f.catalog.lookups, QStringList {"org.example.Editor"});
    EXPECT_EQ(f.icons.iconRequests, QStringList {"org.example.Editor"});
}

TEST(ActivityIconView, TheGlobeTileFitsItsFrame)
{
    for (const int size : {16, 20, 32, 64}) {
        // The tile keeps a margin of 16 % on each side. At size 16 that takes 5.12 pixels, leaving
        // room for a text size of 10 at most, so the wanted 13 must shrink. The small tolerance
        // only absorbs rounding.
        const int text = ActivityIconView::symbolTextSize(ActivityIconView::Image::globeTile, size, 13);
        EXPECT_LE(text + 2 * size * 0.16, size + 1e-9) << size;
    }
    // At 64 the margins take 20.48 pixels and 13 fits easily, so the wanted size is kept and not
    // enlarged.
    EXPECT_EQ(ActivityIconView::symbolTextSize(ActivityIconView::Image::globeTile, 64, 13), 13);
    // The website colour is a shade of its own in the light scheme and must not be replaced by the
    // palette's blue.
    EXPECT_NE(
        ActivityIconView::websiteBlue(VTColorScheme::light), VTPalette::blue.resolved(VTColorScheme::light));
}
