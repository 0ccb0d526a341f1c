// The bodies of the assistant's ten steps, built afresh for each redraw of
// a step; only the running test display is updated in place, because it
// follows every change of the engine.
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTEditingEnd.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/format/VTFormat.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/preferences/NotificationTexts.h"
#include "app/preferences/PreferencesStore.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/settings/onboarding/OnboardingRules.h"
#include "app/settings/onboarding/view/OnboardingDivider.h"
#include "app/settings/onboarding/view/OnboardingView.h"
#include "app/settings/view/SettingsControls.h"
#include "app/settings/view/StarterClassificationRow.h"
#include "app/visuals/view/ActivityIconView.h"
#include "common/time/WallClockProviding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The test session's "Classify" menu, drawn as the settings' pickers are: its
// title and a downward chevron on the hover panel, with their focus ring (the
// platform's push button was a small square box).
class ClassifyMenuButton final : public QPushButton
{
public:
    ClassifyMenuButton()
        : QPushButton(u"Classify"_s)
    {
        settingsControls::drawAsPicker(this);
    }

    // The size is that of the picker face which paintEvent draws, not that of the platform's push
    // button. Both take the same text, so the title fits the face.
    QSize sizeHint() const override { return settingsControls::pickerFaceSize(text()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // An open menu counts as active too, since the pointer is then usually over the menu and
        // no longer over the button. A disabled button shows no active face at all.
        const bool open = menu() && menu()->isVisible();
        settingsControls::paintPickerFace(
            this, text(), isEnabled() && (open || isDown() || vtPointerIsOver(this)));
    }
    void enterEvent(QEnterEvent* event) override
    {
        QPushButton::enterEvent(event);
        // The face depends on where the pointer is, so both entering and leaving have to ask for a
        // repaint.
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QPushButton::leaveEvent(event);
        update();
    }
};

// Stacks the widgets from top to bottom in list order, without outer margins. Adding them to the
// layout makes the box their parent, so deleting the box deletes them. The box itself has no
// parent until the caller places it. Its layout is a QVBoxLayout, which callers rely on when they
// cast it to set an alignment.
QWidget* stack(int spacing, const QList<QWidget*>& children)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children)
        layout->addWidget(child);
    return box;
}

// Gives the box a horizontal layout without outer margins and returns it for the caller to fill. A
// negative spacing leaves the style's own spacing in place, which is what the callers passing -1
// want between ordinary buttons.
QHBoxLayout* row(QWidget* box, int spacing)
{
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}

// A symbol in amber beside a title and a detail that wraps; one element.
VTTextBlock* featureRow(const QString& symbol, const QString& title, const QString& detail)
{
    auto* block = new VTTextBlock;
    block->setObjectName(u"onboarding.featureRow"_s);
    block->setSpacing(2);
    block->setLeadingSymbol(VTTextBlock::LeadingSymbol {.name = symbol,
        .size = 14,
        .weight = VTFont::Weight::medium,
        .color = VTPalette::amber,
        .frameWidth = 20,
        .spacing = 10,
        .centredOnFirstLine = true});
    block->setLines({VTTextLine::of(title, VTFont::bodyMedium()),
        VTTextLine::of(detail, VTFont::caption(), VTPalette::secondaryText)});
    return block;
}

// Each entry holds symbol, title and detail, in that order. All three are plain strings, so the
// compiler does not notice two that are swapped. The result is an ordinary stack, and a caller may
// add more widgets to its layout, as studyModesBody does.
QWidget* featureRows(const QList<std::array<QString, 3>>& rows)
{
    QList<QWidget*> children;
    for (const auto& r : rows)
        children << featureRow(r[0], r[1], r[2]);
    return stack(16, children);
}

// A text with an optional symbol before it, both in `color`.
VTTextBlock* label(const QString& objectName, const QString& text, const QString& symbol, const QFont& font,
    VTColor color = VTPalette::primaryText)
{
    auto* block = new VTTextBlock;
    block->setObjectName(objectName);
    VTTextLine line = VTTextLine::of(text, font, color);
    line.systemImage = symbol;
    block->setLines({line});
    return block;
}

// Makes a button without a parent; the layout it is added to gives it one. The object name is more
// than a tag: beginTestSession finds the button that ends the test by its name, so a renamed
// button must be renamed there as well.
VTButton* kitButton(VTButton::Kind kind, const QString& objectName, const QString& title)
{
    auto* button = new VTButton(kind, title);
    button->setObjectName(objectName);
    if (kind == VTButton::Kind::link)
        button->setTint(VTPalette::amber);
    return button;
}

// The kit's plain button, where a platform's default button would stand.
VTButton* plainButton(const QString& objectName, const QString& title)
{
    return kitButton(VTButton::Kind::secondary, objectName, title);
}

// Maps the tone chosen by the onboarding rules to the tone StatusBadge takes. A tone without a
// case here would come out as neutral.
QuellmarchStatusTone statusTone(OnboardingTone tone)
{
    switch (tone) {
    case OnboardingTone::neutral:
        return QuellmarchStatusTone::neutral;
    case OnboardingTone::success:
        return QuellmarchStatusTone::success;
    case OnboardingTone::warning:
        return QuellmarchStatusTone::warning;
    }
    return QuellmarchStatusTone::neutral;
}

QFont callout(VTFont::Weight weight = VTFont::Weight::regular)
{
    return VTFont::textStyle(VTFont::TextStyle::callout, weight);
}

} // namespace

