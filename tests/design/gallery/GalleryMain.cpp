// Renders the design kit's components in both appearances to PNG files.
#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"
#include "app/design/containers/PageHeader.h"
#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/SectionCard.h"
#include "app/design/containers/VTLargeSurface.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSection.h"
#include "app/design/containers/VTSectionHeader.h"
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/FocusScoreUnavailableNote.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTMetric.h"
#include "app/design/controls/VTPrivacyNote.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/design/controls/VTStateChip.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/rows/HoverableRowModifier.h"
#include "app/design/rows/VTInteractiveRow.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/design/rows/VTValueRow.h"
#include "app/design/shell/VTAppShell.h"
#include "app/design/shell/VTGreetingHeader.h"
#include "app/design/shell/VTSessionTimer.h"
#include "app/format/VTFormat.h"
#include "app/platform/fakes/FakeApplicationCatalog.h"
#include "app/platform/linux/fakes/FakeApplicationIcons.h"
#include "app/visuals/view/ActivityIconView.h"
#include "app/visuals/view/ApplicationIconCache.h"
#include "app/visuals/view/AttentionTimelineView.h"
#include "app/visuals/view/CurrentActivityLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A sheet of captioned specimens on the content colour.
class Sheet : public VTWidget
{
public:
    // The stretch is the first item and has to stay the last one, because add() takes the index of
    // the last item as its insertion point. An item appended after it would end up as that last
    // item, and later specimens would go between the two. When the sheet is taller than its
    // content, the stretch takes the surplus, so the specimens stay packed at the top.
    Sheet()
    {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(24, 24, 24, 24);
        m_layout->setSpacing(10);
        m_layout->addStretch(1);
    }

    // Places a caption with one specimen below it at the end of the sheet; the layout makes the
    // specimen a child, so it is deleted with the sheet. The alignment counts only for a specimen
    // without a fixed width, since a fixed-width one is put at the left edge. With the default
    // empty alignment the specimen may fill the sheet's width.
    void add(const QString& caption, QWidget* specimen, Qt::Alignment alignment = {})
    {
        auto* label = new VTTextBlock(this);
        VTTextLine line;
        line.text = caption;
        line.style.font = VTFont::footnote();
        // This is the palette entry, not a resolved colour, so the caption can follow a change
        // from light to dark after the sheet was built.
        line.color = VTPalette::tertiaryText;
        label->setLines({line});
        // Everything goes above the closing stretch.
        const int at = m_layout->count() - 1;
        // The three inserts count up from one index, so their order matters. On a fresh sheet the
        // stretch is item 0 and the index is 0: the gap becomes item 0, the caption item 1, the
        // specimen item 2, and the stretch moves to 3. The next call then starts at 3.
        m_layout->insertSpacing(at, 6);
        m_layout->insertWidget(at + 1, label);
        // setFixedWidth() makes both limits equal, say 420 and 420, whereas an untouched widget
        // has a minimum of 0 and a very large maximum. The width therefore has to be set before
        // the specimen is handed to add(); setting it afterwards would leave the specimen in the
        // other branch.
        if (specimen->minimumWidth() == specimen->maximumWidth()) {
            // A fixed-width specimen sits in a row so that its height follows
            // its own width rather than the sheet's.
            auto* row = new QWidget(this);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(specimen);
            // Takes the room to the right of the specimen. On a sheet 560 wide the margins leave
            // 512, so a specimen 420 wide leaves 92 for this stretch.
            layout->addStretch(1);
            m_layout->insertWidget(at + 2, row);
        } else {
            m_layout->insertWidget(at + 2, specimen, 0, alignment);
        }
    }

    // Lines up several specimens under one caption by wrapping them in a holder and passing that
    // to add(). The holder has no fixed width, so add() lets it span the sheet, while the closing
    // stretch keeps the specimens together at the left.
    void addRow(const QString& caption, const QList<QWidget*>& specimens, int spacing = 12)
    {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        // Top alignment lets specimens of different heights keep their own height. Without it the
        // row could stretch the shorter ones to match the tallest, and the picture would no longer
        // show their natural size.
        for (QWidget* w : specimens)
            layout->addWidget(w, 0, Qt::AlignTop);
        layout->addStretch(1);
        add(caption, row);
    }

protected:
    // Resolves the background on each paint instead of storing a colour, which lets one sheet be
    // grabbed first in light and then in dark mode without being rebuilt.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::contentBackground.resolved());
    }

private:
    QVBoxLayout* m_layout;
};

// Puts a widget into its hover look without a real pointer by sending it an enter event. Delivery
// is synchronous, so the event can live on the stack and the widget has handled it on return. No
// leave event follows, so the hover look is still there when the page is grabbed later.
void hover(QWidget* widget)
{
    // The three points are the local, window and global positions. They are equal here because the
    // widget is not on a screen yet and just needs a point inside itself.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(widget, &enter);
}

// Returns the widget it was given, so that a width can be set inside the argument list of add() or
// addRow(). The equal limits it leaves behind are also what add() looks for when it decides to
// wrap a specimen in a row.
QWidget* fixedWidth(QWidget* widget, int width)
{
    widget->setFixedWidth(width);
    return widget;
}

// Builds a one-line text block as filler for containers. It has no parent yet, so the caller must
// pass it to a container or layout that takes it over.
QWidget* textContent(const QString& text)
{
    auto* block = new VTTextBlock;
    VTTextLine line;
    line.text = text;
    line.style.font = VTFont::body();
    line.color = VTPalette::secondaryText;
    block->setLines({line});
    return block;
}

// Wraps the filler text in a holder with margins, for the row specimens that need content with
// some padding around it. The layout makes the text a child of the holder; the holder itself is
// returned without a parent.
QWidget* rowContent(const QString& text)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(textContent(text));
    return holder;
}

