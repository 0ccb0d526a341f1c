// The Data category: Export, History backup and the permanent actions, with
// the reset sheet and the diagnostic report's preview that the frame
// presents.
#include "app/design/containers/VTDivider.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/design/tokens/VTFont.h"
#include "app/engine/SessionManager.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/view/SettingsControls.h"
#include "app/settings/view/SettingsNotice.h"
#include "app/settings/view/SettingsSectionsFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace controls = settingsControls;

namespace {

// Gathers several buttons into one widget, so that a settings row can take them as its single
// trailing control. Adding a button to the layout makes box its parent, so the caller gives up
// ownership of the buttons and receives box, which has no parent until a row takes it. An empty
// list gives an empty box.
QWidget* buttonRow(const QList<QWidget*>& buttons)
{
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    for (QWidget* b : buttons)
        line->addWidget(b);
    return box;
}

// The red-tinted box of the permanent actions.
class DangerBox : public VTWidget
{
public:
    using VTWidget::VTWidget;

protected:
    // Fill and stroke start from the same red, resolved at paint time rather than stored, and
    // differ in their alpha: 0.06 for the fill and 0.24 for the outline. The child rows paint
    // themselves on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = VTPalette::red.resolved();
        fill.setAlphaF(0.06f);
        QColor stroke = VTPalette::red.resolved();
        stroke.setAlphaF(0.24f);
        vtPaintShape(painter, QRectF(rect()), 12, fill, stroke, 1);
    }
};

// Escape cancels and Return resets (while the typed text allows it), as the
// sheet's cancel and default actions.
class ResetKeys : public QObject
{
public:
    // The parent owns the filter. Both callbacks must be set, because eventFilter calls them
    // without a test and calling an empty std::function throws.
    ResetKeys(QObject* parent, std::function<void()> cancel, std::function<void()> confirm)
        : QObject(parent)
        , m_cancel(std::move(cancel))
        , m_confirm(std::move(confirm))
    { }

protected:
    // Returning true stops the event at the watched object. presentReset installs this filter on
    // the sheet and on its text field, so a key handled at the field does not travel up and get
    // handled again at the sheet. Other keys return false and reach the field as normal typing.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // This test must come before the cast below, since just these two event types are handled
        // here as a QKeyEvent.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Qt sends a ShortcutOverride ahead of the KeyPress. Accepting the first claims the
            // key from application shortcuts, and acting on the second alone makes one press
            // cancel once instead of twice.
            if (event->type() == QEvent::KeyPress)
                m_cancel();
            event->accept();
            return true;
        }
        // Key_Return is the main key and Key_Enter the one on the keypad. The event is consumed
        // even when the confirm callback decides to do nothing, so it does not go on to the
        // default-button handling of QDialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (event->type() == QEvent::KeyPress)
                m_confirm();
            event->accept();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_cancel;
    std::function<void()> m_confirm;
};

} // namespace

