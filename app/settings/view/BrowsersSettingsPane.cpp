/*
 * Builds a card with Chrome's status row, a slot for a warning and a disclosure, and keeps them in
 * step with a BrowsersPaneModel. When the model reports a change, refreshRow rewrites the texts,
 * badge, accessible name and warning from its current state. Opening the disclosure sets a flag in
 * the model, and the model's signal comes back to create the diagnostics screen if needed. Show
 * and hide events tell the model whether the pane is visible. The constructor has to create the
 * row's widgets before its closing refreshRow call, which uses them without checks.
 */
#include "app/settings/view/BrowsersSettingsPane.h"

#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/diagnostics/view/BrowserDiagnosticsView.h"
#include "app/engine/SessionManager.h"
#include "app/settings/BrowsersPaneModel.h"
#include "app/settings/view/SettingsNotice.h"
#include "app/visuals/view/ActivityIconView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Neutral shares the final return with any value outside the enumerators, so an unknown tone gives
// a plain badge and not an alarming one.
QuellmarchStatusTone statusTone(BrowsersRowTone tone)
{
    switch (tone) {
    case BrowsersRowTone::success:
        return QuellmarchStatusTone::success;
    case BrowsersRowTone::warning:
        return QuellmarchStatusTone::warning;
    case BrowsersRowTone::neutral:
        break;
    }
    return QuellmarchStatusTone::neutral;
}

// The browser row: one accessibility element.
class BrowserRow : public VTWidget
{
public:
    using VTWidget::VTWidget;
    // Because the icon, texts and badge are presented as one element, refreshRow has to put their
    // content into the row's accessible name.
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }
};

} // namespace

// The model must stay declared ahead of m_diagnostics: members are initialised in declaration
// order, and its initialiser reads the environment that the next one moves from. Without an
// environment the model gets a null catalog and a default registration checker.
BrowsersSettingsPane::BrowsersSettingsPane(BrowserTrackingCoordinator& coordinator,
    SessionManager& sessionManager, std::optional<BrowserDiagnosticsViewModel::Environment> diagnostics,
    std::optional<SetupDiagnosticsViewModel::Environment> setupTest, QWidget* parent)
    : QWidget(parent)
    , m_model(
          new BrowsersPaneModel(coordinator, sessionManager, diagnostics ? &diagnostics->catalog : nullptr,
              diagnostics ? diagnostics->registration : NativeHostRegistrationChecker(), this))
    , m_diagnostics(std::move(diagnostics))
    , m_setupTest(std::move(setupTest))
{
    setObjectName(u"settings.browsers"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* section = new VTSettingsSection(std::nullopt, std::nullopt);
    section->setObjectName(u"settings.group.browsers"_s);
    column->addWidget(section);

    auto* row = new BrowserRow;
    row->setObjectName(u"settings.browsers.chrome"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(10);
    line->addWidget(new ActivityIconView(ActivitySourceType::application, browsersRow::chromeBundleIdentifier,
                        std::nullopt, browsersRow::chromeDisplayName, 30, row),
        0, Qt::AlignVCenter);
    m_texts = new VTTextBlock(row);
    m_texts->setObjectName(u"settings.browsers.chromeTexts"_s);
    m_texts->setSpacing(2);
    line->addWidget(m_texts, 1, Qt::AlignVCenter);
    line->addSpacing(10);
    // Starts empty and neutral; the refreshRow call that ends the constructor fills it.
    m_badge = new StatusBadge(QString(), QString(), QuellmarchStatusTone::neutral, row);
    m_badge->setObjectName(u"settings.browsers.badge"_s);
    line->addWidget(m_badge, 0, Qt::AlignVCenter);
    // Kept as a plain QWidget because BrowserRow exists only in this source file, and later code
    // needs just its accessible name.
    m_row = row;

    // The warning sits under the row, inside the same section row, so that
    // no divider is left over while it is hidden.
    auto* block = new QWidget;
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(0);
    blockLayout->addWidget(row);
    m_warningSlot = new QWidget(block);
    m_warningSlot->setObjectName(u"settings.browsers.warningSlot"_s);
    auto* slotLayout = new QVBoxLayout(m_warningSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->addWidget(m_warningSlot);
    section->addRow(block);

    m_disclosure = new VTDisclosure(u"Advanced and troubleshooting"_s,
        u"Connection details, native host status, and diagnostics."_s, m_model->showsDiagnostics(), nullptr);
    m_disclosure->setObjectName(u"settings.browsers.advanced"_s);
    m_disclosure->setContentsMargins(0, 11, 0, 11);
    section->addRow(m_disclosure);
    // The open state lives in the model. A click goes there first, and the signal handled below
    // sets the disclosure, so code that changes the model directly moves the disclosure as well.
    connect(m_disclosure, &VTDisclosure::expandedChanged, m_model, &BrowsersPaneModel::setShowsDiagnostics);
    connect(m_model, &BrowsersPaneModel::showsDiagnosticsChanged, this, [this](bool shown) {
        // The content is put in place before the disclosure expands, so it does not open empty.
        // Closing leaves the screen in existence for the next time.
        if (shown)
            ensureDiagnosticsView();
        m_disclosure->setExpanded(shown);
    });
    connect(m_model, &BrowsersPaneModel::changed, this, &BrowsersSettingsPane::refreshRow);
    // The application object outlives the pane, so the pane is given as context and Qt removes the
    // connection along with it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            m_model->applicationBecameActive();
    });
    refreshRow();
}

BrowsersSettingsPane::~BrowsersSettingsPane() = default;

// Null until the screen has been made, and for good when no diagnostics environment was given. It
// is defined here because QPointer needs the complete class to hand out its pointer, and the
// header only forward declares it.
BrowserDiagnosticsView* BrowsersSettingsPane::diagnosticsView() const
{
    return m_diagnosticsView;
}

// Qt also sends show and hide events when a parent changes visibility, so the model hears of it
// even if nobody hides the pane itself.
void BrowsersSettingsPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->setShown(true);
}

void BrowsersSettingsPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model->setShown(false);
}

void BrowsersSettingsPane::ensureDiagnosticsView()
{
    // Makes the screen at most once while it lives. The QPointer turns null if the screen is
    // destroyed, and the next opening would then build a new one.
    if (m_diagnosticsView || !m_diagnostics)
        return;
    m_diagnosticsView = new BrowserDiagnosticsView(m_model->coordinator(), *m_diagnostics);
    m_diagnosticsView->setObjectName(u"settings.browsers.diagnostics"_s);
    if (m_setupTest)
        m_diagnosticsView->enableSetupTest(*m_setupTest);
    m_disclosure->setContent(m_diagnosticsView);
}

void BrowsersSettingsPane::refreshRow()
{
    const auto shown = browsersRow::presentation(m_model->rowState());
    VTTextLine sentence = VTTextLine::of(shown.sentence, VTFont::caption(), VTPalette::secondaryText);
    m_texts->setLines({VTTextLine::of(browsersRow::chromeDisplayName, VTFont::bodyMedium()), sentence});
    m_badge->setTitle(shown.title);
    m_badge->setSystemImage(shown.systemImage);
    m_badge->setTone(statusTone(shown.tone));
    m_row->setAccessibleName(
        browsersRow::chromeDisplayName + u", "_s + shown.title + u", "_s + shown.sentence);

    const std::optional<QString> warning = m_model->bridgeWarning();
    // A notice stays only while its text is still right. If the warning "A" comes again, the
    // widget is kept; if it becomes "B", the old notice goes and the next block makes another; if
    // it disappears, nothing replaces it.
    if (m_warning && (!warning || m_warning->text() != *warning)) {
        // Deletion waits for the event loop, so the old notice is hidden first; otherwise it could
        // show together with its replacement.
        m_warning->hide();
        m_warning->deleteLater();
        // Cleared by hand because the QPointer turns null only on the actual deletion, and the
        // block below must already see that no notice is left.
        m_warning = nullptr;
    }
    if (warning && !m_warning) {
        m_warning = new SettingsNotice(*warning, SettingsNotice::Tone::warning, m_warningSlot);
        m_warning->setObjectName(u"settings.browsers.bridgeWarning"_s);
        m_warningSlot->layout()->addWidget(m_warning);
        m_warning->show();
    }
    // A hidden widget takes no room in its layout, so the row closes up when there is no warning.
    m_warningSlot->setVisible(static_cast<bool>(m_warning));
}
