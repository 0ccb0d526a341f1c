// The design kit's pure decisions: palette values, type scale, looks by
// state, proportion arithmetic and the texts read to assistive technologies.
#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/SectionCard.h"
#include "app/design/containers/VTSection.h"
#include "app/design/containers/VTSectionHeader.h"
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/FocusScoreUnavailableNote.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTMetric.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/design/controls/VTStateChip.h"
#include "app/design/rows/HoverableRowModifier.h"
#include "app/design/rows/VTInteractiveRow.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/rows/VTValueRow.h"
#include "app/design/shell/VTSessionTimer.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

// GoogleTest finds this overload by argument-dependent lookup in the namespace of VTLook, so it
// has to stay at global scope. Moved into the unnamed namespace below it would not be found, and a
// failed comparison would no longer be printed through toString().
void PrintTo(const VTLook& look, std::ostream* os)
{
    *os << toString(look).toStdString();
}

// The colour comparisons below depend on this for readable failures. The same placement rule holds
// as for the overload above, because VTColor is a global type too.
void PrintTo(const VTColor& color, std::ostream* os)
{
    *os << toString(color).toStdString();
}

namespace {

// One row of expected values for one palette role. Both strings must be written as QColor::name()
// returns them, a hash and six lower-case hex digits, because they are compared as text: "#EDEAE2"
// would fail against "#edeae2".
struct PaletteCase
{
    VTRole role;
    const char* light;
    const char* dark;
};

// The test walks this table and not the enum, so a new role is covered once it gets a row here.
// Rows may share values, as the window and sidebar backgrounds do.
const PaletteCase paletteCases[] = {
    {VTRole::windowBackground, "#edeae2", "#131417"},
    {VTRole::sidebarBackground, "#edeae2", "#131417"},
    {VTRole::contentBackground, "#f7f5f0", "#1c1d1f"},
    {VTRole::cardBackground, "#ffffff", "#272a2c"},
    {VTRole::mutedFill, "#f1eee7", "#313437"},
    {VTRole::controlBackground, "#ffffff", "#212326"},
    {VTRole::primaryButtonFill, "#1f1f1d", "#f2f0ea"},
    {VTRole::primaryButtonLabel, "#ffffff", "#1c1c19"},
    {VTRole::hoverFill, "#e9e4d9", "#34363a"},
    {VTRole::hairline, "#d5d0c5", "#3e4045"},
    {VTRole::strongBorder, "#bcb6aa", "#50535a"},
    {VTRole::divider, "#d0cbc0", "#3a3c40"},
    {VTRole::primaryText, "#1d1d1b", "#f4f2ed"},
    {VTRole::secondaryText, "#5b574f", "#bebcb6"},
    {VTRole::tertiaryText, "#6e6960", "#9b9994"},
    {VTRole::accentTint, "#f6e7d6", "#3a2e20"},
    {VTRole::amber, "#a85c0e", "#dea054"},
    {VTRole::green, "#1f7a3d", "#56c46e"},
    {VTRole::red, "#c6342a", "#f0736a"},
    {VTRole::blue, "#2c62c4", "#6fa0f5"},
    {VTRole::purple, "#7b3eae", "#b681e6"},
    {VTRole::gold, "#94682b", "#d6a75e"},
    {VTRole::grey, "#6b6c68", "#9b9c97"},
};

// Restores the shared appearance after a test changes it.
class AppearanceGuard
{
public:
    // Resetting on entry as well as on exit gives the test a known starting point, whatever ran
    // before it in the same process.
    AppearanceGuard() { reset(); }
    // Being a destructor, this also runs when a test leaves early through a failed ASSERT, so the
    // singleton's changed state does not leak into the next test.
    ~AppearanceGuard() { reset(); }

private:
    // Puts the VTAppearance singleton into the state the tests take as their baseline: light mode,
    // no system provider, no stated motion setting and normal contrast. A new setting on the
    // singleton that tests change needs a line here.
    static void reset()
    {
        VTAppearance& a = VTAppearance::instance();
        a.setMode(VTAppearance::Mode::light);
        a.setSystemSchemeProvider(nullptr);
        // nullopt means that nobody has stated a preference, which is a different input from false
        // even though both leave motion on.
        a.setReduceMotion(std::nullopt);
        a.setIncreasedContrast(false);
    }
};

} // namespace

// Passes the scheme explicitly for each lookup, so the result does not depend on the shared
// appearance and no AppearanceGuard is needed.
TEST(PaletteTest, EveryRoleInBothAppearances)
{
    for (const PaletteCase& c : paletteCases) {
        // Used purely as the failure message. Without it a mismatch in the loop would show two hex
        // values and not say which row they came from.
        const QString name = VTPalette::roleName(c.role);
        EXPECT_EQ(VTPalette::color(c.role, VTColorScheme::light).name(), QLatin1String(c.light))
            << name.toStdString();
        EXPECT_EQ(VTPalette::color(c.role, VTColorScheme::dark).name(), QLatin1String(c.dark))
            << name.toStdString();
        // QColor::name() leaves the alpha channel out of its text by default, so the comparisons
        // above would pass for a translucent colour. This check makes sure that the light value is
        // opaque.
        EXPECT_EQ(VTPalette::color(c.role, VTColorScheme::light).alpha(), 255);
    }
}

// Ties the names with a meaning to the base colours, so that changing a base colour carries its
// alias along. A deliberate split of the two has to be made here as well.
TEST(PaletteTest, AliasesEqualTheirBaseInBothAppearances)
{
    const std::pair<VTColor, VTColor> aliases[] = {
        {VTPalette::accent, VTPalette::amber},
        {VTPalette::focused, VTPalette::green},
        {VTPalette::distracted, VTPalette::red},
        {VTPalette::neutral, VTPalette::blue},
        {VTPalette::unclassified, VTPalette::purple},
        {VTPalette::inactive, VTPalette::gold},
        {VTPalette::ignored, VTPalette::grey},
    };
    // Compares the resolved QColors and not the VTColor objects, so what counts is the colour that
    // gets painted in each scheme and not how the alias is defined.
    for (const auto& [alias, base] : aliases) {
        for (auto scheme : {VTColorScheme::light, VTColorScheme::dark})
            EXPECT_EQ(alias.resolved(scheme), base.resolved(scheme)) << toString(alias).toStdString();
    }
}

