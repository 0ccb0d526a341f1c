/*
 * Lets the user edit a session's subject, goal and notes, and hands the texts to the
 * SessionManager on save. The fields are filled once, when the editor is built, and typing changes
 * only the widgets until save() passes all three texts on together. A successful save, a cancel or
 * a session found deleted ends in finished(); a failed save keeps the form open and shows the
 * manager's last error. That error lives in the manager, so the editor keeps a copy and withdraws
 * it on cancel or destruction.
 */
#include "app/review/view/SessionMetadataEditor.h"

#include "app/design/containers/VTModal.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/engine/SessionManager.h"
#include "app/model/StudySession.h"
#include "app/review/ReplayTexts.h"
#include "app/templates/view/SheetParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The notes editor in the look of the kit's fields: the control background
// in a rounded rectangle with a hairline border, 10 points inside it, and
// text in the palette's colours. The editor draws its text with its own
// palette, which would otherwise keep the desktop's colours when the app's
// appearance differs from them.
class NotesFieldLook final : public QObject
{
public:
    static constexpr qreal cornerRadius = 11;
    static constexpr int padding = 10;

    // The field becomes the parent, so the look is deleted along with it and m_field needs no null
    // check.
    explicit NotesFieldLook(QPlainTextEdit* field)
        : QObject(field)
        , m_field(field)
    {
        field->setFrameShape(QFrame::NoFrame);
        field->viewport()->setAutoFillBackground(false);
        // Without a frame the viewport fills the whole field, so the document margin is what keeps
        // the text off the border.
        field->document()->setDocumentMargin(padding);
        field->installEventFilter(this);
        VTFocusRing::track(field);
        applyColours();
        // Both need a repaint: the field draws the shape, its viewport the text.
        connect(&VTAppearance::instance(), &VTAppearance::changed, this, [this] {
            applyColours();
            m_field->update();
            m_field->viewport()->update();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Under the viewport, which draws the text on a clear background.
        if (watched == m_field && event->type() == QEvent::Paint) {
            QPainter painter(m_field);
            VTLook look;
            look.fill = VTPalette::controlBackground;
            look.border = VTPalette::hairline;
            look.borderWidth = 1;
            vtPaintShape(painter, m_field->rect(), cornerRadius, VTResolvedLook::of(look));
            // With the caret in it, the field shows it as the kit's fields do.
            if (VTFocusRing::isVisible(m_field))
                VTFocusRing::paint(painter, m_field->rect(), cornerRadius);
        }
        // The base returns false, so the field still gets its own paint event after the shape is
        // drawn.
        return QObject::eventFilter(watched, event);
    }

private:
    void applyColours()
    {
        // Starting from the current palette leaves the other roles as they are. The transparent
        // Base keeps the editor from covering the shape beneath it.
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, VTPalette::primaryText.resolved());
        palette.setColor(QPalette::PlaceholderText, VTPalette::tertiaryText.resolved());
        palette.setColor(QPalette::Highlight, VTPalette::amber.withOpacity(0.35f).resolved());
        palette.setColor(QPalette::HighlightedText, VTPalette::primaryText.resolved());
        m_field->setPalette(palette);
    }

    QPlainTextEdit* m_field;
};

} // namespace