// Hands three builders to addGroup. Export needs no second function, because its one changing
// part, the Last Export button, is updated in place. The other two also pass a function that ties
// rebuild to the active session, since their enabled buttons and explanatory texts are fixed when
// the group is built.
void SettingsSectionsFrame::buildData()
{
    // Taken as pointers so that the lambdas below copy them. Those lambdas run after this function
    // has returned, when a reference to a local would be dead.
    SettingsSectionsState* state = &m_state;
    SessionManager* manager = &m_state.sessionManager();
    addGroup([this, state] {
        auto* section = new VTSettingsSection(u"Export"_s,
            u"Portable copies of your sessions. The JSON and CSV files keep the same layout from one version of Vantorelle to the next."_s);
        section->setObjectName(u"settings.group.export"_s);
        section->addRow(new VTSettingsRow(u"All sessions"_s, std::nullopt, QString(),
            buttonRow({controls::button(u"settings.data.exportJSON"_s, u"JSON…"_s,
                           [state] { state->exportAllSessions(SettingsExportFormat::json); }),
                controls::button(u"settings.data.exportCSV"_s, u"CSV…"_s,
                    [state] { state->exportAllSessions(SettingsExportFormat::csv); })})));
        auto* lastExport = controls::button(
            u"settings.data.lastExport"_s, u"Last Export"_s, [state] { state->openLastExportFolder(); });
        lastExport->setEnabled(state->lastExportFolder().has_value());
        // The first setEnabled covers the state at build time and this connection covers later
        // changes. The button is the context object, so the connection ends when the button is
        // destroyed.
        QObject::connect(state, &SettingsSectionsState::dataFoldersChanged, lastExport,
            [lastExport, state] { lastExport->setEnabled(state->lastExportFolder().has_value()); });
        section->addRow(new VTSettingsRow(u"Folders"_s, std::nullopt, QString(),
            buttonRow({controls::button(u"settings.data.dataFolder"_s, u"Vantorelle Data"_s,
                           [state] { state->openDataFolder(); }),
                lastExport})));
        section->addRow(messageNotice(SettingsMessageSource::exports, section));
        return section;
    });

    addGroup(
        [this, state, manager] {
            auto* section = new VTSettingsSection(u"History backup"_s,
                u"A versioned restore file containing session history, app and website classification rules, and supported preferences: appearance, default duration, inactivity and long-sleep settings, notification and browser/PDF tracking choices, remembered-field choices, and onboarding completion. It does not include templates or every app preference. Replacing your data always makes a verified safety backup first."_s);
            section->setObjectName(u"settings.group.historyBackup"_s);
            // Read once per build and used for both rows. With a session active, Create and
            // Restore are disabled and each row explains why; without one, detail is empty and
            // both are enabled. Nothing here updates them in place, so the group relies on being
            // rebuilt.
            const bool active = manager->activeSession() != nullptr;
            const std::optional<QString> detail
                = active ? std::optional<QString>(u"Finish the active session first."_s) : std::nullopt;
            auto* create = controls::button(
                u"settings.data.createBackup"_s, u"Create…"_s, [state] { state->createBackup(); });
            create->setEnabled(!active);
            section->addRow(new VTSettingsRow(u"Create a history backup"_s, detail, QString(), create));
            auto* restore = controls::button(
                u"settings.data.restoreBackup"_s, u"Restore…"_s, [state] { state->restoreBackup(); });
            restore->setEnabled(!active);
            section->addRow(
                new VTSettingsRow(u"Restore from a history backup"_s, detail, QString(), restore));
            auto* reveal = controls::button(
                u"settings.data.revealLast"_s, u"Reveal Last"_s, [state] { state->revealLastBackup(); });
            reveal->setEnabled(state->lastBackupPath().has_value());
            // The last backup path can change while the session stays the same, which would not
            // trigger the rebuild below, so this button follows its own signal.
            QObject::connect(state, &SettingsSectionsState::dataFoldersChanged, reveal,
                [reveal, state] { reveal->setEnabled(state->lastBackupPath().has_value()); });
            section->addRow(new VTSettingsRow(u"Backup files"_s, std::nullopt, QString(),
                buttonRow(
                    {reveal, controls::button(u"settings.data.openBackupFolder"_s, u"Open Folder"_s, [state] {
                         state->openBackupFolder();
                     })})));
            section->addRow(messageNotice(SettingsMessageSource::backup, section));
            return section;
        },
        [manager](const std::function<void()>& rebuild, QObject* scope) {
            // Connecting with scope as the context ends the connection along with scope, so
            // rebuild is not called after that.
            QObject::connect(manager, &SessionManager::activeSessionChanged, scope, rebuild);
        });

    addGroup([this] { return permanentActions(); },
        [manager](const std::function<void()>& rebuild, QObject* scope) {
            QObject::connect(manager, &SessionManager::activeSessionChanged, scope, rebuild);
        });
}