// Watch the argument order: the dark value comes before the light one. With two arguments of the
// same type a swap would still compile, and black and white make it show up here. An unknown
// scheme takes the light value.
TEST(PaletteTest, ResolveChoosesDarkOnlyForTheDarkScheme)
{
    const QColor dark(Qt::black);
    const QColor light(Qt::white);
    EXPECT_EQ(VTPalette::resolve(VTColorScheme::dark, dark, light), dark);
    EXPECT_EQ(VTPalette::resolve(VTColorScheme::light, dark, light), light);
    EXPECT_EQ(VTPalette::resolve(std::nullopt, dark, light), light);
}

TEST(PaletteTest, OpacityMultipliesAndClearStaysClear)
{
    // Opacities multiply and do not replace one another: 0.5 times 0.5 gives 0.25. If the second
    // call simply set the value, the result would be 0.5.
    const VTColor faint = VTPalette::amber.withOpacity(0.5f).withOpacity(0.5f);
    EXPECT_FLOAT_EQ(faint.opacity(), 0.25f);
    // QColor stores alpha as an integer, so reading it back as a fraction can be slightly off
    // 0.25. The tolerance of 0.01 absorbs that rounding.
    EXPECT_NEAR(faint.resolved(VTColorScheme::light).alphaF(), 0.25, 0.01);
    // rgb() drops the alpha, so this compares just the colour channels: fading must not shift the
    // hue.
    EXPECT_EQ(
        faint.resolved(VTColorScheme::dark).rgb(), VTPalette::amber.resolved(VTColorScheme::dark).rgb());
    EXPECT_TRUE(VTPalette::clear.isClear());
    EXPECT_EQ(VTPalette::clear.resolved(VTColorScheme::dark).alpha(), 0);
    // Compares the VTColor values themselves. A colour faded to zero has to equal clear, whatever
    // its base was, so code can test for "nothing to paint" in one way.
    EXPECT_EQ(VTPalette::amber.withOpacity(0.0f), VTPalette::clear);
}

// The tip page is the address the build was given, and none unless given one.
TEST(PaletteTest, TipPageIsTheBuildsAddress)
{
    // The macro has to expand to a string literal, because QStringLiteral accepts nothing else. It
    // may be empty, which stands for a build without a tip page.
    const QString configured = QStringLiteral(QM_EXPECTED_TIP_URL);
    EXPECT_EQ(VTLinks::tipPage(), QUrl(configured));
    // An empty QUrl is not valid and has no scheme, so the checks after this block make sense just
    // for a configured address. The early return keeps a build without one passing.
    if (configured.isEmpty()) {
        EXPECT_TRUE(VTLinks::tipPage().isEmpty());
        return;
    }
    EXPECT_TRUE(VTLinks::tipPage().isValid());
    // A URL can be valid and still be relative when its scheme is left out, so validity alone
    // would not prove that the link can be opened.
    EXPECT_FALSE(VTLinks::tipPage().isRelative());
    EXPECT_EQ(VTLinks::tipPage().scheme(), QStringLiteral("https"));
}

// An explicit light or dark mode wins over the system. In system mode the provider decides, and
// light is the answer when the provider has none.
TEST(AppearanceTest, ModeAndSystemSchemeDecideTheEffectiveScheme)
{
    AppearanceGuard guard;
    VTAppearance& a = VTAppearance::instance();
    // The provider below captures this variable by reference, so assigning to it later changes
    // what the provider reports without installing a new one.
    std::optional<VTColorScheme> system = VTColorScheme::dark;
    a.setSystemSchemeProvider([&] { return system; });

    // The mode and system fields are inputs, and expected is the scheme that must come out of the
    // pair. The system value is optional because a platform may state no preference.
    struct Case
    {
        VTAppearance::Mode mode;
        std::optional<VTColorScheme> system;
        VTColorScheme expected;
    };
    const Case cases[] = {
        {VTAppearance::Mode::system, VTColorScheme::dark, VTColorScheme::dark},
        {VTAppearance::Mode::system, VTColorScheme::light, VTColorScheme::light},
        {VTAppearance::Mode::system, std::nullopt, VTColorScheme::light},
        {VTAppearance::Mode::light, VTColorScheme::dark, VTColorScheme::light},
        {VTAppearance::Mode::dark, VTColorScheme::light, VTColorScheme::dark},
        {VTAppearance::Mode::dark, std::nullopt, VTColorScheme::dark},
    };
    for (const Case& c : cases) {
        system = c.system;
        // Assigning the variable notifies nobody. The refresh is what tells the appearance to look
        // at the provider's answer again, so it has to come after the assignment and before the
        // checks.
        a.refreshSystemScheme();
        a.setMode(c.mode);
        EXPECT_EQ(a.effectiveScheme(), c.expected) << static_cast<int>(c.mode);
        // resolved() without an argument goes through the shared appearance. This shows that the
        // palette follows the effective scheme and not merely that the scheme was computed
        // correctly.
        EXPECT_EQ(VTPalette::cardBackground.resolved(), VTPalette::color(VTRole::cardBackground, c.expected));
    }
}

// The signal stands for a change in the outcome, not for a call to a setter. The counts below are
// cumulative, so adding a step in the middle shifts the expected numbers after it.
TEST(AppearanceTest, ChangedIsSignalledOncePerRealChange)
{
    AppearanceGuard guard;
    VTAppearance& a = VTAppearance::instance();
    std::optional<VTColorScheme> system = VTColorScheme::light;
    a.setSystemSchemeProvider([&] { return system; });
    a.setMode(VTAppearance::Mode::system);
    // Attached after the mode and provider are set, so that signals from the preparation are not
    // counted.
    QSignalSpy spy(&a, &VTAppearance::changed);

    a.setMode(VTAppearance::Mode::system); // same value
    a.setMode(VTAppearance::Mode::light); // still light: nothing to repaint
    EXPECT_EQ(spy.count(), 0);
    // The effective scheme goes from light to dark, so this is the first change that listeners
    // have to hear about.
    a.setMode(VTAppearance::Mode::dark);
    EXPECT_EQ(spy.count(), 1);
    // Leaving dark for system mode brings the scheme back to light, since the provider still
    // reports light. That makes it the second real change.
    a.setMode(VTAppearance::Mode::system);
    EXPECT_EQ(spy.count(), 2);
    system = VTColorScheme::dark;
    // The mode stays on system here. The scheme turns dark purely because the provider's answer
    // did, and the repeated refresh that follows finds nothing new.
    a.refreshSystemScheme();
    EXPECT_EQ(spy.count(), 3);
    a.refreshSystemScheme();
    EXPECT_EQ(spy.count(), 3);
    a.setIncreasedContrast(true);
    // The second call sets the value that is already there, so the pair adds one signal and not
    // two. Contrast is signalled although the scheme stays dark.
    a.setIncreasedContrast(true);
    EXPECT_EQ(spy.count(), 4);
    // Negating the current value makes this a real change whichever way the setting stood before.
    a.setReduceMotion(!a.reduceMotion());
    EXPECT_EQ(spy.count(), 5);
}

