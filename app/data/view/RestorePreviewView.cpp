/*
 * Lays out the restore sheet and runs the merge or the replacement chosen in it. The buttons'
 * state is derived in one place from three inputs: whether a restore runs, the typed word and the
 * session manager's active session. A restore holds the calling thread from start to end and
 * reports back into the view while it works, so the view has to draw itself by hand during that
 * time. Success sends a sentence to the completion callback and then `finished`, which the dialog
 * takes as its cue to close; failure leaves the sheet open with the error.
 */
#include "app/data/view/RestorePreviewView.h"

#include "app/data/view/DataProgressText.h"
#include "app/design/containers/SectionCard.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/engine/SessionManager.h"
#include "app/format/DateStyle.h"
#include "app/format/TimeStyle.h"
#include "common/time/WallClockProviding.h"
#include "common/values/TextMetrics.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The one word that unlocks replacing, as typed: no trimming, no case folding.
const QString confirmationWord = QStringLiteral("RESTORE");

// The block has no parent yet; the layout or card it is put into takes it over. With no object
// name given, the block stays unnamed.
VTTextBlock* textBlock(const QString& text, const QFont& font, VTColor color, const QString& objectName = {})
{
    auto* block = new VTTextBlock;
    block->setLines({VTTextLine::of(text, font, color)});
    if (!objectName.isEmpty())
        block->setObjectName(objectName);
    return block;
}

// Sessions are counted from the document itself, segments and rules come from the report's totals.
// The object names go on the value blocks, so a value can be found by name; the labels carry none.
QWidget* detailsGrid(const BackupValidationReport& report)
{
    const auto& document = report.document;
    // Decides the wording of one row and nothing else: a version 3 would read "Unsupported", but
    // no button looks at it.
    const bool compatible = document.formatVersion == 1 || document.formatVersion == 2;
    // Label, value and the value's object name, in order.
    const std::pair<QString, std::pair<QString, QString>> rows[] = {
        {QStringLiteral("Backup version"),
            {QString::number(document.formatVersion), QStringLiteral("restorePreview.version")}},
        // The file's own text, drawn as plain text whatever it holds.
        {QStringLiteral("Created by"), {document.appVersion, QStringLiteral("restorePreview.createdBy")}},
        {QStringLiteral("Sessions"),
            {QString::number(document.sessions.size()), QStringLiteral("restorePreview.sessions")}},
        {QStringLiteral("Activity segments"),
            {QString::number(report.segmentCount), QStringLiteral("restorePreview.segments")}},
        {QStringLiteral("Classification rules"),
            {QString::number(report.ruleCount), QStringLiteral("restorePreview.rules")}},
        {QStringLiteral("Preferences"),
            {QStringLiteral("Supported preferences only"), QStringLiteral("restorePreview.preferences")}},
        {QStringLiteral("Compatibility"),
            {compatible ? QStringLiteral("Compatible") : QStringLiteral("Unsupported"),
                QStringLiteral("restorePreview.compatibility")}},
    };
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(24);
    layout->setVerticalSpacing(8);
    int row = 0;
    for (const auto& [label, value] : rows) {
        auto* name = textBlock(label, VTFont::body(), VTPalette::secondaryText);
        // One line each, cut with an ellipsis: a file's 256-byte "Created by"
        // must not push the rest of the sheet away. The whole text is the
        // tool tip.
        VTTextLine line = VTTextLine::of(value.first, VTFont::bodyMedium(), VTPalette::primaryText);
        line.style.maxLines = 1;
        auto* shown = new VTTextBlock;
        shown->setObjectName(value.second);
        shown->setLines({line});
        shown->setToolTip(value.first);
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The value column takes what is left, however wide its text wants to be.
        shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(shown, row, 1, Qt::AlignTop);
        ++row;
    }
    // The values ignore their own width, so this stretch is what gives their column its room.
    layout->setColumnStretch(1, 1);
    return grid;
}

} // namespace