// Collects the section, metric, value row and interactive row specimens. The sections have no
// fixed width and may span the sheet, while the metrics and rows get fixed widths so that their
// wrapping and fitting can be compared.
Sheet* foundation()
{
    auto* sheet = new Sheet;
    sheet->add(QStringLiteral("VTSection · flat"),
        new VTSection(QStringLiteral("Flat section"), QStringLiteral("No padding, no surface"),
            VTElevation::flat, new VTButton(VTButton::Kind::link, QStringLiteral("Edit")),
            textContent(QStringLiteral("Content lines up with the layout."))));
    sheet->add(QStringLiteral("VTSection · raised"),
        new VTSection(QStringLiteral("Raised section"),
            QStringLiteral("A subtitle that explains what this section holds and wraps when it "
                           "needs to, across as many lines as it takes."),
            VTElevation::raised, new VTButton(VTButton::Kind::secondary, QStringLiteral("Action")),
            textContent(QStringLiteral("Card content"))));
    // Title and subtitle are absent here, yet a button is still passed, so the picture shows what
    // the section does with an action when it has no heading to put it in.
    sheet->add(QStringLiteral("VTSection · inset, no heading"),
        new VTSection(std::nullopt, std::nullopt, VTElevation::inset,
            new VTButton(VTButton::Kind::link, QStringLiteral("Hidden")),
            textContent(QStringLiteral("Inset content without a heading row."))));
    // The last metric pairs a very long value with a width of 140, so it exercises the fitting of
    // text that is too wide. The others have values that are short for their boxes.
    sheet->addRow(QStringLiteral("VTMetric · hero, primary, secondary"),
        {fixedWidth(new VTMetric(QStringLiteral("Focused"), VTFormat::compactDuration(7530),
                        VTMetricProminence::hero, VTPalette::focused, QStringLiteral("checkmark.circle.fill"),
                        QStringLiteral("Help text"), QStringLiteral("Longest block 42m")),
             200),
            fixedWidth(new VTMetric(QStringLiteral("Focus score"), VTFormat::percentText(87.4),
                           VTMetricProminence::primary, std::nullopt, QStringLiteral("target")),
                150),
            fixedWidth(new VTMetric(QStringLiteral("Interruptions"), QStringLiteral("3"),
                           VTMetricProminence::secondary, VTPalette::distracted, QString(), std::nullopt,
                           QStringLiteral("meaningful")),
                120),
            fixedWidth(new VTMetric(QStringLiteral("Shrinks"), QStringLiteral("1234567890h 59m"),
                           VTMetricProminence::hero),
                140)});
    // Two value rows share one holder so that they are shown as a stacked pair under a single
    // caption. The holder gets the fixed width, and both rows follow it.
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->addWidget(new VTValueRow(
        QStringLiteral("Neutral"), QStringLiteral("12m 5s"), QStringLiteral("circle"), VTPalette::neutral));
    rowsLayout->addWidget(new VTValueRow(QStringLiteral("Total"), QStringLiteral("1h 20m"), QString(),
        VTPalette::neutral, true, QStringLiteral("Help")));
    sheet->add(QStringLiteral("VTValueRow · plain with symbol, emphasised"), fixedWidth(rows, 320));
    // Builds one row in a given combination of states. Selection and focus are constructor
    // arguments, but hover can only come from an event, so it is sent after the row exists.
    auto interactive = [](bool selected, bool focused, bool hovered) {
        auto* row = new VTInteractiveRow(selected, focused, 10, rowContent(QStringLiteral("Row")));
        if (hovered)
            hover(row);
        return fixedWidth(row, 110);
    };
    sheet->addRow(QStringLiteral("VTInteractiveRow · rest, hover, selected, focused, selected+focused"),
        {interactive(false, false, false), interactive(false, false, true), interactive(true, false, false),
            interactive(false, true, false), interactive(true, true, true)});
    return sheet;
}

Sheet* foundationParts()
{
    auto* sheet = new Sheet;
    // The amounts add up to 2701 and cover the extremes. In a bar 420 wide, a plain share gives
    // 1800 about 280 pixels, 600 about 93, 300 about 47, and the 1 only about 0.16, less than a
    // pixel; the last part is exactly 0. The specimens thus show how the bar treats a sliver and
    // an empty part.
    const QList<VTProportion> parts {
        {QStringLiteral("focused"), QStringLiteral("Focused"), 1800, VTPalette::focused, {}},
        {QStringLiteral("distracted"), QStringLiteral("Distracted"), 600, VTPalette::distracted, {}},
        {QStringLiteral("neutral"), QStringLiteral("Neutral"), 300, VTPalette::neutral, {}},
        {QStringLiteral("tiny"), QStringLiteral("Unclassified"), 1, VTPalette::unclassified, {}},
        {QStringLiteral("zero"), QStringLiteral("Ignored"), 0, VTPalette::ignored, {}},
    };
    sheet->add(QStringLiteral("VTProportionBar · 10 high"), fixedWidth(new VTProportionBar(parts, 10), 420));
    // The third argument names a part by its key, the first field of a proportion. It has to match
    // one of the keys in the list above, not the visible label.
    sheet->add(QStringLiteral("VTProportionBar · distracted emphasised, 16 high"),
        fixedWidth(new VTProportionBar(parts, 16, QStringLiteral("distracted")), 420));
    sheet->add(QStringLiteral("VTProportionBar · empty"), fixedWidth(new VTProportionBar({}, 10), 420));
    sheet->add(QStringLiteral("VTDisclosure · collapsed"),
        fixedWidth(new VTDisclosure(QStringLiteral("Advanced"), QStringLiteral("Rarely needed settings"),
                       false, textContent(QStringLiteral("Hidden content"))),
            420));
    sheet->add(QStringLiteral("VTDisclosure · expanded"),
        fixedWidth(new VTDisclosure(QStringLiteral("Details"), QString(), true,
                       textContent(QStringLiteral("Content shown 16 under the header."))),
            420));
    sheet->addRow(QStringLiteral("VTStateChip"),
        {new VTStateChip(QStringLiteral("Focused"), QStringLiteral("checkmark.circle.fill"),
             VTPalette::focused, QStringLiteral("42m")),
            new VTStateChip(QStringLiteral("Distracted"), QStringLiteral("exclamationmark.triangle.fill"),
                VTPalette::distracted, QStringLiteral("5m 3s")),
            new VTStateChip(
                QStringLiteral("Inactive"), QStringLiteral("moon.zzz.fill"), VTPalette::inactive)},
        18);
    return sheet;
}