TEST(AppearanceTest, MotionStaysOnUnlessAskedOff)
{
    AppearanceGuard guard;
    VTAppearance& a = VTAppearance::instance();
    // Qt's own platform themes never switch its general UI effects on, so
    // that flag must not decide: without a stated setting, motion is on.
    const std::pair<std::optional<bool>, bool> cases[] = {
        {std::nullopt, false},
        {true, true},
        {false, false},
    };
    // The order of the rows matters a little: the final false comes after true, so it shows that
    // reduced motion can be switched off again.
    for (const auto& [stated, expected] : cases) {
        a.setReduceMotion(stated);
        // The message prints -1 when no setting was stated, which tells that row apart from a
        // stated false, printed as 0.
        EXPECT_EQ(a.reduceMotion(), expected) << (stated ? int(*stated) : -1);
    }
}

TEST(FontTest, TypeScale)
{
    using W = VTFont::Weight;
    using D = VTFont::Design;
    // Each spec lists the pixel size, the weight, the design and whether digits must share one
    // width. The four metric tokens ask for equal digit widths, which keeps a changing number from
    // shifting sideways.
    const std::pair<VTFont::Token, VTFont::Spec> cases[] = {
        {VTFont::Token::pageTitle, {26, W::semibold, D::standard, false}},
        {VTFont::Token::sectionTitle, {15, W::semibold, D::standard, false}},
        {VTFont::Token::bodyMedium, {13, W::medium, D::standard, false}},
        {VTFont::Token::body, {13, W::regular, D::standard, false}},
        {VTFont::Token::caption, {12, W::regular, D::standard, false}},
        {VTFont::Token::footnote, {11, W::regular, D::standard, false}},
        {VTFont::Token::eyebrow, {10, W::semibold, D::standard, false}},
        {VTFont::Token::metricHero, {40, W::semibold, D::rounded, true}},
        {VTFont::Token::metricPrimary, {22, W::semibold, D::rounded, true}},
        {VTFont::Token::metricSecondary, {15, W::medium, D::standard, true}},
        {VTFont::Token::metricSmall, {12, W::medium, D::standard, true}},
        {VTFont::Token::link, {13, W::medium, D::standard, false}},
    };
    for (const auto& [token, spec] : cases) {
        EXPECT_EQ(VTFont::spec(token), spec) << static_cast<int>(token);
        const QFont& font = VTFont::font(token);
        EXPECT_EQ(font.pixelSize(), spec.size) << static_cast<int>(token);
        // Compares addresses, not values. Other tests here, and the row styles that hold font
        // pointers, rely on a token giving the same object on each call. Returning a fresh font
        // would break those comparisons.
        EXPECT_EQ(&font, &VTFont::font(token)) << "created once and shared";
        // The check runs in one direction: fonts that ask for tabular digits must have them, while
        // nothing is demanded of the others.
        if (spec.monospacedDigits) {
            EXPECT_TRUE(VTFont::hasTabularDigits(font)) << static_cast<int>(token);
        }
    }
    // The loop compares the kit's own weight names. These two lines pin how they translate to Qt:
    // medium becomes QFont::Medium and semibold becomes QFont::DemiBold.
    EXPECT_EQ(VTFont::metricSmall().weight(), QFont::Medium);
    EXPECT_EQ(VTFont::pageTitle().weight(), QFont::DemiBold);
    // Two constants for one face.
    EXPECT_NE(&VTFont::link(), &VTFont::bodyMedium());
    // Together with the check above, this says that the two are separate objects with equal
    // contents, so link can later be changed without touching bodyMedium.
    EXPECT_EQ(VTFont::link(), VTFont::bodyMedium());
}