// The parameters are moved into the members first, so the body must read m_report and m_services:
// the parameters no longer hold their values. The session manager is kept by reference and must
// outlive the view.
RestorePreviewView::RestorePreviewView(BackupValidationReport report, SessionManager& sessionManager,
    std::function<void(const QString&)> onComplete, Services services, QWidget* parent)
    : QWidget(parent)
    , m_report(std::move(report))
    , m_sessionManager(sessionManager)
    , m_onComplete(std::move(onComplete))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("restorePreview"));

    auto* validated = new SectionCard(QStringLiteral("Validated history backup"), std::nullopt,
        QStringLiteral("checkmark.shield"), SectionCard::Style::secondary, nullptr, detailsGrid(m_report));

    auto* mergeNote
        = textBlock(QStringLiteral("Merge preserves current records, skips duplicate session IDs, and "
                                   "keeps current rules when classifications conflict."),
            VTFont::textStyle(VTFont::TextStyle::callout), VTPalette::secondaryText);

    m_confirmation = vtInputField(new QLineEdit);
    m_confirmation->setObjectName(QStringLiteral("restorePreview.confirmation"));
    // A placeholder is not text: confirmation() stays empty, and replacing locked, until the word
    // is really typed.
    m_confirmation->setPlaceholderText(confirmationWord);
    m_replace = new VTButton(VTButton::Kind::destructive, QStringLiteral("Replace Current Data"));
    m_replace->setObjectName(QStringLiteral("restorePreview.replace"));
    auto* replaceRow = new QWidget;
    auto* replaceRowLayout = new QHBoxLayout(replaceRow);
    replaceRowLayout->setContentsMargins(0, 0, 0, 0);
    replaceRowLayout->addStretch(1);
    replaceRowLayout->addWidget(m_replace);
    auto* replaceContent = new QWidget;
    auto* replaceColumn = new QVBoxLayout(replaceContent);
    replaceColumn->setContentsMargins(0, 0, 0, 0);
    replaceColumn->setSpacing(10);
    replaceColumn->addWidget(textBlock(
        QStringLiteral("Replace requires a verified automatic pre-restore backup. Type RESTORE to continue."),
        VTFont::body(), VTPalette::secondaryText));
    replaceColumn->addWidget(m_confirmation);
    replaceColumn->addWidget(replaceRow);
    auto* replaceCard = new SectionCard(QStringLiteral("Replace Current Vantorelle Data"), std::nullopt,
        QString(), SectionCard::Style::secondary, nullptr, replaceContent);

    // Hidden, it takes neither height nor spacing in the column, so the sheet shows no gap where
    // an error would go.
    m_error = new VTTextBlock;
    m_error->setObjectName(QStringLiteral("restorePreview.error"));
    m_error->hide();

    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("restorePreview.progress"));
    auto* progressColumn = new QVBoxLayout(m_progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(6);
    m_progressText = new VTTextBlock;
    m_progressText->setObjectName(QStringLiteral("restorePreview.progressText"));
    m_progressBar = new VTProportionBar({}, 6);
    progressColumn->addWidget(m_progressText);
    progressColumn->addWidget(m_progressBar);
    m_progress->hide();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(validated);
    column->addWidget(mergeNote);
    column->addWidget(replaceCard);
    column->addWidget(m_error);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(12);
    // A running restore's progress takes the footer's free space, so showing
    // it moves nothing else.
    auto* room = new QWidget;
    auto* roomLayout = new QHBoxLayout(room);
    // Together with the row's spacing of 12 this leaves 24 between the progress and Cancel.
    roomLayout->setContentsMargins(0, 0, 12, 0);
    roomLayout->addWidget(m_progress);
    // The modal gives its footer only the width the footer asks for.
    room->setFixedWidth(progressWidth);
    footerRow->addWidget(room, 1);
    m_cancel = new VTButton(VTButton::Kind::secondary, QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("restorePreview.cancel"));
    m_merge = new VTButton(VTButton::Kind::primary, QStringLiteral("Merge with Current Data"));
    m_merge->setObjectName(QStringLiteral("restorePreview.merge"));
    footerRow->addWidget(m_cancel);
    footerRow->addWidget(m_merge);

    auto* modal = new VTModal(QStringLiteral("Restore Preview"), subtitle(), content, footer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);
    setMinimumSize(minimumWidth, minimumHeight);

    connect(m_cancel, &QAbstractButton::clicked, this, &RestorePreviewView::cancel);
    // `clicked` carries a checked flag of its own. Connected directly, that flag would arrive as
    // `replacing`; the lambdas pass the intended value instead.
    connect(m_merge, &QAbstractButton::clicked, this, [this] { restore(false); });
    connect(m_replace, &QAbstractButton::clicked, this, [this] { restore(true); });
    connect(m_confirmation, &QLineEdit::textChanged, this, &RestorePreviewView::refreshButtons);
    // A session started or ended anywhere while the sheet is open.
    connect(
        &m_sessionManager, &SessionManager::activeSessionChanged, this, &RestorePreviewView::refreshButtons);
    // Sets the first state: the field is empty, so Replace starts disabled while Merge and Cancel
    // are enabled.
    refreshButtons();
}