// Fixture sessions for the attention timeline, from 14:00 UTC (15:00 in
// Berlin, whose clock the labels use).
const Date fixtureStart = Date(794152800.0);

// Builds one segment from offsets in seconds after fixtureStart; the end is derived as start plus
// length, so it cannot disagree with the duration. For example, start 900 and length 240 end at
// 1140, which is 14:19 UTC. A null source becomes an absent value, not an empty string.
TimelineSegment fixtureSegment(int n, double start, double length, const char* classification,
    const char* name, bool inactive = false, const char* source = nullptr)
{
    // The number is padded with zeros to twelve decimal digits to fill the last group of the id,
    // so 13 ends in 000000000013. Ids are therefore the same on each run, and two segments of one
    // session must not share a number.
    return TimelineSegment {
        QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'))),
        fixtureStart.addingSeconds(start), fixtureStart.addingSeconds(start + length), length,
        QString::fromUtf8(name), QString::fromLatin1(classification), inactive,
        source ? std::optional<QString>(QString::fromLatin1(source)) : std::nullopt};
}

// As recorded (a session whose stored version is not known): every class,
// an overlap and a short stretch.
AttentionTimelineInput recordedSession()
{
    // Each segment starts where the one before it ends: 0, 900, 1140, 1440, 1620, 2040, 2340, 2460
    // and 2465, with the last ending at 3600, a full hour. When changing a length, move the starts
    // after it as well. The 5-second segment is the short stretch: at a width of 560 it is worth
    // less than one pixel.
    AttentionTimelineInput input;
    input.segments = {fixtureSegment(1, 0, 900, "focused", "Preview"),
        fixtureSegment(2, 900, 240, "distracting", "YouTube"),
        fixtureSegment(3, 1140, 300, "neutral", "Files"),
        fixtureSegment(4, 1440, 180, "unclassified", "Terminal"),
        fixtureSegment(5, 1620, 420, "focused", "Notes"),
        fixtureSegment(6, 2040, 300, "focused", "Notes", true),
        fixtureSegment(7, 2340, 120, "ignored", "Music"), fixtureSegment(8, 2460, 5, "distracting", "Mail"),
        fixtureSegment(9, 2465, 1135, "focused", "Anki")};
    return input;
}

// Version 3 with studying away and a break over time without input.
AttentionTimelineInput versionThreeSession()
{
    // The segments run without a gap from 0 to 4800, the same figure as the timer duration below,
    // so the two have to be changed together.
    AttentionTimelineInput input;
    input.segments = {fixtureSegment(11, 0, 1200, "focused", "Zotero"),
        fixtureSegment(12, 1200, 1800, "focused", "Zotero", true),
        fixtureSegment(13, 3000, 300, "distracting", "Reddit", false, "website"),
        fixtureSegment(14, 3300, 600, "ignored", "Sleep", true, "system"),
        fixtureSegment(15, 3900, 900, "neutral", "Calendar")};
    input.calculationVersion = TrackingCalculationVersion::v3;
    input.timerDuration = 4800;
    input.sessionStart = fixtureStart;
    // Both intervals lie inside segment 12, which covers 1200 to 3000 and is marked inactive. They
    // leave three stretches of 100 seconds unconfirmed: 1200 to 1300, 2300 to 2400 and 2900 to
    // 3000. Their ids use 9000 in the fourth group where segments use 8000, so the two kinds
    // cannot collide.
    input.confirmedIntervals
        = {ConfirmedStudyInterval {QUuid(QStringLiteral("{00000000-0000-4000-9000-000000000001}")),
               fixtureStart.addingSeconds(1300), fixtureStart.addingSeconds(2300),
               ConfirmedStudyState::passiveStudy, ConfirmedStudyStateSource::returnPrompt},
            ConfirmedStudyInterval {QUuid(QStringLiteral("{00000000-0000-4000-9000-000000000002}")),
                fixtureStart.addingSeconds(2400), fixtureStart.addingSeconds(2900),
                ConfirmedStudyState::confirmedBreak, ConfirmedStudyStateSource::returnPrompt}};
    return input;
}

// Fixes time zone, locale and width so that the labels do not depend on the machine that draws the
// gallery. It returns the view's own type instead of QWidget, because attentionTimeline() still
// has to set hover and selection on some of the views.
AttentionTimelineView* timeline(const AttentionTimelineInput& input, AttentionTimelineOptions options)
{
    auto* view = new AttentionTimelineView(input, options);
    view->setTimeZone(QTimeZone("Europe/Berlin"));
    view->setLocale(QLocale(QStringLiteral("en_GB")));
    view->setFixedWidth(560);
    return view;
}