// Builds the body of the current step and hands it over without a parent. Building is not free of
// side effects: testSessionBody and classificationBody also record in members what they have put
// on screen, and other methods read those members later. A body should therefore be built only to
// be shown.
QWidget* OnboardingView::makeBody()
{
    switch (m_step) {
    case OnboardingStep::welcome:
        return welcomeBody();
    case OnboardingStep::name:
        return nameBody();
    case OnboardingStep::privacy:
        return privacyBody();
    case OnboardingStep::studyModes:
        return studyModesBody();
    case OnboardingStep::readiness:
        return readinessBody();
    case OnboardingStep::browsers:
        return browsersBody();
    case OnboardingStep::preferences:
        return preferencesBody();
    case OnboardingStep::testSession:
        return testSessionBody();
    case OnboardingStep::classification:
        return classificationBody();
    case OnboardingStep::complete:
        return completeBody();
    }
    // An unknown step still yields an empty widget, so the result is never null.
    return new QWidget;
}

// ---- introduction -------------------------------------------------------------------

QWidget* OnboardingView::welcomeBody()
{
    return featureRows({
        {u"play.circle"_s, u"Start a session"_s, u"Pick a subject and a goal, then study."_s},
        {u"waveform.path.ecg"_s, u"Vantorelle records what happened"_s,
            u"Which apps and sites, for how long, and how you classified them."_s},
        {u"book.closed"_s, u"Tell it about offline study"_s,
            u"Reading away from the computer still counts, once you confirm it."_s},
        {u"doc.text"_s, u"Review the evidence"_s,
            u"A timeline, a focus score you can check, and a receipt you can share."_s},
    });
}

QWidget* OnboardingView::nameBody()
{
    // The handlers below keep this plain pointer to the store. Those that touch the field are
    // connected with the field as context, so they end when the body is replaced and none of them
    // can reach a deleted field.
    PreferencesStore* p = &m_services.sessionManager.preferences();
    auto* field = vtInputField(new QLineEdit(p->firstName()));
    field->setObjectName(u"onboarding.firstName"_s);
    field->setPlaceholderText(u"First name"_s);
    field->setAccessibleName(u"First name"_s);
    field->setAccessibleDescription(u"Optional and stored only on this computer"_s);
    field->setFont(VTFont::system(15, VTFont::Weight::regular));
    field->setMaximumWidth(280);
    // Every edit goes to the store, but the field keeps what is being typed
    // until editing ends (showing the normalised name on each key would
    // swallow the blank between two words); then it shows the stored name.
    auto editing = std::make_shared<bool>(false);
    // textEdited reports only the user's typing, not setText, so a name written into the field by
    // the handlers below does not come back here as an edit. The flag is shared by three handlers
    // and outlives this method because each lambda holds a reference to it.
    connect(field, &QLineEdit::textEdited, field, [p, editing](const QString& text) {
        *editing = true;
        // The flag is already set at this point, because the store may announce the change during
        // this very call and the next handler must then leave the field alone.
        p->setFirstName(text);
    });
    connect(p, &PreferencesStore::firstNameChanged, field, [field, editing](const QString& name) {
        if (!*editing && field->text() != name)
            field->setText(name);
    });
    // Ends the typing state first, so that later changes of the stored name show again. The text
    // is replaced only when it differs, since setText moves the cursor and clears the undo history
    // even for an equal text.
    vtOnEditingEnd(field, [field, p, editing] {
        *editing = false;
        if (field->text() != p->firstName())
            field->setText(p->firstName());
    });
    VTButton* skip = kitButton(VTButton::Kind::link, u"onboarding.skipName"_s, u"Skip this"_s);
    // Skipping also clears a name that was typed or stored before, and only then moves on.
    connect(skip, &VTButton::clicked, this, [this, p] {
        p->setFirstName(QString());
        goToNextStep();
    });
    auto* box = stack(10, {field, skip});
    // Left alignment keeps the link at its own width; otherwise the vertical layout would stretch
    // it across the box. The cast holds because stack always installs a QVBoxLayout.
    static_cast<QVBoxLayout*>(box->layout())->setAlignment(skip, Qt::AlignLeft);
    return box;
}

QWidget* OnboardingView::privacyBody()
{
    return featureRows({
        {u"macwindow"_s, u"What it records"_s,
            u"The app or website you are in, when, for how long, and how you classified it."_s},
        {u"hand.raised.fill"_s, u"What it never records"_s,
            u"Keystrokes, clicks, page contents, searches, full addresses, screenshots, or your clipboard."_s},
        {u"moon.zzz"_s, u"When it records"_s, u"Only while a session is running. Never in between."_s},
        {u"externaldrive.fill.badge.checkmark"_s, u"Where it lives"_s,
            u"Vantorelle\u2019s own folder on this computer. There is no server to send it to."_s},
    });
}

QWidget* OnboardingView::studyModesBody()
{
    QWidget* rows = featureRows({
        {u"desktopcomputer"_s, u"Computer and paper work together"_s,
            u"Normal sessions allow computer activity and work away from your computer without a setup choice."_s},
        {u"book.closed"_s, u"Studying away from computer"_s,
            u"Use the live action when you know you are moving to a textbook, notes, or handwriting."_s},
        {u"questionmark.circle"_s, u"Uncertainty stays honest"_s,
            u"After a meaningful absence, Vantorelle asks once whether it was study, a break, or not sure."_s},
    });
    // The note goes into the layout that featureRows made, so it follows the last row at the same
    // distance as the rows keep among themselves.
    rows->layout()->addWidget(label(u"onboarding.studyModesNote"_s,
        u"Studying away from computer adds to Study Time and never changes Focus Score because Vantorelle "
        u"did not "
        u"observe it."_s,
        QString(), VTFont::caption(), VTPalette::secondaryText));
    return rows;
}

// ---- readiness ----------------------------------------------------------------------

