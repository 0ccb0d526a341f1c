#pragma once

#include <QUuid>
#include <QWidget>
#include <memory>

class QLineEdit;
class SessionManager;
class StudySession;

// The sheet that gives one local PDF of one session a label of its own.
// Starts with the segment's stored label; Save hands the text as typed to
// the session manager and closes whatever happened. Return saves, Escape
// cancels.
class LocalPDFLabelEditor : public QWidget
{
    Q_OBJECT
    // Whether the label differs from the one the sheet opened with.
    Q_PROPERTY(bool holdsEdits READ holdsEdits)

public:
    LocalPDFLabelEditor(SessionManager& sessionManager, std::shared_ptr<StudySession> session,
        const QUuid& segmentID, QWidget* parent = nullptr);

    QString label() const;
    bool holdsEdits() const { return label() != m_openedLabel; }
    void save();
    void cancel();

signals:
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    SessionManager& m_sessionManager;
    std::shared_ptr<StudySession> m_session;
    QUuid m_segmentID;
    QLineEdit* m_field;
    QString m_openedLabel;
};