// open() does not wait for the sheet to close, so the caller gets the dialog back at once and
// hears of a successful restore through onComplete. Cancelling and restoring both end in accept,
// so the dialog's result code does not tell them apart.
QDialog* RestorePreviewView::present(QWidget* anchor, BackupValidationReport report,
    SessionManager& sessionManager, std::function<void(const QString&)> onComplete, Services services)
{
    auto* view = new RestorePreviewView(
        std::move(report), sessionManager, std::move(onComplete), std::move(services));
    QDialog* dialog = vtMakeSheet(anchor, view, QStringLiteral("restorePreviewSheet"));
    dialog->setWindowTitle(QStringLiteral("Restore Preview"));
    dialog->setMinimumSize(minimumWidth, minimumHeight);
    connect(view, &RestorePreviewView::finished, dialog, &QDialog::accept);
    dialog->open();
    return dialog;
}

QString RestorePreviewView::confirmation() const
{
    return m_confirmation->text();
}

QString RestorePreviewView::subtitle() const
{
    return subtitleFor(m_report.document.createdAt, m_services.locale, m_services.zone);
}

// The instant is moved to `zone` before it is split, so date and time both belong to that zone:
// 23:30 UTC on 1 May gives 2 May and 01:30 in a zone two hours ahead.
QString RestorePreviewView::subtitleFor(Date createdAt, const QLocale& locale, const QTimeZone& zone)
{
    const QDateTime at = createdAt.toQDateTime().toTimeZone(zone);
    return dateStyle::longDate(at.date(), locale) + QStringLiteral(", ")
        + timeStyle::shortTime(at.time(), locale);
}

QString RestorePreviewView::completionMessage(const BackupRestoreResult& result)
{
    return QStringLiteral("Restore complete: ") + text::counted(result.sessionsAdded, u"session", u"sessions")
        + QStringLiteral(" added, ") + text::counted(result.duplicatesSkipped, u"duplicate", u"duplicates")
        + QStringLiteral(" skipped, ")
        + text::counted(result.ruleConflicts, u"rule conflict", u"rule conflicts")
        + QStringLiteral(" preserved locally.");
}

QString RestorePreviewView::progressText(const DataOperationProgress& progress)
{
    return dataProgressText(progress);
}

// Works out the whole state anew, so it can be called at any time and in any order. The text field
// and the session manager signal their changes, but m_restoring does not: code that changes the
// flag must call this afterwards.
void RestorePreviewView::refreshButtons()
{
    const bool idle = !m_restoring;
    // The typed word stays when a session starts, so the button is enabled again by itself once
    // that session ends.
    m_replace->setEnabled(
        idle && m_confirmation->text() == confirmationWord && !m_sessionManager.activeSession());
    m_merge->setEnabled(idle);
    m_cancel->setEnabled(idle);
    m_confirmation->setEnabled(idle);
}

// Visibility follows m_errorMessage: without a message the block is hidden, and the empty line set
// here is not seen.
void RestorePreviewView::showError()
{
    VTTextLine line = VTTextLine::of(m_errorMessage.value_or(QString()), VTFont::body(), VTPalette::red);
    line.systemImage = QStringLiteral("exclamationmark.triangle.fill");
    m_error->setLines({line});
    m_error->setVisible(m_errorMessage.has_value());
}