void OnboardingView::enableNotifications()
{
    // Takes back an earlier "Not Now"; otherwise the redrawn body would go on showing "Skipped for
    // now".
    m_deferredNotificationChoice = false;
    // The answer may arrive after the view has been deleted, so the callback checks a guarded
    // pointer. The store is captured separately, which lets the answer be saved even when there is
    // no view left to redraw.
    QPointer<OnboardingView> self(this);
    PreferencesStore* preferences = &m_services.sessionManager.preferences();
    m_services.notifications.requestAuthorization([self, preferences](bool granted) {
        preferences->setNotificationsEnabled(granted);
        // By the time the answer comes the user may have gone on to another step, whose body has
        // nothing to do with it and would lose its state in a rebuild.
        if (self && self->m_step == OnboardingStep::readiness)
            self->rebuildBody();
    });
    // Redraws without waiting for the answer, so the withdrawn "Not Now" disappears at once. The
    // callback redraws again when the answer is known.
    rebuildBody();
}

void OnboardingView::declineNotifications()
{
    // The setting says only that notifications are off; the flag adds that this was chosen here.
    // readinessBody reads both, so both are written before the redraw.
    m_services.sessionManager.preferences().setNotificationsEnabled(false);
    m_deferredNotificationChoice = true;
    rebuildBody();
}

void OnboardingView::retryNotificationPermission()
{
    // Only asks the service to look again. Unlike the two methods above, this one changes no
    // preference and does not redraw the body itself.
    m_services.notifications.refreshAuthorization();
}

QWidget* OnboardingView::readinessBody()
{
    // The service's permission and the user's own setting together decide the badge and the set of
    // controls. That decision is made entirely in onboardingReadinessDisplay; what follows only
    // draws it, with m_deferredNotificationChoice choosing between buttons and the "Skipped for
    // now" label.
    const OnboardingReadinessDisplay display
        = onboardingReadinessDisplay(m_services.notifications.authorizationState(),
            m_services.sessionManager.preferences().notificationsEnabled());
    auto* badge = new StatusBadge(display.badgeTitle, display.badgeSymbol, statusTone(display.tone));
    badge->setObjectName(u"onboarding.readinessBadge"_s);
    QList<QWidget*> children {badge};
    // Each call makes a new label. The two places that use it lie in different cases, so a body
    // holds at most one.
    const auto skipped = [] {
        return label(u"onboarding.skipped"_s, u"Skipped for now"_s, u"checkmark"_s, callout(),
            VTPalette::secondaryText);
    };
    switch (display.controls) {
    case OnboardingReadinessControls::nothing:
        break;
    case OnboardingReadinessControls::choiceRow: {
        auto* choice = new QWidget;
        // The label and the link stand 8 apart, while the two real buttons get the style's own
        // spacing.
        QHBoxLayout* layout = row(choice, m_deferredNotificationChoice ? 8 : -1);
        if (m_deferredNotificationChoice) {
            // Each as large as it draws, their middles on one line: the label
            // draws its text from its top, so a label stretched to the row's
            // height would sit above the link.
            VTTextBlock* label = skipped();
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            layout->addWidget(label, 0, Qt::AlignVCenter);
            // The link shares its object name and its slot with the primary button of the other
            // branch. Only one of them exists at a time, so a lookup by name finds whichever is
            // shown.
            VTButton* enable = kitButton(
                VTButton::Kind::link, u"onboarding.enableNotifications"_s, u"Enable Notifications"_s);
            connect(enable, &VTButton::clicked, this, &OnboardingView::enableNotifications);
            layout->addWidget(enable, 0, Qt::AlignVCenter);
        } else {
            VTButton* enable = kitButton(
                VTButton::Kind::primary, u"onboarding.enableNotifications"_s, u"Enable Notifications"_s);
            connect(enable, &VTButton::clicked, this, &OnboardingView::enableNotifications);
            VTButton* notNow = plainButton(u"onboarding.notNow"_s, u"Not Now"_s);
            connect(notNow, &VTButton::clicked, this, &OnboardingView::declineNotifications);
            layout->addWidget(enable);
            layout->addWidget(notNow);
        }
        // The stretch takes up the spare width and keeps the controls together at the left.
        layout->addStretch(1);
        children << choice;
        break;
    }
    case OnboardingReadinessControls::blocked: {
        children << label(u"onboarding.blockedText"_s,
            u"To use session-finish alerts, allow notifications for Vantorelle in the desktop's settings."_s,
            QString(), callout(), VTPalette::secondaryText);
        // After "Not Now" the explanation above stays, and only the buttons give way to the label.
        if (m_deferredNotificationChoice) {
            children << skipped();
        } else {
            auto* blocked = new QWidget;
            QHBoxLayout* layout = row(blocked, -1);
            VTButton* open = plainButton(u"onboarding.openSettings"_s, u"Open Desktop Settings"_s);
            open->setSystemImage(u"gear"_s);
            // The handler needs nothing but the service, so it captures that alone; the view is
            // still the context, and the connection ends with it.
            QuellmarchNotificationService* notifications = &m_services.notifications;
            connect(open, &VTButton::clicked, this,
                [notifications] { notifications->openNotificationSettings(); });
            VTButton* notNow = plainButton(u"onboarding.notNow"_s, u"Not Now"_s);
            connect(notNow, &VTButton::clicked, this, &OnboardingView::declineNotifications);
            layout->addWidget(open);
            layout->addWidget(notNow);
            layout->addStretch(1);
            children << blocked;
        }
        break;
    }
    case OnboardingReadinessControls::tryAgain: {
        children << label(u"onboarding.noServiceText"_s, NotificationTexts::noServiceExplanation(), QString(),
            callout(), VTPalette::secondaryText);
        VTButton* retry = kitButton(VTButton::Kind::link, u"onboarding.tryAgain"_s, u"Try Again"_s);
        connect(retry, &VTButton::clicked, this, &OnboardingView::retryNotificationPermission);
        children << retry;
        break;
    }
    }
    QWidget* box = stack(10, children);
    // Without an alignment the vertical layout would stretch every child to the full width, the
    // badge and the link included.
    for (QWidget* child : children)
        static_cast<QVBoxLayout*>(box->layout())->setAlignment(child, Qt::AlignLeft);
    return box;
}