Sheet* attentionTimeline()
{
    auto* sheet = new Sheet;
    // Draws both sessions with each of the four option sets, eight specimens in all, so that the
    // same data can be compared across sizes. The pairs are temporaries, but the list in the loop
    // header keeps them alive until the loop ends.
    for (const auto& [caption, input] : {std::pair {QStringLiteral("as recorded"), recordedSession()},
             std::pair {QStringLiteral("version 3, studying away and a break"), versionThreeSession()}}) {
        sheet->add(QStringLiteral("AttentionTimelineView · session review, 46, ") + caption,
            timeline(input, AttentionTimelineOptions::sessionReview()));
        sheet->add(QStringLiteral("AttentionTimelineView · live card, 8, ") + caption,
            timeline(input, AttentionTimelineOptions::liveCard()));
        sheet->add(QStringLiteral("AttentionTimelineView · Today row, 6, ") + caption,
            timeline(input, AttentionTimelineOptions::todayRow()));
        sheet->add(QStringLiteral("AttentionTimelineView · history row, 5, ") + caption,
            timeline(input, AttentionTimelineOptions::historyRow()));
    }
    auto* hovered = timeline(recordedSession(), AttentionTimelineOptions::sessionReview());
    // The piece is picked by position, so the recorded session must yield at least three pieces.
    // Shortening or reordering that fixture changes which piece is shown as hovered, or leaves the
    // index without a piece.
    hovered->updateHover(true, hovered->pieces()[2]);
    sheet->add(QStringLiteral("AttentionTimelineView · pointer over the third piece"), hovered);
    auto* selected = timeline(versionThreeSession(), AttentionTimelineOptions::sessionReview());
    // The selection is given as a segment id, not as a piece. Pieces cut from one segment carry
    // the same id, which is how one selection can cover several of them. The index refers to the
    // order of pieces in the version 3 session.
    selected->setSelection(selected->pieces()[1].segmentID);
    sheet->add(QStringLiteral("AttentionTimelineView · the stretch without input selected (three pieces)"),
        selected);
    sheet->add(QStringLiteral("AttentionTimelineView · no recorded activity"),
        timeline(AttentionTimelineInput {}, AttentionTimelineOptions::sessionReview()));
    return sheet;
}

// Icons from a catalog of the gallery's own: a drawn application icon.
ApplicationIconCache& galleryIcons()
{
    // The catalog and the icon store are declared before the cache that is built on them. Function
    // statics are destroyed in reverse order, so both outlive the cache; keep this order.
    static platform::FakeApplicationCatalog catalog;
    static platform::FakeApplicationIcons icons;
    // The lambda runs once, on the first call, and later calls return the same cache. It creates a
    // pixmap, so the first call has to come after the QApplication exists, which holds because
    // pages are built from main().
    static ApplicationIconCache cache = [] {
        platform::ApplicationInfo info;
        info.bundleIdentifier = QStringLiteral("org.example.Editor");
        catalog.install(info);
        QPixmap pixmap(128, 128);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x2e, 0x9d, 0x5b));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
        painter.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap));
        // Draws three text-like strokes, each shorter than the last: at heights 42, 64 and 86 they
        // run from x = 32 to 96, 80 and 64.
        for (int line = 0; line < 3; ++line)
            painter.drawLine(QPointF(32, 42 + line * 22), QPointF(96 - line * 16, 42 + line * 22));
        // Painting has to be finished before the pixmap is copied into an icon, since a pixmap
        // should not be shared while a painter is still active on it.
        painter.end();
        icons.setIcon(info.bundleIdentifier, QIcon(pixmap));
        return ApplicationIconCache(catalog, icons);
    }();
    return cache;
}

Sheet* activityIcons()
{
    auto* sheet = new Sheet;
    auto& cache = galleryIcons();
    // Only org.example.Editor is registered in the gallery's catalog. The other identifiers are
    // not installed there, so those rows show what the view draws when the source type, not an
    // application icon, has to decide.
    const std::tuple<ActivitySourceType, const char*, const char*> kinds[] = {
        {ActivitySourceType::application, "org.example.Editor", "application icon"},
        {ActivitySourceType::website, "com.google.Chrome", "website"},
        {ActivitySourceType::localPDF, "com.google.Chrome", "local PDF"},
        {ActivitySourceType::browserFallback, "org.example.Missing", "no icon (app.dashed)"},
        {ActivitySourceType::system, "com.apple.system.sleep", "system, no icon (gearshape.2)"},
    };
    for (const auto& [source, identifier, caption] : kinds) {
        QList<QWidget*> sizes;
        // A new view is made per size, since a widget can sit in just one place. Five kinds at
        // four sizes give twenty icons, and all of them share the one cache.
        for (const int size : {16, 20, 32, 64}) {
            sizes << new ActivityIconView(source, QString::fromLatin1(identifier),
                QStringLiteral("example.org"), QStringLiteral("Editor"), size, nullptr, &cache);
        }
        sheet->addRow(
            QStringLiteral("ActivityIconView · %1 · 16, 20, 32, 64").arg(QLatin1String(caption)), sizes);
    }
    sheet->addRow(QStringLiteral("VantorelleAppIcon · 16, 32, 52, 128"),
        {new VantorelleAppIcon(16), new VantorelleAppIcon(32), new VantorelleAppIcon(52),
            new VantorelleAppIcon(128)});
    sheet->add(QStringLiteral("QuellmarchEmptyState · the app's logo"),
        fixedWidth(new QuellmarchEmptyState(QStringLiteral("Welcome to Vantorelle"),
                       QStringLiteral("Your study sessions will appear here."), std::nullopt, true, nullptr,
                       nullptr),
            600));
    return sheet;
}

// One browser-tracking fake per label case, kept for the program's life
// (the labels hold them by reference) and released at its end.
FakeBrowserTrackingCoordinator* browserShowing(const BrowserActivityResolution& resolution)
{
    static std::vector<std::unique_ptr<FakeBrowserTrackingCoordinator>> kept;
    // The vector holds pointers, so when it grows it moves the pointers and not the coordinators.
    // The address returned here therefore stays valid after later calls, which the labels depend
    // on.
    auto* coordinator = kept.emplace_back(std::make_unique<FakeBrowserTrackingCoordinator>()).get();
    const Date now(794152800.0);
    // The order matters: tracking is started first, then the update is queued, and
    // processBridgeEvents() handles the queue. All three steps use the same moment, so no time
    // passes between them and the coordinator already has its resolution when the label is built.
    coordinator->startTracking(QUuid::createUuid(), QStringLiteral("com.google.Chrome"), false, now);
    coordinator->queueUpdate(BrowserResolutionUpdate {resolution, now});
    coordinator->processBridgeEvents(now);
    return coordinator;
}

