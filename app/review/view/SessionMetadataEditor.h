#pragma once

#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class SessionManager;
class StudySession;
class VTTextBlock;

// The sheet that edits a stored session's subject, goal and notes. It keeps
// its own copy of the three texts, counts the notes as the user sees them,
// and leaves checking and storing to the session manager, whose refusal it
// shows under the fields. Return saves (Ctrl+Return in the notes, where
// Return breaks the line); Escape cancels.
class SessionMetadataEditor : public QWidget
{
    Q_OBJECT
    // Whether a text differs from the session's as the sheet opened.
    Q_PROPERTY(bool holdsEdits READ holdsEdits)

public:
    SessionMetadataEditor(
        SessionManager& sessionManager, std::shared_ptr<StudySession> session, QWidget* parent = nullptr);
    // Withdraws the refusal from the session manager, as cancel() does.
    ~SessionMetadataEditor() override;

    QString subject() const;
    QString goal() const;
    QString notes() const;
    const std::optional<QString>& validationError() const { return m_validationError; }
    QString counterText() const;
    bool holdsEdits() const;

    void save();
    void cancel();

signals:
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshCounter();
    // The refusal shown here is also the session manager's error, which the
    // main window shows; it belongs to this sheet and goes with it.
    void withdrawError();

    SessionManager& m_sessionManager;
    std::shared_ptr<StudySession> m_session;
    // The subject, goal and notes as the sheet opened with them.
    QString m_openedSubject;
    QString m_openedGoal;
    QString m_openedNotes;
    QLineEdit* m_subject;
    QLineEdit* m_goal;
    QPlainTextEdit* m_notes;
    VTTextBlock* m_counter;
    VTTextBlock* m_error;
    std::optional<QString> m_validationError;
};