// ---- browsers -----------------------------------------------------------------------

void OnboardingView::checkBrowsersAgain()
{
    // Browser tracking may be absent. The redraw below is still worth doing then, because it asks
    // again about the installation.
    if (const BrowserTrackingCoordinator* tracking = m_services.browserTracking)
        tracking->statusService().refresh(m_services.wallClock.now());
    // The installation and the manifest are looked at again on each redraw.
    if (m_step == OnboardingStep::browsers)
        rebuildBody();
}

// Shows one row for Chrome and, below it, the link that checks again. Without browser tracking
// there are no statuses to show and the link stands alone. All that the row says is worked out
// anew on each build, which is why checkBrowsersAgain only has to refresh the service and rebuild.
QWidget* OnboardingView::browsersBody()
{
    QList<QWidget*> children;
    const BrowserTrackingCoordinator* tracking = m_services.browserTracking;
    const auto& active = m_services.sessionManager.activeSession();
    if (tracking) {
        for (const BrowserExtensionStatus& status : tracking->statusService().statuses()) {
            // Entries of other browsers get no row here, although completeBody does count their
            // connections.
            if (status.browser != bridge::SupportedBrowser::googleChrome)
                continue;
            // The facts are collected first and judged in one place: onboardingBrowserState turns
            // them into a state, and onboardingBrowserRow turns the state into words, symbol and
            // tone.
            OnboardingBrowserInputs inputs;
            // A check that was never supplied counts as "not installed", and testing for it first
            // avoids calling an empty function.
            inputs.chromeInstalled = m_services.isChromeInstalled && m_services.isChromeInstalled();
            // Only an installed browser is asked about its manifest.
            inputs.hostRegistered
                = inputs.chromeInstalled && m_services.registration.isRegistered(status.browser);
            inputs.connection = status.state;
            inputs.browserTrackingPaused = tracking->browserTrackingPaused();
            // Without an active session the status keeps its default, so the rule can tell "no
            // session" from a session in some state.
            if (active)
                inputs.activeSessionStatus = active->status();
            const OnboardingBrowserRow look = onboardingBrowserRow(onboardingBrowserState(inputs));
            const QString name = bridge::displayName(status.browser);

            auto* browserRow = new QWidget;
            browserRow->setObjectName(u"onboarding.browserRow."_s + toRawValue(status.browser));
            // The name, the detail and the badge's title are joined in this order, so that the row
            // can be announced as one phrase.
            browserRow->setAccessibleName(name + u", "_s + look.detail + u", "_s + look.badgeTitle);
            QHBoxLayout* layout = row(browserRow, 10);
            layout->addWidget(new ActivityIconView(ActivitySourceType::application,
                bridge::bundleIdentifier(status.browser), std::nullopt, name, 30));
            auto* texts = new VTTextBlock;
            texts->setObjectName(u"onboarding.browserDetail"_s);
            texts->setSpacing(2);
            texts->setLines({VTTextLine::of(name, VTFont::bodyMedium()),
                VTTextLine::of(look.detail, VTFont::caption(), VTPalette::secondaryText)});
            // The texts take all the spare width, which pushes the badge to the right edge.
            layout->addWidget(texts, 1);
            layout->addSpacing(10);
            auto* badge = new StatusBadge(look.badgeTitle, look.badgeSymbol, statusTone(look.tone));
            badge->setObjectName(u"onboarding.browserBadge"_s);
            layout->addWidget(badge);
            children << browserRow;
        }
    }
    VTButton* again = kitButton(VTButton::Kind::link, u"onboarding.checkAgain"_s, u"Check Again"_s);
    connect(again, &VTButton::clicked, this, &OnboardingView::checkBrowsersAgain);
    children << again;
    QWidget* box = stack(10, children);
    static_cast<QVBoxLayout*>(box->layout())->setAlignment(again, Qt::AlignLeft);
    return box;
}

// ---- preferences ----------------------------------------------------------------------