Sheet* currentActivityLabels()
{
    auto* sheet = new Sheet;
    ResolvedBrowserActivity website;
    website.hostname = QStringLiteral("en.wikipedia.org");
    ResolvedLocalPDFActivity pdf;
    pdf.pdfIdentifier = QUuid::createUuid();
    pdf.displayLabel = QStringLiteral("Lecture 4 – Thermodynamics.pdf");
    // A copy with the same identifier but no display label, so the two PDF cases differ in nothing
    // but the missing name.
    ResolvedLocalPDFActivity withheld = pdf;
    withheld.displayLabel.reset();
    ResolvedBrowserActivity longHost;
    longHost.hostname = QStringLiteral("a-very-long-subdomain.of-an-even-longer-host-name.example.org");
    const auto fallback = BrowserFallbackActivity::make(
        bridge::SupportedBrowser::googleChrome, true, BrowserFallbackReason::privateOrRestricted);
    // The fields are the caption, the resolution to show, the optional context line, the alignment
    // and the width. The last case uses 160 where the others use 260, to force a long host name to
    // be cut.
    const std::tuple<const char*, BrowserActivityResolution, std::optional<QString>, Qt::Alignment, int>
        cases[] = {
            {"no caption, application only", BrowserActivityResolution::applicationTracking(), std::nullopt,
                Qt::AlignLeft, 260},
            {"caption and website", BrowserActivityResolution::website(website), QStringLiteral("Right now"),
                Qt::AlignLeft, 260},
            {"local PDF, centred", BrowserActivityResolution::localPDF(pdf), QStringLiteral("Right now"),
                Qt::AlignHCenter, 260},
            {"PDF label withheld", BrowserActivityResolution::localPDF(withheld), QStringLiteral("Right now"),
                Qt::AlignLeft, 260},
            {"private browsing, trailing", BrowserActivityResolution::browserFallback(fallback),
                QStringLiteral("Right now"), Qt::AlignRight, 260},
            {"long host name cut at 160", BrowserActivityResolution::website(longHost), std::nullopt,
                Qt::AlignLeft, 160},
        };
    for (const auto& [caption, resolution, context, alignment, width] : cases) {
        // Each label gets a coordinator of its own. With a shared one, the labels would all refer
        // to the same state and could not show different resolutions side by side.
        auto* label = new CurrentActivityLabel(
            *browserShowing(resolution), QStringLiteral("Google Chrome"), alignment, context);
        label->setFont(VTFont::bodyMedium());
        sheet->add(
            QStringLiteral("CurrentActivityLabel · ") + QLatin1String(caption), fixedWidth(label, width));
    }
    return sheet;
}

Sheet* pageParts()
{
    auto* sheet = new Sheet;
    // A function and not a widget, because both headers need the same buttons and a widget can
    // have one parent only. Each call builds a fresh set.
    auto actions = [] {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new VTButton(VTButton::Kind::secondary, QStringLiteral("Export")));
        layout->addWidget(new VTButton(VTButton::Kind::primary, QStringLiteral("New session")));
        return row;
    };
    sheet->add(QStringLiteral("PageHeader · wide"),
        fixedWidth(new PageHeader(
                       QStringLiteral("History"), QStringLiteral("Every session you recorded"), actions()),
            640));
    sheet->add(QStringLiteral("PageHeader · narrow"),
        fixedWidth(new PageHeader(QStringLiteral("Weekly insights and trends"),
                       QStringLiteral("Three days of study unlock the charts"), actions()),
            380));
    sheet->add(QStringLiteral("SectionCard · primary with symbol and accessory"),
        fixedWidth(
            new SectionCard(QStringLiteral("Today"), QStringLiteral("2 sessions"), QStringLiteral("calendar"),
                SectionCard::Style::primary, new VTButton(VTButton::Kind::link, QStringLiteral("See all")),
                textContent(QStringLiteral("Primary card content"))),
            520));
    // The two cards leave out the second text in different ways, one with an absent value and the
    // other with an empty string, so both forms are drawn.
    sheet->addRow(QStringLiteral("SectionCard · secondary, borderless"),
        {fixedWidth(new SectionCard(QStringLiteral("Secondary"), std::nullopt, QString(),
                        SectionCard::Style::secondary, nullptr,
                        textContent(QStringLiteral("Muted fill, radius 10"))),
             250),
            fixedWidth(new SectionCard(QStringLiteral("Borderless"), QString(), QString(),
                           SectionCard::Style::borderless, nullptr,
                           textContent(QStringLiteral("No fill, no border"))),
                250)});
    QList<QWidget*> badges;
    // The tones are listed by hand, so a tone added to the enumeration does not appear until it is
    // added here too. Only the warning badge gets a symbol; the others show the look without one.
    const std::pair<QuellmarchStatusTone, const char*> tones[] = {
        {QuellmarchStatusTone::accent, "Accent"},
        {QuellmarchStatusTone::success, "Running"},
        {QuellmarchStatusTone::warning, "Paused"},
        {QuellmarchStatusTone::danger, "Failed"},
        {QuellmarchStatusTone::neutral, "Neutral"},
        {QuellmarchStatusTone::focused, "Focused"},
        {QuellmarchStatusTone::distracted, "Distracted"},
        {QuellmarchStatusTone::unclassified, "Unclassified"},
    };
    for (const auto& [tone, title] : tones)
        badges << new StatusBadge(QString::fromLatin1(title),
            tone == QuellmarchStatusTone::warning ? QStringLiteral("pause.fill") : QString(), tone);
    sheet->addRow(QStringLiteral("StatusBadge · every tone"), badges, 8);
    return sheet;
}

