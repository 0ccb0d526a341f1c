#pragma once

#include "app/engine/passivestudy/NoInputPeriod.h"
#include "app/engine/passivestudy/StudyStateEdit.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <vector>

class NoInputPeriodEditor;
class QShortcut;
class QVBoxLayout;
class SessionManager;
class StudySession;
class VTButton;

// The banner that confirms the last relabelling of a session's time without
// input and offers Undo (Ctrl+Z while the keyboard is in the section) and
// Dismiss.
class StudyStateEditConfirmation : public QWidget
{
    Q_OBJECT

public:
    StudyStateEditConfirmation(
        SessionManager& manager, const StudyStateEdit& edit, QWidget* parent = nullptr);

    const StudyStateEdit& edit() const { return m_edit; }
    VTButton* undoButton() const { return m_undo; }
    QWidget* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudyStateEdit m_edit;
    VTButton* m_undo;
    QWidget* m_dismiss;
};

// "Time away from your computer" of one finished session: its stretches without
// input with their labels, the short unconfirmed gaps in one line, a Change
// button per stretch that opens the period editor (version-3 sessions only),
// and the confirmation of this session's last relabelling. Everything is
// read from the session manager again whenever something changes; the
// section shows nothing when the session has no such stretches.
class NoInputPeriodsSection : public QWidget
{
    Q_OBJECT

public:
    NoInputPeriodsSection(SessionManager& manager, const QUuid& sessionID, QWidget* parent = nullptr);

    struct Lists
    {
        std::vector<NoInputPeriod> listed;
        std::vector<NoInputPeriod> shortGaps;
    };
    // Labelled periods, and unconfirmed ones of 300 s or more, are listed;
    // unconfirmed ones of more than 90 s and less than 300 s are short gaps.
    static Lists lists(const std::vector<NoInputPeriod>& periods);
    // "1 short unconfirmed gap", "3 short unconfirmed gaps".
    static QString shortGapText(std::size_t count);
    // The short gaps' total length, negative lengths counting as 0.
    static double shortGapTotal(const std::vector<NoInputPeriod>& gaps);
    static bool supportsConfirmation(const StudySession& session);

    static QString stateTitle(std::optional<ConfirmedStudyState> state);
    static QString stateSymbol(std::optional<ConfirmedStudyState> state);

    static inline const QString title = QStringLiteral("Time away from your computer");
    static inline const QString editableSubtitle = QStringLiteral(
        "Tell Vantorelle what these periods were. Your recorded activity never changes, and you can change "
        "your answer at any time.");
    static inline const QString readOnlySubtitle
        = QStringLiteral("This session was recorded before confirmed off-computer study existed, so "
                         "Vantorelle keeps its original "
                         "totals.");

    bool isEmpty() const { return m_empty; }
    const Lists& currentLists() const { return m_lists; }
    StudyStateEditConfirmation* banner() const { return m_banner; }
    NoInputPeriodEditor* editor() const;
    // The Change buttons, one per listed period, in list order (none for a
    // read-only session).
    const std::vector<VTButton*>& changeButtons() const { return m_changeButtons; }

    // Opens the editor over this section for a listed period.
    void editPeriod(const NoInputPeriod& period);

public slots:
    // Reads the session's periods and the last edit again.
    void refresh();

private:
    void scheduleRefresh();

    SessionManager& m_manager;
    QUuid m_sessionID;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_surface;
    StudyStateEditConfirmation* m_banner = nullptr;
    QShortcut* m_undoShortcut = nullptr;
    QPointer<NoInputPeriodEditor> m_editor;
    std::vector<VTButton*> m_changeButtons;
    Lists m_lists;
    bool m_empty = true;
    bool m_refreshPending = false;
};
