#pragma once

#include "app/session/SessionSetupState.h"
#include "app/templates/view/SessionTemplateLibraryView.h"

#include <QPointer>
#include <QWidget>

class PreferencesStore;
class QBoxLayout;
class QLineEdit;
class QVBoxLayout;
class SessionManager;
class SessionSetupShortcutRow;

class SessionTemplateStore;
class VTButton;
class VTPrivacyNote;
class VTSegmentedControl;
class VTTextBlock;
struct SessionTemplate;

// The services the form works with; they must outlive it.
struct SessionSetupServices
{
    SessionManager& sessionManager;
    SessionTemplateStore& templateStore;
    // The single preferences store, whose remembered defaults fill the form.
    PreferencesStore& preferences;
};

// Where every study session begins: a subject, maybe a goal, a timer with a
// planned length or an open end, and Start Session (or Return). The form
// checks what it can; the engine's refusal shows in red below it. Two
// shortcut rows fill it from a template or from the remembered settings.
//
// Each time the form appears inside the app (not when its window comes back
// from being minimised) it is filled from the remembered defaults. Filled
// with a subject, it leaves its fields alone: where no control of its window
// has the keyboard, Start Session takes it, so that Return starts.
class SessionSetupView : public QWidget
{
    Q_OBJECT

public:
    // Templates offered as shortcuts by the compact form.
    static constexpr qsizetype compactShortcutCount = 3;

    SessionSetupView(const SessionSetupServices& services, bool compact, QWidget* parent = nullptr);
    ~SessionSetupView() override;

    bool isCompact() const { return m_compact; }
    const SessionSetupState& state() const { return m_state; }

    // The rules, read from the current state.
    std::optional<double> plannedDuration() const { return m_state.plannedDuration(); }
    bool canStart() const { return m_state.canStart(); }
    QString startHint() const { return m_state.startHint(); }
    bool hasRecentSettings() const;
    // Whether the fields sit side by side (else stacked).
    bool isWideArrangement() const { return m_wide; }

    // Runs every time the form appears.
    void prepareOnAppear();
    // Starts the form over as if it were made now: nothing set up before
    // (a template applied, a subject typed) stays. It fills itself from the
    // remembered defaults as it appears.
    void startNew();
    void applyPreferenceDefaults();
    void applyDuration(double seconds);
    void applyTemplate(const SessionTemplate& t);
    // The Start Session action.
    void startSession();
    // Opens the template library sheet.
    void showTemplates();
    // The library sheet while it is shown.
    SessionTemplateLibraryView* templateLibrary() const { return m_library; }

public slots:
    // The New Study Session command: focus to Subject.
    void focusSubjectForNewSession();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildFields();
    QWidget* buildDurationBlock();
    QWidget* buildStartRow();
    void connectServices();
    // Copies the state into the widgets.
    void render();
    void renderRecentRow();
    void renderTemplateRow();
    void renderError();
    void applyFocus();
    // Gives the keyboard to Start Session (to Subject while it is disabled)
    // where no control of the window holds it.
    void takeKeyboardNobodyHolds();
    void arrange();
    int wideArrangementWidth() const;

    SessionManager& m_manager;
    SessionTemplateStore& m_store;
    PreferencesStore& m_preferences;
    const bool m_compact;
    SessionSetupState m_state;
    bool m_wide = true;

    QBoxLayout* m_fieldPair = nullptr;
    QVBoxLayout* m_fieldsLayout = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_goal = nullptr;
    QWidget* m_durationBlock = nullptr;
    VTSegmentedControl* m_timing = nullptr;
    VTSegmentedControl* m_durations = nullptr;
    QWidget* m_customRow = nullptr;
    QLineEdit* m_customMinutes = nullptr;
    QWidget* m_openEndedBox = nullptr;
    QWidget* m_startRow = nullptr;
    VTButton* m_start = nullptr;
    VTTextBlock* m_hint = nullptr;
    VTPrivacyNote* m_privacy = nullptr;
    SessionSetupShortcutRow* m_recentRow = nullptr;
    SessionSetupShortcutRow* m_templateRow = nullptr;
    VTTextBlock* m_error = nullptr;
    QPointer<SessionTemplateLibraryView> m_library;
};

// The form as the Today screen and the tray panel show it.
SessionSetupView* makeCompactSessionSetupView(
    const SessionSetupServices& services, QWidget* parent = nullptr);