// Symbols come from two sources: some are drawn by the project, while others are looked up under a
// freedesktop icon name.
TEST(SymbolTest, KitSymbolsAreDrawnAndOthersMapToTheIconTheme)
{
    for (const char* name :
        {"chevron.right", "pause.fill", "record.circle.fill", "info.circle", "lock.shield"})
        EXPECT_TRUE(VTSymbol::isDrawnByProject(QString::fromLatin1(name))) << name;
    EXPECT_EQ(VTSymbol::freedesktopName(QStringLiteral("magnifyingglass")),
        QStringLiteral("system-search-symbolic"));
    // An unknown name yields an empty string and counts as unavailable. No substitute icon name is
    // handed back, so a caller can tell that there is nothing to show.
    EXPECT_TRUE(VTSymbol::freedesktopName(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_FALSE(VTSymbol::isAvailable(QStringLiteral("no.such.symbol")));
}

// Whole surfaces are compared, so a change to a single number or colour of a section fails here.
// Flat adds no spacing and paints nothing, while inset has a faint fill but no border.
TEST(SectionTest, SurfacesAndHeading)
{
    EXPECT_EQ(
        VTSection::surface(VTElevation::flat), (VTSurface {0, 0, VTPalette::clear, VTPalette::clear, 0}));
    EXPECT_EQ(VTSection::surface(VTElevation::raised),
        (VTSurface {20, 14, VTPalette::cardBackground, VTPalette::hairline, 1}));
    EXPECT_EQ(VTSection::surface(VTElevation::inset),
        (VTSurface {14, 10, VTPalette::mutedFill.withOpacity(0.55f), VTPalette::clear, 0}));

    EXPECT_FALSE(VTSection::hasHeading(std::nullopt, std::nullopt));
    EXPECT_TRUE(VTSection::hasHeading(std::nullopt, QStringLiteral("Only a subtitle")));
    // One of the two texts is enough for a heading, and an empty subtitle does not take away the
    // one the title provides.
    EXPECT_TRUE(VTSection::hasHeading(QStringLiteral("Title"), QString()));
    // An empty subtitle is treated like a missing one, so no blank line is shown.
    // VTSectionHeader::linesFor, tested at the end, does count an empty subtitle as a line.
    EXPECT_FALSE(VTSection::showsSubtitle(QString()));
    EXPECT_FALSE(VTSection::showsSubtitle(std::nullopt));
    EXPECT_TRUE(VTSection::showsSubtitle(QStringLiteral("x")));
}

TEST(SectionCardTest, Surfaces)
{
    EXPECT_EQ(SectionCard::surface(SectionCard::Style::primary),
        (VTSurface {22, 16, VTPalette::cardBackground, VTPalette::hairline, 1}));
    // Checked field by field, which leaves the border width open. With a clear border it has no
    // visible effect.
    const VTSurface secondary = SectionCard::surface(SectionCard::Style::secondary);
    EXPECT_EQ(secondary.padding, 16);
    EXPECT_EQ(secondary.radius, 10);
    EXPECT_EQ(secondary.fill, VTPalette::mutedFill.withOpacity(0.55f));
    EXPECT_TRUE(secondary.border.isClear());
    // Borderless keeps the padding of 22 and the radius of 16 that the primary style has and loses
    // just the fill and the border, so switching between the two does not move the content.
    const VTSurface borderless = SectionCard::surface(SectionCard::Style::borderless);
    EXPECT_EQ(borderless.padding, 22);
    EXPECT_EQ(borderless.radius, 16);
    EXPECT_TRUE(borderless.fill.isClear());
    EXPECT_TRUE(borderless.border.isClear());
}

TEST(MetricTest, FontsColoursAndSpokenLabel)
{
    EXPECT_EQ(VTMetric::spacing(VTMetricProminence::hero), 4);
    EXPECT_EQ(VTMetric::spacing(VTMetricProminence::primary), 2);
    EXPECT_EQ(VTMetric::spacing(VTMetricProminence::secondary), 2);
    // The ampersands compare identity: the metric must hand out the shared font of the type scale
    // and not a copy that looks the same.
    EXPECT_EQ(&VTMetric::valueFont(VTMetricProminence::hero), &VTFont::metricHero());
    EXPECT_EQ(&VTMetric::valueFont(VTMetricProminence::primary), &VTFont::metricPrimary());
    EXPECT_EQ(&VTMetric::valueFont(VTMetricProminence::secondary), &VTFont::metricSecondary());
    // Without a tint the value takes the primary text colour and the icon the quieter secondary
    // one. A given tint is passed through unchanged.
    EXPECT_EQ(VTMetric::valueColor(std::nullopt), VTPalette::primaryText);
    EXPECT_EQ(VTMetric::valueColor(VTPalette::focused), VTPalette::focused);
    EXPECT_EQ(VTMetric::iconColor(std::nullopt), VTPalette::secondaryText);

    // The parts are joined with a comma and a space. A missing third part adds no separator, so
    // the spoken text does not end in a comma.
    EXPECT_EQ(VTMetric::accessibilityLabel(QStringLiteral("Focused"), QStringLiteral("42m"), std::nullopt),
        QStringLiteral("Focused, 42m"));
    EXPECT_EQ(VTMetric::accessibilityLabel(
                  QStringLiteral("Focused"), QStringLiteral("42m"), QStringLiteral("Longest block 12m")),
        QStringLiteral("Focused, 42m, Longest block 12m"));
}

TEST(MetricTest, WidgetSpeaksTheLabelAsWrittenAndTheHelpAsHint)
{
    // Creates a real widget, so a QApplication must exist before this test runs.
    VTMetric metric(QStringLiteral("Focus score"), QStringLiteral("87%"), VTMetricProminence::primary);
    EXPECT_EQ(metric.accessibleName(), QStringLiteral("Focus score, 87%"));
    EXPECT_TRUE(metric.accessibleDescription().isEmpty());
    EXPECT_TRUE(metric.toolTip().isEmpty());
    // The same help text goes to two places: the tooltip for the mouse and the accessible
    // description for a screen reader. Until it is set both stay empty.
    metric.setHelp(QStringLiteral("Focused over scored time"));
    EXPECT_EQ(metric.accessibleDescription(), QStringLiteral("Focused over scored time"));
    EXPECT_EQ(metric.toolTip(), QStringLiteral("Focused over scored time"));
}

// The style carries pointers to the shared fonts, so the expected values are addresses. Emphasis
// changes both fonts and the label colour, while the value colour is the same in both styles.
TEST(ValueRowTest, StylesAndLabel)
{
    const auto plain = VTValueRow::style(false);
    EXPECT_EQ(plain.labelFont, &VTFont::body());
    EXPECT_EQ(plain.labelColor, VTPalette::secondaryText);
    EXPECT_EQ(plain.valueFont, &VTFont::metricSmall());
    EXPECT_EQ(plain.valueColor, VTPalette::primaryText);
    const auto emphasised = VTValueRow::style(true);
    EXPECT_EQ(emphasised.labelFont, &VTFont::bodyMedium());
    EXPECT_EQ(emphasised.labelColor, VTPalette::primaryText);
    EXPECT_EQ(emphasised.valueFont, &VTFont::metricSecondary());
    EXPECT_EQ(emphasised.valueColor, VTPalette::primaryText);
    EXPECT_EQ(VTValueRow::accessibilityLabel(QStringLiteral("Neutral"), QStringLiteral("5m")),
        QStringLiteral("Neutral, 5m"));
}

// Several states can hold at once, and the table fixes which one wins. For the fill, selection
// beats hovering. For the border, focus beats selection, and selection beats increased contrast.
TEST(InteractiveRowTest, LookByState)
{
    struct Case
    {
        bool selected, hovering, focused, contrast;
        VTColor fill, border;
        qreal width;
    };
    // A hovered row gets a weaker fill than a selected one, so the selection stays recognisable
    // while the pointer moves over the list.
    const VTColor hoverFill = VTPalette::mutedFill.withOpacity(0.7f);
    const Case cases[] = {
        {false, false, false, false, VTPalette::clear, VTPalette::clear, 1},
        {false, true, false, false, hoverFill, VTPalette::clear, 1},
        {true, false, false, false, VTPalette::hoverFill, VTPalette::hairline, 1},
        {true, true, false, false, VTPalette::hoverFill, VTPalette::hairline, 1},
        {true, false, true, false, VTPalette::hoverFill, VTPalette::accent, 2},
        {false, false, true, true, VTPalette::clear, VTPalette::accent, 2},
        {false, false, false, true, VTPalette::clear, VTPalette::hairline.withOpacity(0.6f), 1},
        {true, false, false, true, VTPalette::hoverFill, VTPalette::hairline, 1},
    };
    for (const Case& c : cases) {
        const VTLook look = VTInteractiveRow::look(c.selected, c.hovering, c.focused, c.contrast);
        // The four flags are streamed without separators, so a failure shows for example 1010 for
        // a row that is selected and focused.
        EXPECT_EQ(look.fill, c.fill) << c.selected << c.hovering << c.focused << c.contrast;
        EXPECT_EQ(look.border, c.border) << c.selected << c.hovering << c.focused << c.contrast;
        // The width is compared in each row, even where the border is clear. It stays 1 there and
        // grows to 2 under focus alone.
        EXPECT_EQ(look.borderWidth, c.width) << c.selected << c.hovering << c.focused << c.contrast;
    }
}

namespace {

// The id doubles as the label, so one short name serves both the summaries, which read the label,
// and the emphasis test, which matches the id.
VTProportion part(const char* id, double value)
{
    return {QString::fromLatin1(id), QString::fromLatin1(id), value, VTPalette::focused, {}};
}

} // namespace

TEST(ProportionBarTest, Widths)
{
    const QList<VTProportion> parts {part("Focused", 30), part("Neutral", 0), part("Distracted", 10)};
    EXPECT_DOUBLE_EQ(VTProportionBar::totalValue(parts), 40);
    // Gaps are 2 points wide and stand between positive parts. Two such parts need one gap, so 101
    // minus 2 leaves 99, and 30 of 40 gives 74.25. If the zero part claimed a gap too, 97 would
    // remain and the result would be 72.75.
    EXPECT_DOUBLE_EQ(VTProportionBar::segmentWidth(parts[0], 101, parts), 74.25);
    EXPECT_DOUBLE_EQ(VTProportionBar::segmentWidth(parts[1], 101, parts), 0);
    EXPECT_DOUBLE_EQ(VTProportionBar::segmentWidth(parts[2], 101, parts), 24.75);

    // A tiny positive part keeps 2 points; negative values count as nothing.
    const QList<VTProportion> tiny {part("Big", 1000), part("Tiny", 0.01), part("Negative", -50)};
    // The -50 is left out of the sum and not subtracted. Otherwise the total would be 950.01 and
    // the shares of the other parts would add up to more than the whole.
    EXPECT_DOUBLE_EQ(VTProportionBar::totalValue(tiny), 1000.01);
    // The exact share would be 0.01 of 1000.01 over 98 points, about 0.001 and thus invisible. The
    // minimum of 2 lifts it, so segments can add up to slightly more than the bar.
    EXPECT_DOUBLE_EQ(VTProportionBar::segmentWidth(tiny[1], 100, tiny), 2);
    EXPECT_DOUBLE_EQ(VTProportionBar::segmentWidth(tiny[2], 100, tiny), 0);

    // Nothing to divide: every width is 0, also on a bar too narrow for its gaps.
    const QList<VTProportion> none {part("A", 0), part("B", -1)};
    EXPECT_DOUBLE_EQ(VTProportionBar::segmentWidth(none[0], 100, none), 0);
    // Two positive parts need a gap of 2, which is more than the bar's single point. The space
    // left must not turn into a negative width, and the positive part still receives its minimum
    // of 2.
    EXPECT_DOUBLE_EQ(VTProportionBar::segmentWidth(parts[0], 1, parts), 2);
    EXPECT_DOUBLE_EQ(VTProportionBar::segmentWidth(parts[0], 0, {parts[0]}), 2);
    // A single part has no neighbour and so no gap, and it fills the bar completely: 60 of 60.
    EXPECT_DOUBLE_EQ(VTProportionBar::segmentWidth(parts[0], 60, {parts[0]}), 60);
}

TEST(ProportionBarTest, Summaries)
{
    // An empty list and a list without a positive value say the same thing. This also keeps the
    // percentages from being divided by a total of zero.
    EXPECT_EQ(VTProportionBar::accessibilitySummary({}), QStringLiteral("No time recorded"));
    EXPECT_EQ(VTProportionBar::accessibilitySummary({part("A", 0), part("B", -3)}),
        QStringLiteral("No time recorded"));
    // The zero part is not mentioned at all, and it does not change the shares of the others: 30
    // of 40 is 75 and 10 of 40 is 25.
    EXPECT_EQ(VTProportionBar::accessibilitySummary(
                  {part("Focused", 30), part("Neutral", 0), part("Distracted", 10)}),
        QStringLiteral("Focused 75 percent, Distracted 25 percent"));
    // Parts are rounded separately and the remainder is not handed out, so three equal thirds read
    // 33 each and add up to 99.
    EXPECT_EQ(VTProportionBar::accessibilitySummary({part("A", 1), part("B", 1), part("C", 1)}),
        QStringLiteral("A 33 percent, B 33 percent, C 33 percent"));
    // Halves round up: 1 of 8 is 12.5 and becomes 13, 7 of 8 is 87.5 and becomes 88. The sum of
    // 101 is accepted.
    EXPECT_EQ(VTProportionBar::accessibilitySummary({part("Eighth", 1), part("Rest", 7)}),
        QStringLiteral("Eighth 13 percent, Rest 88 percent"));
}

// The emphasis is matched against the part's id. Without one, nothing is dimmed. With one, parts
// that do not match drop to an opacity of 0.34 and the matching part keeps its colour.
TEST(ProportionBarTest, EmphasisDimsTheOthers)
{
    const VTProportion focused = part("focused", 1);
    EXPECT_EQ(VTProportionBar::segmentColor(focused, std::nullopt), VTPalette::focused);
    EXPECT_EQ(VTProportionBar::segmentColor(focused, QStringLiteral("focused")), VTPalette::focused);
    EXPECT_EQ(VTProportionBar::segmentColor(focused, QStringLiteral("other")),
        VTPalette::focused.withOpacity(0.34f));
}

TEST(DisclosureTest, ValueAngleAndChip)
{
    EXPECT_EQ(VTDisclosure::accessibilityValue(true), QStringLiteral("Expanded"));
    EXPECT_EQ(VTDisclosure::accessibilityValue(false), QStringLiteral("Collapsed"));
    // The chevron points right when closed, and a quarter turn makes it point down when open.
    EXPECT_EQ(VTDisclosure::chevronAngle(true), 90);
    EXPECT_EQ(VTDisclosure::chevronAngle(false), 0);
    EXPECT_EQ(
        VTStateChip::accessibilityLabel(QStringLiteral("Focused"), std::nullopt), QStringLiteral("Focused"));
    EXPECT_EQ(VTStateChip::accessibilityLabel(QStringLiteral("Focused"), QStringLiteral("42m")),
        QStringLiteral("Focused, 42m"));
}

// Fill and border are derived from the tone's own colour at 0.12 and 0.18, so a new tone needs
// just one colour. The neutral tone uses the platform's label colour, not VTPalette::neutral,
// which is the blue of the activity categories.
TEST(StatusBadgeTest, ToneColours)
{
    const std::pair<QuellmarchStatusTone, VTColor> cases[] = {
        {QuellmarchStatusTone::accent, VTPalette::amber},
        {QuellmarchStatusTone::success, VTPalette::green},
        {QuellmarchStatusTone::warning, VTPalette::gold},
        {QuellmarchStatusTone::danger, VTPalette::red},
        {QuellmarchStatusTone::neutral, VTPalette::platformSecondaryLabel},
        {QuellmarchStatusTone::focused, VTPalette::green},
        {QuellmarchStatusTone::distracted, VTPalette::red},
        {QuellmarchStatusTone::unclassified, VTPalette::purple},
    };
    for (const auto& [tone, color] : cases) {
        EXPECT_EQ(StatusBadge::toneColor(tone), color) << static_cast<int>(tone);
        const VTLook look = StatusBadge::look(tone);
        EXPECT_EQ(look.fill, color.withOpacity(0.12f));
        EXPECT_EQ(look.border, color.withOpacity(0.18f));
        EXPECT_EQ(look.label, color);
    }
    // The neutral tone follows the platform's colour, which differs by appearance.
    EXPECT_NE(StatusBadge::toneColor(QuellmarchStatusTone::neutral).resolved(VTColorScheme::light),
        StatusBadge::toneColor(QuellmarchStatusTone::neutral).resolved(VTColorScheme::dark));
}

TEST(ButtonStyleTest, PrimaryByState)
{
    struct Case
    {
        bool enabled, pressed, hovered;
        VTColor fill, border, label;
    };
    const VTColor fill = VTPalette::primaryButtonFill;
    // These rows are for the enabled button. Pressed wins over hovered, so the last two rows are
    // equal. Hovering changes the fill but leaves the border at 0.72.
    const Case cases[] = {
        {true, false, false, fill, fill.withOpacity(0.72f), VTPalette::primaryButtonLabel},
        {true, false, true, fill.withOpacity(0.91f), fill.withOpacity(0.72f), VTPalette::primaryButtonLabel},
        {true, true, false, fill.withOpacity(0.82f), fill.withOpacity(0.95f), VTPalette::primaryButtonLabel},
        {true, true, true, fill.withOpacity(0.82f), fill.withOpacity(0.95f), VTPalette::primaryButtonLabel},
    };
    for (const Case& c : cases) {
        const VTLook look = PrimaryButtonStyle::look(c.enabled, c.pressed, c.hovered);
        EXPECT_EQ(look.fill, c.fill) << c.pressed << c.hovered;
        EXPECT_EQ(look.border, c.border) << c.pressed << c.hovered;
        EXPECT_EQ(look.label, c.label) << c.pressed << c.hovered;
        EXPECT_EQ(look.borderWidth, 1);
        EXPECT_EQ(look.opacity, 1);
    }
    // Disabled ignores pressed and hover.
    for (bool pressed : {false, true}) {
        // Runs through the four combinations of the two flags, so a disabled button cannot react
        // to the pointer by accident. Its look is built from amber and not from the normal button
        // fill.
        for (bool hovered : {false, true}) {
            const VTLook look = PrimaryButtonStyle::look(false, pressed, hovered);
            EXPECT_EQ(look.fill, VTPalette::amber.withOpacity(0.16f));
            EXPECT_EQ(look.border, VTPalette::amber.withOpacity(0.32f));
            EXPECT_EQ(look.label, VTPalette::amber.withOpacity(0.85f));
        }
    }
}

TEST(ButtonStyleTest, SecondaryAndDestructiveByState)
{
    struct Case
    {
        bool enabled, pressed;
        // The braces below fill a VTLook in the order fill, border, border width, label,
        // underline, opacity. Inserting a field into that struct shifts the values in this table.
        VTLook secondary, destructive;
    };
    const VTColor red = VTPalette::red;
    // The two styles show the disabled state differently. Secondary lowers the opacity to 0.62,
    // while destructive keeps 1.0 and weakens its border from 0.24 to 0.10. Both switch the label
    // to the tertiary text colour.
    const Case cases[] = {
        {true, false, {VTPalette::controlBackground, VTPalette::hairline, 1, VTPalette::primaryText, {}, 1.0},
            {red.withOpacity(0.07f), red.withOpacity(0.24f), 1, red, {}, 1.0}},
        {true, true, {VTPalette::hoverFill, VTPalette::hairline, 1, VTPalette::primaryText, {}, 1.0},
            {red.withOpacity(0.14f), red.withOpacity(0.24f), 1, red, {}, 1.0}},
        {false, false,
            {VTPalette::controlBackground, VTPalette::hairline, 1, VTPalette::tertiaryText, {}, 0.62},
            {red.withOpacity(0.07f), red.withOpacity(0.10f), 1, VTPalette::tertiaryText, {}, 1.0}},
        // The fill follows the pressed flag alone, enabled or not.
        {false, true, {VTPalette::hoverFill, VTPalette::hairline, 1, VTPalette::tertiaryText, {}, 0.62},
            {red.withOpacity(0.14f), red.withOpacity(0.10f), 1, VTPalette::tertiaryText, {}, 1.0}},
    };
    for (const Case& c : cases) {
        // Compares complete looks, so a field that is not meant to react to a state, such as the
        // border width, is checked along with the rest.
        EXPECT_EQ(VTSecondaryButtonStyle::look(c.enabled, c.pressed), c.secondary) << c.enabled << c.pressed;
        EXPECT_EQ(VTDestructiveButtonStyle::look(c.enabled, c.pressed), c.destructive)
            << c.enabled << c.pressed;
    }
    EXPECT_EQ(VTSecondaryButtonStyle::font().pixelSize(), 14);
    EXPECT_EQ(VTSecondaryButtonStyle::font().weight(), QFont::Medium);
    EXPECT_EQ(VTDestructiveButtonStyle::font().weight(), QFont::DemiBold);
}

TEST(ButtonStyleTest, LinkByState)
{
    const VTColor tint = VTPalette::amber;
    struct Case
    {
        bool enabled, pressed, hovered;
        VTColor label, underline;
    };
    // The underline appears when the link is enabled and hovered, and then takes the same colour
    // as the label, including the 0.7 of the pressed state. A disabled link ignores the pointer
    // and the tint.
    const Case cases[] = {
        {true, false, false, tint, VTPalette::clear},
        {true, false, true, tint, tint},
        {true, true, false, tint.withOpacity(0.7f), VTPalette::clear},
        {true, true, true, tint.withOpacity(0.7f), tint.withOpacity(0.7f)},
        {false, false, true, VTPalette::tertiaryText, VTPalette::clear},
        {false, true, true, VTPalette::tertiaryText, VTPalette::clear},
    };
    for (const Case& c : cases) {
        const VTLook look = VTLinkButtonStyle::look(tint, c.enabled, c.pressed, c.hovered);
        EXPECT_EQ(look.label, c.label) << c.enabled << c.pressed << c.hovered;
        EXPECT_EQ(look.underline, c.underline) << c.enabled << c.pressed << c.hovered;
        // A link paints no background in the states tested here, so the label and the underline
        // carry all of its feedback.
        EXPECT_TRUE(look.fill.isClear());
    }
}

TEST(FocusScoreNoteTest, Messages)
{
    const QString calculate
        = QStringLiteral("Record Focused or Distracted activity to calculate a focus score.");
    const QString minute = QStringLiteral(
        "Record at least one minute of Focused or Distracted activity to show a focus score.");
    const struct
    {
        // Counted in seconds: 60 is the one minute that the message speaks of. The limit is
        // inclusive, so 59.9 still gets the note and 60 does not.
        double scored;
        bool hasScore;
        // nullopt means that there is nothing to explain and no note is due.
        std::optional<QString> message;
    } cases[] = {
        {30, true, minute},
        {59.9, true, minute},
        {60, true, std::nullopt},
        {3600, true, std::nullopt},
        {300, false, calculate},
        {0, false, calculate},
        {0, true, minute},
    };
    // Whether a score exists is decided first. With 300 seconds but no score the advice is to
    // record activity, although the minute has long been reached. The time matters once a score
    // exists, even at 0 seconds.
    for (const auto& c : cases)
        EXPECT_EQ(FocusScoreUnavailableNote::message(c.scored, c.hasScore), c.message)
            << c.scored << c.hasScore;
    EXPECT_EQ(FocusScoreUnavailableNote::accessibilityLabel(minute),
        QStringLiteral("Focus score, not enough data. ") + minute);
}

// The four combinations of both inputs. The flag for the app icon wins over a given symbol, and
// without either there is no icon at all.
TEST(EmptyStateTest, IconChoice)
{
    using Icon = QuellmarchEmptyState::Icon;
    EXPECT_EQ(QuellmarchEmptyState::icon(true, QStringLiteral("book.closed")), Icon::appIcon);
    EXPECT_EQ(QuellmarchEmptyState::icon(true, std::nullopt), Icon::appIcon);
    EXPECT_EQ(QuellmarchEmptyState::icon(false, QStringLiteral("book.closed")), Icon::symbolTile);
    EXPECT_EQ(QuellmarchEmptyState::icon(false, std::nullopt), Icon::none);
}

TEST(RowLooksTest, HoverableNavigationAndInputField)
{
    EXPECT_EQ(HoverableRowModifier::look(true, false).fill, VTPalette::amber.withOpacity(0.11f));
    // The second flag has no effect once the first is set, so pointing at such a row does not
    // change it. With the first flag off, the second one gives a fill without a border.
    EXPECT_EQ(HoverableRowModifier::look(true, true), HoverableRowModifier::look(true, false));
    EXPECT_EQ(HoverableRowModifier::look(true, false).border, VTPalette::amber.withOpacity(0.38f));
    EXPECT_EQ(HoverableRowModifier::look(false, true).fill,
        VTPalette::platformUnemphasizedSelection.withOpacity(0.7f));
    EXPECT_TRUE(HoverableRowModifier::look(false, true).border.isClear());
    EXPECT_TRUE(HoverableRowModifier::look(false, false).fill.isClear());

    // The same inputs as for VTInteractiveRow, but the rules differ: increased contrast adds a
    // border to a selected row alone, and a plain hover uses 0.75 instead of 0.7.
    struct Nav
    {
        bool selected, hovering, focused, contrast;
        VTColor fill, border;
        qreal width;
    };
    const Nav cases[] = {
        {false, false, false, false, VTPalette::clear, VTPalette::clear, 0},
        {false, true, false, false, VTPalette::mutedFill.withOpacity(0.75f), VTPalette::clear, 0},
        {true, true, false, false, VTPalette::hoverFill, VTPalette::clear, 0},
        {true, false, true, false, VTPalette::hoverFill, VTPalette::amber, 2},
        {true, false, true, true, VTPalette::hoverFill, VTPalette::amber, 2},
        {true, false, false, true, VTPalette::hoverFill, VTPalette::hairline, 1},
        {false, false, false, true, VTPalette::clear, VTPalette::clear, 0},
    };
    for (const Nav& c : cases) {
        const VTLook look = VTNavigationRow::look(c.selected, c.hovering, c.focused, c.contrast);
        EXPECT_EQ(look.fill, c.fill) << c.selected << c.hovering << c.focused << c.contrast;
        EXPECT_EQ(look.border, c.border) << c.selected << c.hovering << c.focused << c.contrast;
        // The width of a clear border cannot be seen, so it is not compared. The zeros in those
        // rows are therefore not checked.
        if (!c.border.isClear()) {
            EXPECT_EQ(look.borderWidth, c.width);
        }
    }
    EXPECT_EQ(VTNavigationRow::iconColor(true), VTPalette::amber);
    EXPECT_EQ(VTNavigationRow::iconColor(false), VTPalette::secondaryText);
    EXPECT_EQ(VTNavigationRow::titleColor(true), VTPalette::primaryText);
    // Selection changes the weight of the title as well as the fill and the icon colour, so it can
    // be told apart without relying on colour.
    EXPECT_EQ(VTNavigationRow::titleFont(true).weight(), QFont::DemiBold);
    EXPECT_EQ(VTNavigationRow::titleFont(false).weight(), QFont::Normal);

    EXPECT_EQ(VTInputFieldModifier::look(false).border, VTPalette::hairline);
    EXPECT_EQ(VTInputFieldModifier::look(false).borderWidth, 1.0);
    // The flag makes the border both darker and thicker, 1.5 instead of 1.
    EXPECT_EQ(VTInputFieldModifier::look(true).border, VTPalette::strongBorder);
    EXPECT_EQ(VTInputFieldModifier::look(true).borderWidth, 1.5);
    EXPECT_EQ(VTInputFieldModifier::look(true).fill, VTPalette::controlBackground);
}

TEST(SessionTimerTest, SpokenSummaryAndPauseLine)
{
    using Mode = VTSessionTimer::Mode;
    // The sentence is built from the state, the clock with the word for the mode, and the pause.
    // The 90 seconds pass through the compact duration and become 1m 30s.
    EXPECT_EQ(
        VTSessionTimer::spokenSummary(QStringLiteral("Paused"), QStringLiteral("12:00"), Mode::elapsed, 90.0),
        QStringLiteral("Paused, 12:00 elapsed, paused for 1m 30s"));
    // Without a pause value the last part is dropped together with its comma.
    EXPECT_EQ(VTSessionTimer::spokenSummary(
                  QStringLiteral("Paused"), QStringLiteral("12:00"), Mode::elapsed, std::nullopt),
        QStringLiteral("Paused, 12:00 elapsed"));
    EXPECT_EQ(VTSessionTimer::spokenSummary(
                  QStringLiteral("Running"), QStringLiteral("24:10"), Mode::countdown, 0.4),
        QStringLiteral("Running, 24:10 remaining, paused for <1s"));

    // The pause line at the boundaries of the compact duration.
    const std::pair<double, const char*> pauses[] = {
        {0, "Paused for 0s"},
        {0.4, "Paused for <1s"},
        {59.4, "Paused for 59s"},
        {59.5, "Paused for 1m"},
        {3599.4, "Paused for 59m 59s"},
        {3599.5, "Paused for 1h"},
        {3600, "Paused for 1h"},
        {3660, "Paused for 1h 1m"},
        {-5, "Paused for 0s"},
        {std::numeric_limits<double>::quiet_NaN(), "Paused for 0s"},
        {std::numeric_limits<double>::infinity(), "Paused for 0s"},
    };
    // Seconds are rounded before they are split into units. So 59.5 becomes 60 and reads 1m, and
    // 3599.5 becomes a full hour, while 3599.4 stays at 59m 59s. Units of zero are left out. A
    // positive 0.4 reads <1s and not 0s. Negative, infinite and NaN inputs count as 0.
    for (const auto& [seconds, text] : pauses)
        EXPECT_EQ(VTSessionTimer::pausedText(seconds), QString::fromUtf8(text)) << seconds;
    // No pause gives no text at all, unlike a pause of 0, which gives a line. Callers must test
    // for the value being present and not for it being above zero.
    EXPECT_EQ(VTSessionTimer::pausedText(std::nullopt), std::nullopt);
    // A pause of zero is still something to say.
    EXPECT_EQ(VTSessionTimer::spokenSummary(
                  QStringLiteral("Paused"), QStringLiteral("00:00"), Mode::countdown, 0.0),
        QStringLiteral("Paused, 00:00 remaining, paused for 0s"));
    EXPECT_EQ(VTSessionTimer::word(Mode::countdown), QStringLiteral("remaining"));
    EXPECT_EQ(VTSessionTimer::word(Mode::elapsed), QStringLiteral("elapsed"));
}

TEST(SessionTimerTest, PausedLookAndRing)
{
    EXPECT_EQ(VTSessionTimer::badge(true).systemImage, QStringLiteral("pause.fill"));
    EXPECT_EQ(VTSessionTimer::badge(true).tone, QuellmarchStatusTone::warning);
    EXPECT_EQ(VTSessionTimer::badge(false).systemImage, QStringLiteral("record.circle.fill"));
    EXPECT_EQ(VTSessionTimer::badge(false).tone, QuellmarchStatusTone::success);
    // Exact comparison of doubles works here because the same literal comes back without any
    // arithmetic in between.
    EXPECT_EQ(VTSessionTimer::clockOpacity(true), 0.74);
    EXPECT_EQ(VTSessionTimer::clockOpacity(false), 1.0);
    EXPECT_EQ(VTSessionTimer::arcOpacity(true), 0.58);
    EXPECT_EQ(VTSessionTimer::arcOpacity(false), 1.0);
    // A ring needs an end to run towards. A countdown has one, while elapsed time is open-ended.
    EXPECT_TRUE(VTSessionTimer::showsRing(VTSessionTimer::Mode::countdown));
    EXPECT_FALSE(VTSessionTimer::showsRing(VTSessionTimer::Mode::elapsed));

    // From 12 o'clock, clockwise (negative in Qt's angles).
    const auto quarter = VTSessionTimer::arc(0.25);
    // Qt measures angles counter-clockwise from 3 o'clock, so 90 is the top of the circle.
    EXPECT_EQ(quarter.startDegrees, 90);
    // A quarter of 360 is 90, and the minus sign makes it run clockwise. The values are whole
    // degrees, whereas QPainter::drawArc expects sixteenths of a degree.
    EXPECT_EQ(quarter.spanDegrees, -90);
    EXPECT_EQ(VTSessionTimer::arc(1).spanDegrees, -360);
    EXPECT_EQ(VTSessionTimer::arc(0).spanDegrees, 0);
}

TEST(SettingsTest, HeadingLines)
{
    EXPECT_FALSE(VTSettingsSection::hasHeading(std::nullopt, std::nullopt));
    EXPECT_TRUE(VTSettingsSection::hasHeading(std::nullopt, QStringLiteral("Only subtitle")));
    const auto withEmptySubtitle = VTSectionHeader::linesFor(QStringLiteral("Title"), QString());
    // ASSERT and not EXPECT, because the next lines read index 1. If the line were missing, going
    // on would read past the end of the list. The count also shows that an empty subtitle still
    // takes up a line.
    ASSERT_EQ(withEmptySubtitle.size(), 2);
    EXPECT_EQ(withEmptySubtitle[1].style.font, VTFont::caption());
    EXPECT_EQ(withEmptySubtitle[1].color, VTPalette::secondaryText);
    // A subtitle that is absent, as opposed to empty, produces no second line.
    EXPECT_EQ(VTSectionHeader::linesFor(QStringLiteral("Title"), std::nullopt).size(), 1);
}