// Builds the whole block from the session state at the moment of the call. The caller runs it
// again on activeSessionChanged, so the disabled buttons and the warning notice change together.
QWidget* SettingsSectionsFrame::permanentActions()
{
    SettingsSectionsState* state = &m_state;
    const bool active = m_state.sessionManager().activeSession() != nullptr;
    auto* block = new QWidget;
    block->setObjectName(u"settings.group.permanentActions"_s);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new VTTextBlock(block);
    heading->setObjectName(u"settings.permanentHeading"_s);
    VTTextLine title = VTTextLine::of(u"Permanent actions"_s, VTFont::sectionTitle(), VTPalette::red);
    title.systemImage = u"exclamationmark.triangle.fill"_s;
    heading->setLines({title});
    heading->setContentsMargins(2, 0, 2, 0);
    heading->setAccessibleDescription(u"heading"_s);
    column->addWidget(heading);

    auto* box = new DangerBox(block);
    box->setObjectName(u"settings.dangerBox"_s);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(16, 0, 16, 0);
    inner->setSpacing(0);
    auto* remove = new VTButton(VTButton::Kind::destructive, u"Delete…"_s);
    remove->setObjectName(u"settings.data.deleteAll"_s);
    remove->setEnabled(!active);
    // The click just raises a flag on the state; no session is deleted from here.
    QObject::connect(
        remove, &VTButton::clicked, remove, [state] { state->setShowsDeleteAllConfirmation(true); });
    inner->addWidget(new VTSettingsRow(u"Delete all sessions"_s,
        u"Removes every session and its recorded activity. Your classifications, preferences, and Chrome setup stay."_s,
        QString(), remove));
    inner->addWidget(new VTDivider(box));
    auto* reset = new VTButton(VTButton::Kind::destructive, u"Reset…"_s);
    reset->setObjectName(u"settings.data.reset"_s);
    reset->setEnabled(!active);
    // As with Delete, the click goes to the state and not to the sheet. presentReset builds the
    // sheet when it is called with true.
    QObject::connect(reset, &VTButton::clicked, reset, [state] { state->beginReset(); });
    inner->addWidget(new VTSettingsRow(u"Reset history and preferences"_s,
        u"Removes session history, classification rules, local PDF labels, and app and receipt preferences. Templates, automatic backups, recovery files, and Chrome setup stay."_s,
        QString(), reset));
    // Explains why both buttons above are disabled. It needs no signal of its own, as the block is
    // rebuilt when the session changes.
    if (active) {
        auto* notice = new SettingsNotice(
            u"End the active session before deleting or resetting."_s, SettingsNotice::Tone::warning, box);
        notice->setObjectName(u"settings.data.activeSessionNotice"_s);
        inner->addWidget(notice);
    }
    // These rows sit in a plain box instead of going through a section's addRow, so the section's
    // static helper is called on the box, once the rows are all in it.
    VTSettingsSection::adoptControls(box);
    column->addWidget(box);
    column->addWidget(messageNotice(SettingsMessageSource::permanentActions, block));
    return block;
}