Sheet* buttons()
{
    auto* sheet = new Sheet;
    // The state is a number: 0 idle, 1 hover, 2 pressed, 3 disabled. The same number indexes the
    // list of state names below, so the order of that list and these checks must stay in step.
    auto make = [](VTButton::Kind kind, const QString& text, int state) {
        auto* button = new VTButton(kind, text);
        if (state == 1)
            hover(button);
        // Sets the pressed look directly; it lasts until the page is grabbed because no release
        // follows.
        if (state == 2)
            button->setDown(true);
        if (state == 3)
            button->setEnabled(false);
        return button;
    };
    const QStringList states {QStringLiteral("idle"), QStringLiteral("hover"), QStringLiteral("pressed"),
        QStringLiteral("disabled")};
    const std::pair<VTButton::Kind, const char*> kinds[] = {
        {VTButton::Kind::primary, "Primary"},
        {VTButton::Kind::secondary, "Secondary"},
        {VTButton::Kind::destructive, "Delete session"},
        {VTButton::Kind::link, "Review"},
    };
    for (const auto& [kind, title] : kinds) {
        QList<QWidget*> row;
        for (int state = 0; state < 4; ++state)
            row << make(kind, QString::fromLatin1(title) + QLatin1Char(' ') + states[state], state);
        sheet->addRow(QString::fromLatin1(title) + QStringLiteral(" · idle, hover, pressed, disabled"), row);
    }
    return sheet;
}

Sheet* emptyAndNotes()
{
    auto* sheet = new Sheet;
    sheet->add(QStringLiteral("QuellmarchEmptyState · symbol tile and two actions"),
        fixedWidth(new QuellmarchEmptyState(QStringLiteral("No sessions yet"),
                       QStringLiteral("Start a study session and it will appear here with its focus score "
                                      "and timeline."),
                       QStringLiteral("book.closed"), false,
                       new VTButton(VTButton::Kind::primary, QStringLiteral("Start a session")),
                       new VTButton(VTButton::Kind::link, QStringLiteral("Learn more"))),
            600));
    sheet->add(QStringLiteral("QuellmarchEmptyState · no icon, no actions"),
        fixedWidth(new QuellmarchEmptyState(QStringLiteral("Nothing to review"),
                       QStringLiteral("All activity is classified."), std::nullopt, false, nullptr, nullptr),
            600));
    // Both action arguments are null and the symbol is absent, which shows the smallest form of
    // the empty state, with text alone.
    sheet->add(QStringLiteral("FocusScoreUnavailableNote · no score"),
        fixedWidth(new FocusScoreUnavailableNote(300, false), 420));
    // The two notes cover both values of the flag, with 300 and 30 seconds, the second being the
    // one under a minute.
    sheet->add(QStringLiteral("FocusScoreUnavailableNote · under a minute"),
        fixedWidth(new FocusScoreUnavailableNote(30, true), 420));
    return sheet;
}

// The flag does nothing but choose the caption of the last specimen. The contrast itself belongs
// to the shared VTAppearance object, so the caller has to set it to match before the sheet is
// drawn.
Sheet* rowsAndFields(bool increasedContrast)
{
    auto* sheet = new Sheet;
    // The modifier is applied before the enter event is sent; the other way round, it would not be
    // there to see the event and the row would stay in its resting look.
    auto hoverable = [](const QString& text, bool selected, bool hovered) {
        auto* row = rowContent(text);
        HoverableRowModifier::apply(row, selected);
        if (hovered)
            hover(row);
        return fixedWidth(row, 150);
    };
    sheet->addRow(QStringLiteral("HoverableRowModifier · rest, hover, selected"),
        {hoverable(QStringLiteral("Rest"), false, false), hoverable(QStringLiteral("Hover"), false, true),
            hoverable(QStringLiteral("Selected"), true, false)});
    auto* empty = vtInputField(new QLineEdit);
    empty->setPlaceholderText(QStringLiteral("Subject"));
    auto* filled = vtInputField(new QLineEdit(QStringLiteral("Linear algebra, chapter 4")));
    sheet->addRow(QStringLiteral("vtInputField · placeholder, text"),
        {fixedWidth(empty, 220), fixedWidth(filled, 260)});
    auto nav = [](const QString& title, const QString& symbol, bool selected, int state) {
        auto* row = new VTNavigationRow(title, symbol, selected);
        if (state == 1)
            hover(row);
        if (state == 2) {
            row->show();
            row->setFocus(Qt::TabFocusReason);
        }
        return fixedWidth(row, 200);
    };
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(nav(QStringLiteral("Today"), QStringLiteral("sun.max"), true, 0));
    layout->addWidget(
        nav(QStringLiteral("History (hover)"), QStringLiteral("clock.arrow.circlepath"), false, 1));
    layout->addWidget(nav(QStringLiteral("Insights"), QStringLiteral("chart.bar.xaxis"), false, 0));
    layout->addWidget(nav(QStringLiteral("Settings"), QStringLiteral("gearshape"), false, 0));
    sheet->add(increasedContrast ? QStringLiteral("VTNavigationRow · increased contrast")
                                 : QStringLiteral("VTNavigationRow · selected, hover, rest"),
        column);
    return sheet;
}