// The session must not be null, as the fields are filled straight from it.
SessionMetadataEditor::SessionMetadataEditor(
    SessionManager& sessionManager, std::shared_ptr<StudySession> session, QWidget* parent)
    : QWidget(parent)
    , m_sessionManager(sessionManager)
    , m_session(std::move(session))
{
    setObjectName(QStringLiteral("review.editor"));
    m_subject = vtInputField(new QLineEdit(m_session->subject()));
    m_subject->setObjectName(QStringLiteral("editor.subject"));
    m_subject->setPlaceholderText(QStringLiteral("Subject"));
    m_goal = vtInputField(new QLineEdit(m_session->goal()));
    m_goal->setObjectName(QStringLiteral("editor.goal"));
    m_goal->setPlaceholderText(QStringLiteral("Goal"));
    // Missing notes and empty notes both open as an empty field.
    m_notes = new QPlainTextEdit(m_session->notesStorage().value_or(QString()));
    m_notes->setObjectName(QStringLiteral("editor.notes"));
    m_notes->setFont(VTFont::body());
    m_notes->setMinimumHeight(120);
    new NotesFieldLook(m_notes);
    m_notes->setTabChangesFocus(true);
    m_notes->installEventFilter(this);
    m_counter = new VTTextBlock;
    m_counter->setObjectName(QStringLiteral("editor.counter"));
    m_counter->setAlignment(Qt::AlignRight);
    m_error = new VTTextBlock;
    m_error->setObjectName(QStringLiteral("editor.error"));
    // Stays hidden, taking no room in the column, until a save fails.
    m_error->hide();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(sheetparts::group(QStringLiteral("Subject"), m_subject, 7));
    column->addWidget(sheetparts::group(QStringLiteral("Study goal"), m_goal, 7));
    // The counter sits under the notes, as far from them as they are from
    // their label.
    auto* notes = new QWidget;
    auto* notesColumn = new QVBoxLayout(notes);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(6);
    notesColumn->addWidget(m_notes);
    notesColumn->addWidget(m_counter);
    column->addWidget(sheetparts::group(QStringLiteral("Notes"), notes, 6));
    column->addWidget(m_error);

    const sheetparts::CancelConfirmFooter footer = sheetparts::cancelConfirmFooter(
        QStringLiteral("Save Changes"), QStringLiteral("editor.cancel"), QStringLiteral("editor.save"));
    connect(footer.cancel, &QAbstractButton::clicked, this, &SessionMetadataEditor::cancel);
    connect(footer.confirm, &QAbstractButton::clicked, this, &SessionMetadataEditor::save);
    connect(m_notes, &QPlainTextEdit::textChanged, this, &SessionMetadataEditor::refreshCounter);

    auto* modal = new VTModal(QStringLiteral("Edit Session"),
        QStringLiteral("Update presentation details without changing recorded activity."), content,
        footer.widget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);
    setMinimumSize(500, 450);
    // The notes were set before textChanged was connected, so the counter needs this first fill.
    refreshCounter();
    // The starting texts are read back from the widgets, which may normalise them: notes stored as
    // "a\r\nb" come back as "a\nb", and comparing with the stored text would report an edit nobody
    // made.
    m_openedSubject = m_subject->text();
    m_openedGoal = m_goal->text();
    m_openedNotes = m_notes->toPlainText();
}

QString SessionMetadataEditor::subject() const
{
    return m_subject->text();
}

QString SessionMetadataEditor::goal() const
{
    return m_goal->text();
}

QString SessionMetadataEditor::notes() const
{
    return m_notes->toPlainText();
}

// Compares texts, not keystrokes: typing a letter and deleting it again leaves no edits.
bool SessionMetadataEditor::holdsEdits() const
{
    return subject() != m_openedSubject || goal() != m_openedGoal || notes() != m_openedNotes;
}

QString SessionMetadataEditor::counterText() const
{
    return replay::notesCounterText(notes());
}

void SessionMetadataEditor::refreshCounter()
{
    m_counter->setLines({VTTextLine::of(counterText(), VTFont::caption(), VTPalette::secondaryText)});
}

void SessionMetadataEditor::save()
{
    // A session deleted while the sheet was open is not written.
    if (m_session->isDeleted()) {
        // The edits are dropped and the form ends as after a save.
        emit finished();
        return;
    }
    if (m_sessionManager.updateSessionDetails(*m_session, subject(), goal(), notes())) {
        emit finished();
        return;
    }
    // The copy lets withdrawError() tell this editor's error from a later one.
    m_validationError = m_sessionManager.lastError();
    VTTextLine line = VTTextLine::of(m_validationError.value_or(QString()), VTFont::body(), VTPalette::red);
    line.systemImage = QStringLiteral("exclamationmark.triangle.fill");
    m_error->setLines({line});
    m_error->show();
}

// The error is withdrawn before finished() goes out, so a listener finds the manager already
// cleared.
void SessionMetadataEditor::cancel()
{
    withdrawError();
    emit finished();
}

// Covers an editor destroyed without cancel(); after cancel() the copy is empty and this does
// nothing. The manager must outlive the editor.
SessionMetadataEditor::~SessionMetadataEditor()
{
    withdrawError();
}

// Clears the manager's error only while it is still the one shown here. If a save failed with
// error A and the manager has since recorded B, B stays.
void SessionMetadataEditor::withdrawError()
{
    if (m_validationError && m_sessionManager.lastError() == m_validationError)
        m_sessionManager.clearLastError();
    m_validationError.reset();
}

// Gets the keys the focused child leaves unhandled, such as Return in a line edit. Returning
// without calling the base keeps the event accepted, so the surrounding dialog does not act on the
// same key.
void SessionMetadataEditor::keyPressEvent(QKeyEvent* event)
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

bool SessionMetadataEditor::eventFilter(QObject* watched, QEvent* event)
{
    // In the notes Return breaks the line; Ctrl+Return saves.
    if (watched == m_notes && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tests for Ctrl among the modifiers, so Ctrl+Shift+Return saves too. A plain Return falls
        // through to the editor.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers().testFlag(Qt::ControlModifier)) {
            save();
            // Consumes the key press, so the editor never handles it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