QWidget* OnboardingView::preferencesBody()
{
    namespace controls = settingsControls;
    // Every control here reads its value from the store through one function and writes it back at
    // once through another, so there is nothing to confirm when the step is left. Each is also
    // connected to the store's change signal and follows a change made elsewhere while the step is
    // open.
    PreferencesStore* p = &m_services.sessionManager.preferences();
    auto* section = new VTSettingsSection(std::nullopt, std::nullopt);

    QComboBox* duration = controls::picker(
        u"onboarding.defaultDuration"_s, u"Sessions start at"_s, 100,
        {{u"15 min"_s, 900.0}, {u"25 min"_s, 1500.0}, {u"45 min"_s, 2700.0}, {u"60 min"_s, 3600.0}},
        [p] { return QVariant(p->defaultDuration()); },
        [p](const QVariant& v) { p->setDefaultDuration(v.toDouble()); },
        // A length of no item here (a preset or a custom length of Settings,
        // a restored one) in the words of Settings' own picker.
        controls::unlistedLengthName);
    // The control is the context of the connection, so the handler ends with the body and rebuilt
    // bodies leave no stale handlers on the long-lived store. The connections below follow the
    // same pattern.
    connect(p, &PreferencesStore::defaultDurationChanged, duration,
        [duration](double v) { controls::refresh(duration, QVariant(v)); });
    section->addRow(new VTSettingsRow(u"Sessions start at"_s, std::nullopt, QString(), duration));

    // Also in seconds: "2 min" is 120.0 and "5 min" is 300.0.
    QComboBox* threshold = controls::picker(
        u"onboarding.inactivityThreshold"_s, u"Mark as Unconfirmed after"_s, 100,
        {{u"90 sec"_s, 90.0}, {u"2 min"_s, 120.0}, {u"5 min"_s, 300.0}},
        [p] { return QVariant(p->inactivityThreshold()); },
        [p](const QVariant& v) { p->setInactivityThreshold(v.toDouble()); },
        // A threshold of no item here (typed in Settings' custom field) as
        // Settings names it.
        controls::unlistedThresholdName);
    connect(p, &PreferencesStore::inactivityThresholdChanged, threshold,
        [threshold](double v) { controls::refresh(threshold, QVariant(v)); });
    section->addRow(new VTSettingsRow(u"Mark as Unconfirmed after"_s, std::nullopt, QString(), threshold));

    // Only the preferences change here: a running session takes them up the
    // way browser tracking reads them, not at once.
    QCheckBox* browser = controls::toggle(
        u"onboarding.browserTracking"_s, u"Record browser activity"_s,
        [p] { return p->browserTrackingEnabled(); }, [p](bool v) { p->setBrowserTrackingEnabled(v); });
    section->addRow(new VTSettingsRow(
        u"Record browser activity"_s, u"Website names only, never addresses."_s, QString(), browser));
    QCheckBox* pdf = controls::toggle(
        u"onboarding.pdfDetection"_s, u"Detect PDFs opened in the browser"_s,
        [p] { return p->localPDFDetectionEnabled(); }, [p](bool v) { p->setLocalPDFDetectionEnabled(v); });
    // Detecting PDFs makes sense only while browser activity is recorded. The switch is merely
    // disabled: its stored value is kept and counts again once recording is turned back on.
    pdf->setEnabled(p->browserTrackingEnabled());
    section->addRow(new VTSettingsRow(u"Detect PDFs opened in the browser"_s, std::nullopt, QString(), pdf));
    // One handler serves both switches, so turning off browser recording, here or elsewhere,
    // disables the second switch straight away. The line above does the same for the state at the
    // time of building.
    connect(p, &PreferencesStore::browserTrackingEnabledChanged, browser, [browser, pdf](bool on) {
        controls::refresh(browser, on);
        pdf->setEnabled(on);
    });
    connect(p, &PreferencesStore::localPDFDetectionEnabledChanged, pdf,
        [pdf](bool on) { controls::refresh(pdf, on); });

    // Both check boxes share the control place of a single row, so they are gathered in one widget
    // first.
    auto* remember = new QWidget;
    QHBoxLayout* rememberLayout = row(remember, 10);
    QCheckBox* subject = controls::checkbox(
        u"onboarding.rememberSubject"_s, u"Subject"_s, [p] { return p->rememberLastSubject(); },
        [p](bool v) { p->setRememberLastSubject(v); });
    QCheckBox* goal = controls::checkbox(
        u"onboarding.rememberGoal"_s, u"Goal"_s, [p] { return p->rememberLastGoal(); },
        [p](bool v) { p->setRememberLastGoal(v); });
    for (QCheckBox* box : {subject, goal}) {
        box->setFont(VTFont::caption());
        rememberLayout->addWidget(box);
    }
    connect(p, &PreferencesStore::rememberLastSubjectChanged, subject,
        [subject](bool v) { controls::refresh(subject, v); });
    connect(
        p, &PreferencesStore::rememberLastGoalChanged, goal, [goal](bool v) { controls::refresh(goal, v); });
    // The row must be added before the two calls below: adding it is what changes the look of the
    // check boxes, and a look restored earlier would be lost again.
    section->addRow(
        new VTSettingsRow(u"Reuse the last subject and goal"_s, std::nullopt, QString(), remember));
    // The section made every toggle a switch; these two stay check boxes.
    controls::keepCheckboxLook(subject);
    controls::keepCheckboxLook(goal);
    return section;
}

// ---- test session -------------------------------------------------------------------

void OnboardingView::beginTestSession()
{
    // Starts a real session in the engine, remembers its id as that of the test, brings the view
    // up to date and moves the keyboard focus. If the engine refuses, nothing in the view changes,
    // and the id of an earlier test is kept too.
    SessionManager& manager = m_services.sessionManager;
    if (!manager.startSession(onboardingTestSessionRequest()))
        return; // the refusal stays in the engine's error text
    // The id comes from the session the engine now reports as active. If there is none, the old id
    // is dropped, so that an earlier test is not taken for the one just begun.
    if (const auto& active = manager.activeSession())
        m_testSessionID = active->id();
    else
        m_testSessionID.reset();
    // Called directly, before the focus is moved, because the button looked up below belongs to
    // the body of the running test and must exist by then.
    engineChanged();
    // The keyboard goes to the running test's own button: Return ends the
    // test rather than moving on while it runs.
    if (m_body && testDisplay() == TestDisplay::running) {
        // The lookup goes by object name and may find nothing, in which case the focus stays where
        // it is.
        if (auto* complete = m_body->findChild<VTButton*>(u"onboarding.completeTest"_s))
            complete->setFocus(Qt::OtherFocusReason);
    }
}

void OnboardingView::togglePauseTestSession()
{
    SessionManager& manager = m_services.sessionManager;
    const auto& active = manager.activeSession();
    // The engine's status decides, not the title on the button. Any state other than paused goes
    // to pause, and so does having no session.
    if (active && active->status() == StudySessionStatus::paused)
        manager.resume();
    else
        manager.pause();
}

void OnboardingView::completeTestSession()
{
    // Ending the session is all that happens here. The result card is built by testSessionBody
    // once testDisplay reports a result.
    m_services.sessionManager.endSession();
}