// Builds a whole window instead of a sheet, with a sidebar, a page header and one card, to show
// the parts working together.
QWidget* shell()
{
    auto* sidebar = new QWidget;
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(12, 40, 12, 12);
    side->setSpacing(4);
    side->addWidget(new VTNavigationRow(QStringLiteral("Today"), QStringLiteral("sun.max"), true));
    side->addWidget(
        new VTNavigationRow(QStringLiteral("Session review"), QStringLiteral("waveform.path.ecg"), false));
    side->addWidget(
        new VTNavigationRow(QStringLiteral("History"), QStringLiteral("clock.arrow.circlepath"), false));
    side->addWidget(
        new VTNavigationRow(QStringLiteral("Insights"), QStringLiteral("chart.bar.xaxis"), false));
    side->addStretch(1);
    side->addWidget(new VTPrivacyNote(QStringLiteral("Everything stays on this computer.")));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new PageHeader(QStringLiteral("Today"), QStringLiteral("Tuesday"),
        new VTButton(VTButton::Kind::primary, QStringLiteral("New session"))));
    column->addWidget(new SectionCard(QStringLiteral("Focus"), std::nullopt, QString(),
        SectionCard::Style::primary, nullptr,
        new VTProportionBar(
            {{QStringLiteral("f"), QStringLiteral("Focused"), 50, VTPalette::focused, {}},
                {QStringLiteral("d"), QStringLiteral("Distracted"), 10, VTPalette::distracted, {}}},
            10)));
    auto* page = new QuellmarchPage(content);
    auto* shell = new VTAppShell(sidebar, page);
    // An explicit resize marks the widget as sized, which makes render() keep 960 by 520 instead
    // of deriving a size from the content.
    shell->resize(960, 520);
    return shell;
}

Sheet* headers()
{
    auto* sheet = new Sheet;
    sheet->add(QStringLiteral("VTSectionHeader · with subtitle"),
        new VTSectionHeader(QStringLiteral("Tracking"), QStringLiteral("What counts as activity")));
    // Makes a new button for each header, because the wide and the narrow specimen cannot share
    // one widget.
    auto greetingActions
        = [] { return new VTButton(VTButton::Kind::primary, QStringLiteral("Start studying")); };
    sheet->add(QStringLiteral("VTGreetingHeader · wide"),
        fixedWidth(new VTGreetingHeader(QStringLiteral("Good evening, Mira"),
                       QStringLiteral("You studied 2h 5m today across three sessions."), greetingActions()),
            640));
    sheet->add(QStringLiteral("VTGreetingHeader · narrow"),
        fixedWidth(new VTGreetingHeader(QStringLiteral("Good evening, Mira"),
                       QStringLiteral("You studied 2h 5m today across three sessions."), greetingActions()),
            340));
    sheet->add(QStringLiteral("VTLargeSurface · padding 24"),
        fixedWidth(new VTLargeSurface(24, textContent(QStringLiteral("A screen's main block"))), 400));
    sheet->add(QStringLiteral("VTPrivacyNote"),
        new VTPrivacyNote(QStringLiteral("Activity stays on this computer and is never uploaded.")));
    return sheet;
}

Sheet* timers()
{
    auto* sheet = new Sheet;
    // The three timers vary mode, progress and width together: a running countdown at 0.25, a
    // paused one at 0.6 in a narrower box, and an elapsed timer whose progress is 0. Their sixth
    // argument is absent once and set twice, so both forms are drawn.
    auto* countdown = new VTSessionTimer(VTSessionTimer::Mode::countdown, 0.25, VTFormat::clockDuration(1350),
        QStringLiteral("Running"), false, std::nullopt,
        new VTButton(VTButton::Kind::primary, QStringLiteral("Pause")));
    auto* paused = new VTSessionTimer(VTSessionTimer::Mode::countdown, 0.6, VTFormat::clockDuration(3725),
        QStringLiteral("Paused"), true, 90.0,
        new VTButton(VTButton::Kind::primary, QStringLiteral("Resume")));
    auto* elapsed = new VTSessionTimer(VTSessionTimer::Mode::elapsed, 0, VTFormat::clockDuration(720),
        QStringLiteral("Running"), false, 0.4,
        new VTButton(VTButton::Kind::primary, QStringLiteral("End session")));
    countdown->setFixedWidth(280);
    paused->setFixedWidth(230);
    elapsed->setFixedWidth(280);
    sheet->addRow(QStringLiteral("VTSessionTimer · countdown 0.25, paused at 230 wide, elapsed"),
        {countdown, paused, elapsed}, 24);
    return sheet;
}

QWidget* modal()
{
    auto* footer = new QWidget;
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(new VTButton(VTButton::Kind::destructive, QStringLiteral("Discard")));
    buttons->addWidget(new VTButton(VTButton::Kind::secondary, QStringLiteral("Review")));
    buttons->addWidget(new VTButton(VTButton::Kind::primary, QStringLiteral("Continue")));
    auto* dialog = new VTModal(QStringLiteral("Unfinished session"),
        QStringLiteral("Vantorelle closed while a session was running."),
        textContent(QStringLiteral("Linear algebra · started 14:02 · 42m recorded")), footer);
    // As in shell(), setting a size here stops render() from choosing one.
    dialog->resize(640, 340);
    return dialog;
}

Sheet* settings()
{
    auto* sheet = new Sheet;
    // The controls are created without a parent and passed to the rows. One box is checked and the
    // other left unchecked, so both states are visible; the combo box shows its first entry, since
    // adding items to an empty one selects it.
    auto* toggle = new QCheckBox;
    toggle->setChecked(true);
    auto* off = new QCheckBox;
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")});
    auto* section
        = new VTSettingsSection(QStringLiteral("General"), QStringLiteral("How Vantorelle starts and looks"),
            {new VTSettingsRow(QStringLiteral("Start hidden"),
                 QStringLiteral("Open only the menu-bar item at login"), QStringLiteral("eye.slash"), toggle),
                new VTSettingsRow(
                    QStringLiteral("Notifications"), std::nullopt, QStringLiteral("bell.badge"), off),
                new VTSettingsRow(QStringLiteral("Appearance"), QString(), QString(), combo)});
    sheet->add(QStringLiteral("VTSettingsSection · three rows"), fixedWidth(section, 520));
    // At 300 wide, a long description competes with a button for the space, which is the case this
    // specimen is for.
    auto* narrow = new VTSettingsSection(std::nullopt, std::nullopt,
        {new VTSettingsRow(QStringLiteral("Inactivity threshold"),
            QStringLiteral("Time without keyboard or mouse input before it counts as inactive"),
            QStringLiteral("moon.zzz"),
            new VTButton(VTButton::Kind::secondary, QStringLiteral("5 minutes")))});
    sheet->add(QStringLiteral("VTSettingsSection · no heading, narrow row"), fixedWidth(narrow, 300));
    return sheet;
}