void RestorePreviewView::showProgress(const DataOperationProgress& progress)
{
    // The restore holds the main thread: the line is drawn at once, and only
    // when what it says changes by a visible step.
    const auto percent
        = [](const DataOperationProgress& p) { return p.total > 0 ? p.completed * 100 / p.total : -1; };
    // Percentages are whole numbers: of 1000 items, 1 to 9 read 0 and are skipped, 10 reads 1 and
    // is drawn. Without a total the value is -1, so repeated reports of an uncounted phase draw
    // once. A change of phase is drawn whatever its percentage.
    if (m_lastShown && m_lastShown->phase == progress.phase && percent(*m_lastShown) == percent(progress))
        return;
    m_lastShown = progress;
    m_progressText->setLines(
        {VTTextLine::of(progressText(progress), VTFont::body(), VTPalette::secondaryText)});
    // The whole restore as one bar: its steps in order, the counted one
    // filling its share as it goes.
    constexpr double steps
        = double(int(DataOperationPhase::reloading) - int(DataOperationPhase::writingSafetyBackup) + 1);
    // A phase without a total counts as just begun, which also avoids dividing by zero.
    const double within = progress.total > 0 ? double(progress.completed) / double(progress.total) : 0.0;
    // The distance from the first phase of the scale; a phase ordered before it would come out
    // negative and is held at 0. A merge uses the same scale, so its bar begins at the place of
    // addingSessions.
    const double step = std::max(0, int(progress.phase) - int(DataOperationPhase::writingSafetyBackup));
    // The second step at 50 of 200 gives (1 + 0.25) / steps. The clamp keeps a phase ordered after
    // reloading at a full bar, so the remaining share below cannot turn negative.
    const double done = std::clamp((step + within) / steps, 0.0, 1.0);
    m_progressBar->setSegments({
        VTProportion {QStringLiteral("done"), QStringLiteral("Done"), done, VTPalette::accent, {}},
        VTProportion {QStringLiteral("left"), QStringLiteral("Left"), 1.0 - done, VTPalette::mutedFill, {}},
    });
    // New text can change the size the line needs. Layouts normally settle through the event loop,
    // which the restore is holding up, so the window's layout is settled here before drawing.
    if (QWidget* top = window(); top && top->layout())
        top->layout()->activate();
    // repaint() draws before it returns; update() would only queue the drawing until the restore
    // lets go of the thread.
    m_progress->repaint();
}

// The order matters: check, lock the controls, draw, restore, unlock, report. Nothing is restored
// before the checks pass, and both outcomes go through the unlocking.
void RestorePreviewView::restore(bool replacing)
{
    if (m_restoring)
        return;
    // The button's conditions are checked again because this method is public and can be called
    // without the button.
    if (replacing && (m_confirmation->text() != confirmationWord || m_sessionManager.activeSession()))
        return;
    m_restoring = true;
    // Forgets the previous attempt. Otherwise a retry that begins with the same phase and
    // percentage as the last one shown would be skipped by showProgress.
    m_lastShown.reset();
    refreshButtons();
    m_progress->show();
    // Names the first phase before the service reports anything; 0 of 0 means that there is no
    // count yet.
    showProgress(
        {replacing ? DataOperationPhase::writingSafetyBackup : DataOperationPhase::addingSessions, 0, 0});
    // Disabled buttons are drawn before the restore holds the thread.
    repaint();

    const DataProgressReporting progress = [this](const DataOperationProgress& p) { showProgress(p); };
    // The lambda lets one constant take the result of either restore. Its return type is deduced,
    // so both calls must return the same type.
    const auto result = [&] {
        if (!replacing)
            return QuellmarchBackupService::restoreMerging(
                m_report.document, m_sessionManager, m_services.saveOperation, progress);
        // Read once, so that the default safety backup and the replacement are given the same
        // time.
        const Date now = m_sessionManager.wallClock().now();
        auto writer = m_services.preRestoreBackupWriter;
        // Only an empty writer is filled in; an injected one is used as it is. The default
        // captures `now` by value and so depends on nothing in this scope.
        if (!writer) {
            writer = [now](const QuellmarchBackupDocument& document) {
                return QuellmarchBackupService::writePreRestoreBackup(document, std::nullopt, now);
            };
        }
        return QuellmarchBackupService::restoreReplacing(
            m_report.document, m_sessionManager, now, m_services.saveOperation, writer, progress);
    }();

    // Cleared before the outcome is looked at, since refreshButtons in either branch would
    // otherwise keep the controls disabled.
    m_restoring = false;
    m_progress->hide();
    if (!result) {
        m_errorMessage = result.error().description();
        showError();
        refreshButtons();
        return;
    }
    refreshButtons();
    // The callback may be empty. It runs before `finished`, while the sheet is still open, because
    // that signal closes it.
    if (m_onComplete)
        m_onComplete(completionMessage(*result));
    emit finished();
}

// Escape and direct calls arrive here without passing the disabled button, so a running restore
// has to be checked for here too.
void RestorePreviewView::cancel()
{
    if (m_restoring)
        return;
    emit finished();
}

// Escape goes through cancel() and stops here. Passed on to the base class it would travel up to
// the dialog, whose own handling of Escape knows nothing of a running restore.
void RestorePreviewView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}