void OnboardingView::refreshRunningDisplay()
{
    // Both widgets are made only for the running test. Without them there is nothing to update, so
    // a call during another step or display does no harm.
    if (!m_currentState || !m_pauseResume)
        return;
    const SessionManager& manager = m_services.sessionManager;
    const ActivityClassification classification = manager.currentClassification();
    VTTextLine line = VTTextLine::of(u"Current state: "_s + StarterClassificationRow::title(classification),
        callout(VTFont::Weight::medium), StarterClassificationRow::color(classification));
    line.systemImage = StarterClassificationRow::systemImage(classification);
    const QList<VTTextLine>& shown = m_currentState->lines();
    // This may run on every change of the engine, so the line is set only when it would look
    // different. The colour needs no test of its own: it follows from the classification, as the
    // text and the symbol do. The test for an empty list has to come first, because first() needs
    // an entry.
    if (shown.isEmpty() || shown.first().text != line.text || shown.first().systemImage != line.systemImage)
        m_currentState->setLines({line});
    const auto& active = manager.activeSession();
    // The title names what a click will do, not the present state: a paused session shows
    // "Resume", and anything else shows "Pause".
    const QString title = active && active->status() == StudySessionStatus::paused ? u"Resume"_s : u"Pause"_s;
    if (m_pauseResume->text() != title)
        m_pauseResume->setText(title);
}

QWidget* OnboardingView::testSessionBody()
{
    // The display is read once and used for the whole build, so the body and the value recorded at
    // the end agree. Only the running case sets m_currentState and m_pauseResume, the two widgets
    // that refreshRunningDisplay later updates in place.
    const TestDisplay display = testDisplay();
    QWidget* body = nullptr;
    switch (display) {
    case TestDisplay::result:
        // The session is dereferenced without a test, so testDisplay may report a result only
        // while testSession can return the session.
        body = testResultCard(*testSession());
        break;
    case TestDisplay::running: {
        auto* text = label(u"onboarding.testRunningText"_s,
            u"The real test session is running. Switch to a text editor, a PDF viewer, or another ordinary "
            u"program for at least ten seconds, then return to Vantorelle and complete the test. Time spent "
            u"looking at Vantorelle is intentionally recorded as Ignored."_s,
            QString(), VTFont::body());
        // Starts out empty; the refresh at the end of this case fills it in.
        m_currentState = label(u"onboarding.currentState"_s, QString(), QString(), callout());
        auto* buttons = new QWidget;
        QHBoxLayout* layout = row(buttons, -1);
        m_pauseResume = plainButton(u"onboarding.pauseResume"_s, u"Pause"_s);
        connect(m_pauseResume, &VTButton::clicked, this, &OnboardingView::togglePauseTestSession);
        VTButton* complete
            = kitButton(VTButton::Kind::primary, u"onboarding.completeTest"_s, u"Complete Test Session"_s);
        connect(complete, &VTButton::clicked, this, &OnboardingView::completeTestSession);
        layout->addWidget(m_pauseResume);
        layout->addWidget(complete);
        layout->addStretch(1);
        body = stack(24, {text, m_currentState, buttons});
        // Has to follow the creation of both widgets, since it returns early without them. It
        // fills in the state line, and it turns "Pause" into "Resume" when the body is rebuilt
        // during a pause.
        refreshRunningDisplay();
        break;
    }
    case TestDisplay::intro:
    case TestDisplay::none: {
        auto* text = label(u"onboarding.testIntro"_s,
            u"This optional one-minute test creates a real local session and records only the same "
            u"privacy-safe activity as any other session. After it starts, spend at least ten seconds in "
            u"another app before returning to complete it."_s,
            QString(), VTFont::body());
        VTButton* begin = kitButton(
            VTButton::Kind::primary, u"onboarding.beginTest"_s, u"Begin One-Minute Test Session"_s);
        // The test runs as the engine's active session, so it cannot be begun from here while
        // another session is active. The state is read when the body is built; the button does not
        // follow later changes by itself.
        begin->setEnabled(!m_services.sessionManager.activeSession());
        connect(begin, &VTButton::clicked, this, &OnboardingView::beginTestSession);
        body = stack(24, {text, begin});
        static_cast<QVBoxLayout*>(body->layout())->setAlignment(begin, Qt::AlignLeft);
        break;
    }
    }
    // The intro and "none" draw the same body, so both are recorded as intro and the member tells
    // what is really on screen.
    m_shownTestDisplay = display == TestDisplay::none ? TestDisplay::intro : display;
    return body;
}

// Draws the outcome of a finished test as a card: the recorded time, a row of two figures and at
// most one warning. The figures and the choice of warning come from onboardingTestResult, so a
// change to the rules belongs there and a change to the wording belongs here.
QWidget* OnboardingView::testResultCard(const StudySession& session)
{
    const OnboardingTestResult result = onboardingTestResult(session);
    QList<QWidget*> children;
    children << label(u"onboarding.resultRecorded"_s,
        u"Test session recorded: "_s + VTFormat::compactDuration(result.storedTimerDuration),
        u"checkmark.circle.fill"_s, VTFont::body(), VTPalette::green);
    auto* figures = new QWidget;
    QHBoxLayout* figuresLayout = row(figures, 18);
    figuresLayout->addWidget(label(u"onboarding.resultCoverage"_s, u"Coverage "_s + result.coverageText(),
        u"waveform.path.ecg"_s, callout()));
    figuresLayout->addWidget(label(u"onboarding.resultRecordedTime"_s,
        u"Recorded "_s + VTFormat::compactDuration(result.recorded), u"record.circle"_s, callout()));
    figuresLayout->addStretch(1);
    children << figures;
    // Both warnings share one object name, as only one can appear. Missing activity is shown in
    // gold because it calls for a repair; the note about the app itself being visible only
    // explains the result and stays in the secondary colour.
    switch (result.warning) {
    case OnboardingTestWarning::none:
        break;
    case OnboardingTestWarning::activityNotRecorded:
        children << label(u"onboarding.resultWarning"_s,
            u"Some test activity was not recorded. Run Setup Test from Settings \u2192 Tracking for a "
            u"specific "
            u"repair step."_s,
            u"exclamationmark.triangle.fill"_s, callout(), VTPalette::gold);
        break;
    case OnboardingTestWarning::appItselfVisible:
        children << label(u"onboarding.resultWarning"_s,
            u"Vantorelle itself was visible for the test, so that activity was recorded as Ignored. Switch "
            u"to "
            u"another app during a test to verify a visible classification."_s,
            u"eye.slash"_s, callout(), VTPalette::secondaryText);
        break;
    }
    QWidget* card = stack(12, children);
    card->setObjectName(u"onboarding.resultCard"_s);
    return card;
}