// Brings the sheet in line with the wanted state: false closes an open sheet, true builds one
// unless it already exists, so repeating a call is harmless. Both tests need m_resetSheet to be
// null once the old sheet is gone; a stale value would close a dead dialog or block the next one.
void SettingsSectionsFrame::presentReset(bool shown)
{
    if (!shown) {
        if (m_resetSheet)
            m_resetSheet->close();
        return;
    }
    if (m_resetSheet)
        return;
    SettingsSectionsState* state = &m_state;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* instruction = new VTTextBlock(body);
    instruction->setLines({VTTextLine::of(
        u"Type RESET to permanently remove session history, classification rules, local PDF labels, and app and receipt preferences. Templates, automatic backups, recovery files, and Chrome setup are not removed."_s,
        VTFont::body())});
    column->addWidget(instruction);
    // Starts from the state's text, so the field and canReset agree from the first moment. The
    // placeholder RESET is a hint and does not count as typed text.
    auto* field = vtInputField(new QLineEdit(state->resetText(), body));
    field->setObjectName(u"settings.resetField"_s);
    field->setPlaceholderText(u"RESET"_s);
    column->addWidget(field);

    auto* footer = new QWidget;
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    auto* cancel = new VTButton(VTButton::Kind::secondary, u"Cancel"_s, footer);
    cancel->setObjectName(u"settings.resetCancel"_s);
    auto* confirm = new VTButton(VTButton::Kind::destructive, u"Reset History and Preferences"_s, footer);
    confirm->setObjectName(u"settings.resetConfirm"_s);
    // Needed at the start because resetTextChanged reports later changes only.
    confirm->setEnabled(state->canReset());
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(confirm, 0, Qt::AlignVCenter);

    auto* modal
        = new VTModal(u"Reset History and Preferences"_s, u"This action cannot be undone."_s, body, footer);
    modal->setFixedWidth(520);
    QDialog* sheet = vtMakeSheet(this, modal, u"settings.resetSheet"_s);
    m_resetSheet = sheet;

    // textEdited fires for typing but not for setText, so the setText in the next handler does not
    // feed back into the state.
    QObject::connect(
        field, &QLineEdit::textEdited, field, [state](const QString& text) { state->setResetText(text); });
    QObject::connect(state, &SettingsSectionsState::resetTextChanged, field, [field, confirm, state] {
        // Setting a line edit's text moves the cursor to the end, so equal text is left alone;
        // otherwise typing in the middle of the word would make the cursor jump.
        if (field->text() != state->resetText())
            field->setText(state->resetText());
        confirm->setEnabled(state->canReset());
    });
    // Cancel changes the state alone; closing the dialog is the job of presentReset(false).
    QObject::connect(cancel, &VTButton::clicked, sheet, [state] { state->setShowsReset(false); });
    QObject::connect(confirm, &VTButton::clicked, sheet, [state] { state->reset(); });
    auto* keys = new ResetKeys(
        sheet, [state] { state->setShowsReset(false); },
        [state] {
            // The button is guarded by being disabled, but Return does not pass through the
            // button, so the same condition has to be tested here.
            if (state->canReset())
                state->reset();
        });
    // The field has the focus at first and sees keys before the sheet does. The filter on the
    // sheet covers keys that another focused child passes up to its parent.
    sheet->installEventFilter(keys);
    field->installEventFilter(keys);
    // Closing the sheet any other way dismisses it too.
    QObject::connect(sheet, &QDialog::finished, this, [state] { state->setShowsReset(false); });
    // open() returns at once, unlike exec(), so the focus can be set on the next line with the
    // sheet already shown.
    sheet->open();
    field->setFocus(Qt::OtherFocusReason);
}

// A report held by the state means that a preview is wanted. The flag keeps a second call from
// opening another preview while one is up, and when the preview ends the callback lowers the flag
// and clears the report, which leaves both ready for the next one.
void SettingsSectionsFrame::presentDiagnosticReport()
{
    const auto& report = m_state.diagnosticReport();
    if (!report || m_diagnosticPreviewShown)
        return;
    SettingsDataActions* actions = m_state.dataActions();
    // With no actions object there is nothing to show the report with, so it is dropped instead of
    // staying pending.
    if (!actions) {
        m_state.setDiagnosticReport(std::nullopt);
        return;
    }
    m_diagnosticPreviewShown = true;
    // The callback may run after the frame or the state has been destroyed. Each has its own
    // QPointer and its own test, because one can be gone while the other still needs its part of
    // the cleanup.
    QPointer<SettingsSectionsFrame> self(this);
    SettingsSectionsState* state = &m_state;
    QPointer<SettingsSectionsState> weakState(state);
    actions->previewDiagnosticReport(*report, this, [self, weakState] {
        // Lowered before the report is cleared, so that a new report set in answer to that change
        // is not turned away by the guard above.
        if (self)
            self->m_diagnosticPreviewShown = false;
        if (weakState)
            weakState->setDiagnosticReport(std::nullopt);
    });
}
