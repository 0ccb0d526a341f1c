/*
 * Builds a small form around one text field and hands the field's text to the session manager for
 * one segment of a session. The segment is kept by id and looked up when the form is built and
 * again on saving, so one that has gone in between is passed over. Both ways out, saving and
 * cancelling, end in finished(); whoever shows the form has to close it on that signal.
 */
#include "app/review/view/LocalPDFLabelEditor.h"

#include "app/design/containers/VTModal.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"
#include "app/templates/view/SheetParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Walks the session's segments and returns the first with this id, or null when none has it. A
// deleted session answers null before its segments are read.
std::shared_ptr<ActivitySegment> findSegment(const StudySession& session, const QUuid& id)
{
    if (session.isDeleted())
        return nullptr;
    for (const auto& segment : session.segments()) {
        if (segment->id() == id)
            return segment;
    }
    return nullptr;
}

} // namespace

LocalPDFLabelEditor::LocalPDFLabelEditor(SessionManager& sessionManager,
    std::shared_ptr<StudySession> session, const QUuid& segmentID, QWidget* parent)
    : QWidget(parent)
    , m_sessionManager(sessionManager)
    , m_session(std::move(session))
    , m_segmentID(segmentID)
{
    setObjectName(QStringLiteral("review.pdfLabelEditor"));
    const auto segment = findSegment(*m_session, m_segmentID);
    m_field = vtInputField(
        new QLineEdit(segment ? segment->pdfDisplayLabelStorage().value_or(QString()) : QString()));
    m_field->setObjectName(QStringLiteral("pdfLabel.field"));
    // Read back from the field rather than from the segment, so holdsEdits() starts out false
    // whatever the field made of the stored text.
    m_openedLabel = m_field->text();
    m_field->setAccessibleName(QStringLiteral("Local PDF label"));
    m_field->setPlaceholderText(QStringLiteral("Local PDF label"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_field);
    auto* help = new VTTextBlock;
    help->setLines({VTTextLine::of(QStringLiteral("Leave blank to use the anonymous session label."),
        VTFont::body(), VTPalette::secondaryText)});
    column->addWidget(help);

    const sheetparts::CancelConfirmFooter footer = sheetparts::cancelConfirmFooter(
        QStringLiteral("Save"), QStringLiteral("pdfLabel.cancel"), QStringLiteral("pdfLabel.save"));
    connect(footer.cancel, &QAbstractButton::clicked, this, &LocalPDFLabelEditor::cancel);
    connect(footer.confirm, &QAbstractButton::clicked, this, &LocalPDFLabelEditor::save);
    connect(m_field, &QLineEdit::returnPressed, this, &LocalPDFLabelEditor::save);

    auto* modal = new VTModal(QStringLiteral("Label Local PDF"),
        QStringLiteral("The label is private and scoped to this session."), content, footer.widget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);
    setFixedWidth(450);
}

QString LocalPDFLabelEditor::label() const
{
    return m_field->text();
}

void LocalPDFLabelEditor::save()
{
    // The segment may have been removed since the form opened; then nothing is renamed, yet
    // finished() still follows so that the form can close.
    if (const auto segment = findSegment(*m_session, m_segmentID))
        m_sessionManager.renameLocalPDF(*segment, *m_session, label());
    emit finished();
}

void LocalPDFLabelEditor::cancel()
{
    // Nothing was written while typing, so there is nothing to undo here.
    emit finished();
}

void LocalPDFLabelEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}