// ---- classification -------------------------------------------------------------------

void OnboardingView::classifyTestActivity(const QUuid& segmentID, ActivityClassification classification)
{
    // The menu passes an id and not a segment, so the session and the segment are looked up afresh
    // at the time of the choice. If either is gone, the choice is dropped without any change.
    const auto session = testSession();
    if (!session)
        return;
    // Copying the shared pointer keeps the segment alive through the calls below, even if they
    // alter the session's list of segments.
    std::shared_ptr<ActivitySegment> segment;
    for (const auto& s : session->segments()) {
        if (s->id() == segmentID) {
            segment = s;
            break;
        }
    }
    if (!segment)
        return;
    // The rows after the one picked, in the order shown: the keyboard goes
    // on to the first of them still listed.
    std::vector<QUuid> following;
    // The list must be copied before rebuildBody, which empties and refills m_shownCandidates.
    // With rows A, B, C, D and B picked, C and D are kept. An id that is not in the list leaves
    // nothing to follow.
    const auto picked = std::find(m_shownCandidates.begin(), m_shownCandidates.end(), segmentID);
    if (picked != m_shownCandidates.end())
        following.assign(std::next(picked), m_shownCandidates.end());
    SessionManager& manager = m_services.sessionManager;
    // A website is classified through its segment, and any other activity through the identifier
    // and name of its application.
    if (segment->isWebsiteActivity())
        manager.applyWebsiteClassification(*segment, *session, classification, false);
    else
        manager.applyApplicationClassification(
            segment->bundleIdentifier(), segment->applicationName(), *session, classification, false);
    // The classification has been applied by now whatever step is shown. Only the redraw and the
    // move of the focus belong to this step alone.
    if (m_step != OnboardingStep::classification)
        return;
    // The focus is moved only after the rebuild, because focusNextCandidate searches the new
    // buttons and the old ones are no longer those on screen.
    rebuildBody();
    focusNextCandidate(segmentID, following);
}

void OnboardingView::focusNextCandidate(const QUuid& picked, const std::vector<QUuid>& following)
{
    // The choice made, the keyboard goes to the next row still to classify,
    // as in the review of unclassified activity; a row the pick took away
    // leaves its place to the one that followed it. Continue takes it only
    // when no other row is left, so that Space or Return never leaves the
    // step with rows unclassified.
    QHash<QUuid, QPushButton*> buttons;
    // Maps each segment to its button through the property set on the row. This relies on the
    // button being a direct child of that row, so a widget placed between the two would break the
    // lookup.
    for (auto* button : m_body->findChildren<QPushButton*>(u"onboarding.classify"_s))
        buttons.insert(button->parentWidget()->property("segmentID").toUuid(), button);
    QWidget* next = nullptr;
    for (const QUuid& id : following) {
        // value returns null for a row that is no longer listed, and the search goes on. If B was
        // picked out of A, B, C, D and C went away with it, the focus lands on D.
        if ((next = buttons.value(id)))
            break;
    }
    // With nothing left after the picked row, the search starts over from the top. Picking D, the
    // last of A, B, C, D, leads to A if it is still listed. The picked row is passed over, because
    // it may stay in the list after the choice.
    for (auto it = m_shownCandidates.begin(); !next && it != m_shownCandidates.end(); ++it) {
        if (*it != picked)
            next = buttons.value(*it);
    }
    // Nothing else is left to classify, so the step's main button gets the keyboard.
    if (!next)
        next = m_primary;
    next->setFocus(Qt::OtherFocusReason);
    // Only a row of the body is scrolled to, with a margin of 16 above and below it, so that a row
    // outside the visible part does not take the keyboard unseen. The main button is not scrolled
    // to.
    if (next != m_primary)
        m_scroll->ensureWidgetVisible(next, 0, 16);
}