// Brings a widget to its final size, shows it and returns its picture. The widget stays shown and
// keeps that size afterwards, so main() can switch the appearance and grab it again without
// another call. The caller still owns it.
QImage render(QWidget* widget)
{
    // Polishing and activating the layout come before any size is read, because both can change
    // the size hints used below.
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
    // Runs only for widgets without an explicit size. The width is at least 560: a hint of 468
    // gives 560, one of 648 stays 648. The height is then asked for at that width, since wrapped
    // text needs more lines in less space, and it is never less than the height hint.
    if (!widget->testAttribute(Qt::WA_Resized)) {
        const int width = std::max(560, widget->sizeHint().width());
        const int height
            = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
        widget->resize(width, std::max(height, widget->sizeHint().height()));
    }
    widget->show();
    // Lets pending layout and paint events run, so that the grab does not catch children at their
    // old positions.
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

// Writes one image, with the format taken from the file suffix. A failure is reported and returned
// instead of ending the program, so the remaining pictures are still attempted.
bool save(const QImage& image, const QString& path)
{
    if (!image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before the QApplication is constructed, since that is when Qt picks its
    // platform plugin. The offscreen one needs no display; a value already set in the environment
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Read after QApplication has removed the options it recognises from argc and argv, so a Qt
    // option given first is not mistaken for the output directory. Without an argument the
    // directory compiled in as QM_GALLERY_DIR is used.
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QM_GALLERY_DIR);
    // QImage does not create missing directories, so the path is made first. mkpath() also
    // succeeds if the directory already exists, which allows repeated runs.
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "could not create %s\n", qPrintable(outDir));
        return 1;
    }
    VTAppearance& appearance = VTAppearance::instance();
    // A grab captures a single instant, and an animation still running could be caught halfway.
    // This is set before the first page is built.
    appearance.setReduceMotion(true);

    // Each name becomes part of the file names, so it must be unique, or a later page would
    // overwrite an earlier one. The functions delay the building until the loop calls them, when
    // the appearance has been set.
    const std::pair<const char*, std::function<QWidget*()>> pages[] = {
        {"foundation", [] { return foundation(); }},
        {"foundation-parts", [] { return foundationParts(); }},
        {"page-parts", [] { return pageParts(); }},
        {"buttons", [] { return buttons(); }},
        {"empty-and-notes", [] { return emptyAndNotes(); }},
        {"rows-and-fields", [] { return rowsAndFields(false); }},
        {"shell", [] { return shell(); }},
        {"headers", [] { return headers(); }},
        {"timer", [] { return timers(); }},
        {"modal", [] { return modal(); }},
        {"settings", [] { return settings(); }},
        {"attention-timeline", [] { return attentionTimeline(); }},
        {"activity-icons", [] { return activityIcons(); }},
        {"current-activity-label", [] { return currentActivityLabels(); }},
    };
    bool ok = true;
    for (const auto& [name, build] : pages) {
        // One widget, repainted after a change of appearance: the colours
        // are resolved when drawn.
        appearance.setMode(VTAppearance::Mode::light);
        QWidget* widget = build();
        const QImage light = render(widget);
        appearance.setMode(VTAppearance::Mode::dark);
        // Gives updates queued by the change of mode a chance to run before the second grab.
        QCoreApplication::processEvents();
        const QImage dark = widget->grab().toImage();
        // Both pictures are images of their own by now and do not need the widget any more.
        // Deleting it here also removes its labels while the browser fakes they refer to still
        // exist.
        delete widget;
        // The call stands on the right of the assignment, so it runs even if an earlier save
        // failed, and one failure keeps the result false to the end. Both placeholders are filled
        // in a single step, so a percent sign and digit in the directory name are not replaced by
        // accident.
        ok &= save(light, QStringLiteral("%1/%2-light.png").arg(outDir, QLatin1String(name)));
        ok &= save(dark, QStringLiteral("%1/%2-dark.png").arg(outDir, QLatin1String(name)));
        // Light and dark go side by side: two pictures of 608 by 900 give one of 1216 by 900. If
        // the heights differ, the taller one decides.
        QImage both(
            light.width() + dark.width(), std::max(light.height(), dark.height()), QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is filled first; black then shows below the
        // shorter picture if the heights differ.
        both.fill(Qt::black);
        QPainter painter(&both);
        painter.drawImage(0, 0, light);
        painter.drawImage(light.width(), 0, dark);
        painter.end();
        ok &= save(both, QStringLiteral("%1/%2.png").arg(outDir, QLatin1String(name)));
    }
    // Increased contrast changes borders only; one sheet shows where.
    appearance.setIncreasedContrast(true);
    for (auto mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
        appearance.setMode(mode);
        // Unlike in the page loop, the sheet is built anew for each mode and goes through render()
        // both times.
        QWidget* widget = rowsAndFields(true);
        ok &= save(render(widget),
            QStringLiteral("%1/contrast-%2.png")
                .arg(outDir,
                    mode == VTAppearance::Mode::light ? QStringLiteral("light") : QStringLiteral("dark")));
        delete widget;
    }
    std::printf("gallery written to %s\n", qPrintable(outDir));
    // Zero means that every picture was written; a single failed save gives 1, so a script can
    // rely on the exit code.
    return ok ? 0 : 1;
}
