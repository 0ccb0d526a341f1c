#pragma once

#include "app/engine/passivestudy/NoInputClassificationPrompt.h"
#include "app/model/StudyRecordEnums.h"

#include <QDialog>

class QDateTimeEdit;
class SessionManager;
class VTButton;

// The sheet that asks what the student did during a stretch without input.
// A short stretch is labelled as studying away or a break (over the whole
// stretch or a range chosen inside it) or left unconfirmed; from
// NoInputClassificationPrompt::endSessionGap on the sheet asks whether the
// session was left running and offers to end it where the stretch began.
// Every answer goes through the session manager and closes the sheet.
class NoInputClassificationPromptView : public QDialog
{
    Q_OBJECT

public:
    NoInputClassificationPromptView(
        SessionManager& manager, const NoInputClassificationPrompt& prompt, QWidget* parent = nullptr);

    // Shows the sheet over its window. While the student works in another
    // program it appears without taking the keyboard from it or raising the
    // window: it asks the window manager for attention instead, and becomes
    // modal once the app is brought forward.
    void present();

    const NoInputClassificationPrompt& prompt() const { return m_prompt; }
    bool isLeftRunningVariant() const { return m_prompt.offersEndingSession(); }

    // The range an answer labels: a changed picker's value cut to whole
    // minutes and kept inside the prompt's range (an untouched one gives the
    // prompt's own end); the prompt's whole range when that leaves no time
    // between them.
    std::pair<Date, Date> chosenRange() const;

    static inline const QString title = QStringLiteral("What were you doing?");
    static inline const QString shortExplanation = QStringLiteral(
        "Vantorelle detected no computer activity during this time. It never uses the camera, microphone, "
        "or motion sensing, so only you can say what it was.");
    static inline const QString leftRunningExplanation = QStringLiteral(
        "This looks like a session that may have been left running. Vantorelle will not change it unless "
        "you confirm.");

    static constexpr int openingWidth = 640;

    QDateTimeEdit* fromEdit() const { return m_from; }
    QDateTimeEdit* toEdit() const { return m_to; }

public slots:
    // Escape: "Keep Session" or "Leave Unconfirmed".
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void leaveUnconfirmed();
    void label(ConfirmedStudyState state);
    void endAtStart();

    SessionManager& m_manager;
    NoInputClassificationPrompt m_prompt;
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    // The Return key's button.
    VTButton* m_recommended = nullptr;
    // A picker the user has not changed keeps the prompt's exact end.
    bool m_fromChanged = false;
    bool m_toChanged = false;
    bool m_answered = false;
};