// Puts a legend of the classifications on top and, below it, either a short note or one row with a
// menu for each candidate from the test session. While drawing, it refills m_shownHasTestSession
// and m_shownCandidates. classifyTestActivity and focusNextCandidate depend on that list matching
// the rows on screen, in content and in order.
QWidget* OnboardingView::classificationBody()
{
    using AC = ActivityClassification;
    QList<QWidget*> legendRows;
    // The legend explains four classifications; the menus further down offer ignored as a fifth.
    for (const AC c : {AC::focused, AC::distracting, AC::neutral, AC::unclassified}) {
        auto* legendRow = new QWidget;
        legendRow->setObjectName(u"onboarding.legendRow"_s);
        // The title and its description are two separate text blocks, so the row carries both in
        // one accessible name.
        legendRow->setAccessibleName(
            StarterClassificationRow::title(c) + u", "_s + onboardingLegendDescription(c));
        QHBoxLayout* layout = row(legendRow, 10);
        auto* name = new VTTextBlock;
        // The symbols all get the same frame width, so the names after them line up although the
        // symbols differ.
        name->setLeadingSymbol(VTTextBlock::LeadingSymbol {.name = StarterClassificationRow::systemImage(c),
            .size = 12,
            .weight = VTFont::Weight::semibold,
            .color = StarterClassificationRow::color(c),
            .frameWidth = 18,
            .spacing = 10,
            .centredOnFirstLine = true});
        name->setLines({VTTextLine::of(StarterClassificationRow::title(c), VTFont::bodyMedium())});
        layout->addWidget(name);
        auto* description = new VTTextBlock;
        description->setLines(
            {VTTextLine::of(onboardingLegendDescription(c), VTFont::caption(), VTPalette::secondaryText)});
        layout->addWidget(description, 1);
        legendRows << legendRow;
    }
    QWidget* legend = stack(6, legendRows);
    legend->setObjectName(u"onboarding.legend"_s);
    QList<QWidget*> children {legend};

    const auto session = testSession();
    // Recorded even when there are no candidates, because the note shown in that case depends on
    // it.
    m_shownHasTestSession = session != nullptr;
    // A missing session gives an empty list, the same as a session with nothing to classify. Both
    // take the branch with the note and differ only in its wording.
    const auto candidates = session ? onboardingClassificationCandidates(*session)
                                    : std::vector<std::shared_ptr<ActivitySegment>> {};
    // Cleared ahead of the branch, so that no ids of an earlier body remain when this one shows no
    // rows.
    m_shownCandidates.clear();
    if (candidates.empty()) {
        children << label(u"onboarding.noCandidates"_s,
            session ? u"Nothing from the test session needs classifying."_s
                    : u"You can classify anything later, from a session review."_s,
            QString(), VTFont::caption(), VTPalette::secondaryText);
    } else {
        auto* divider = new OnboardingDivider;
        children << divider;
        auto* eyebrow = new VTTextBlock;
        eyebrow->setObjectName(u"onboarding.candidatesEyebrow"_s);
        VTTextLine eyebrowLine
            = VTTextLine::of(u"FROM YOUR TEST SESSION"_s, VTFont::eyebrow(), VTPalette::tertiaryText);
        eyebrowLine.style.tracking = 0.6;
        eyebrow->setLines({eyebrowLine});
        children << eyebrow;
        for (const auto& segment : candidates) {
            // The id is added in the same pass that builds the row, which keeps the list in the
            // order of the rows.
            m_shownCandidates.push_back(segment->id());
            auto* candidate = new QWidget;
            candidate->setObjectName(u"onboarding.candidate"_s);
            // The row carries the segment's id so that focusNextCandidate can tell which button
            // belongs to which segment after a rebuild.
            candidate->setProperty("segmentID", segment->id());
            QHBoxLayout* layout = row(candidate, 10);
            // Names are shown as plain text on one line, cut at the end.
            auto* name = new VTTextBlock;
            name->setObjectName(u"onboarding.candidateLabel"_s);
            VTTextLine line = VTTextLine::of(onboardingCandidateLabel(*segment), VTFont::body());
            line.style.maxLines = 1;
            name->setLines({line});
            // Ignoring the width hint lets the name shrink below its natural length. A long name
            // then gives way to the menu button and does not widen the whole body.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            layout->addWidget(name, 1, Qt::AlignVCenter);
            layout->addSpacing(10);
            // A menu button; Return stays the primary button's.
            auto* classify = new ClassifyMenuButton;
            classify->setObjectName(u"onboarding.classify"_s);
            classify->setAutoDefault(false);
            // At least 120 wide, more if the face needs it: a hint of 96 gives 120 and a hint of
            // 140 gives 140. All the buttons have the same title, so they come out equally wide
            // and line up.
            classify->setFixedWidth(std::max(120, classify->sizeHint().width()));
            // The button is made the menu's parent because setMenu does not take ownership; this
            // way the menu is deleted with its button.
            auto* menu = new QMenu(classify);
            for (const AC c : {AC::focused, AC::distracting, AC::neutral, AC::unclassified, AC::ignored}) {
                QAction* action = menu->addAction(StarterClassificationRow::title(c));
                action->setObjectName(u"onboarding.classify."_s + toRawValue(c));
                // The handler runs long after this loop, so it holds copies of the id and the
                // classification and no reference to the segment.
                const QUuid id = segment->id();
                connect(action, &QAction::triggered, this, [this, id, c] { classifyTestActivity(id, c); });
            }
            classify->setMenu(menu);
            // The button's face looks active while its menu is open, so it has to be painted once
            // more after the menu closes.
            vtRepaintOnceMenuCloses(classify, menu);
            layout->addWidget(classify);
            children << candidate;
        }
    }
    return stack(16, children);
}

// ---- complete ------------------------------------------------------------------------

QWidget* OnboardingView::completeBody()
{
    // Stays false when there is no browser tracking, so the step then shows the row for "not
    // connected".
    bool connected = false;
    if (const BrowserTrackingCoordinator* tracking = m_services.browserTracking) {
        // Any browser's connection counts, not only Chrome's entry.
        for (const BrowserExtensionStatus& status : tracking->statusService().statuses())
            connected = connected || status.state == BrowserExtensionConnectionState::connected;
    }
    // The rows are fixed when the body is built, and a connection made later shows only after a
    // rebuild. Both outcomes of the middle row are written as std::array because the operands of a
    // conditional expression need a type, which a bare braced list does not have.
    QWidget* rows = featureRows({
        {u"checkmark.circle.fill"_s, u"Activity tracking is ready"_s,
            u"Vantorelle will record your sessions from now on."_s},
        connected ? std::array {u"checkmark.circle.fill"_s, u"Chrome is connected"_s,
            u"Website names will appear in your sessions."_s}
                  : std::array {u"circle.dashed"_s, u"Chrome is not connected"_s,
                      u"Optional. You can connect it any time from Settings \u2192 Tracking."_s},
        {u"gearshape"_s, u"Change anything later"_s,
            u"Run this assistant again from Settings \u2192 General."_s},
    });
    return rows;
}
