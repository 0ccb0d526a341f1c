#pragma once

#include "app/templates/SessionTemplateEditorState.h"

#include <QDialog>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class SessionTemplateStore;
class VTButton;
class VTModal;
class VTSegmentedControl;
class VTTextBlock;

// The sheet in which a template is created or changed. Every field stays text
// while the sheet is open; only saving turns the minutes into seconds and
// hands the template to the store, whose refusal stays in the sheet in red
// with every typed value kept. Escape cancels, Return saves.
class SessionTemplateEditorView : public QDialog
{
    Q_OBJECT
    // Whether a field or switch differs from what the sheet opened with.
    Q_PROPERTY(bool holdsEdits READ holdsEdits)

public:
    // `editing`: a copy of the template to change; none to create one.
    SessionTemplateEditorView(SessionTemplateStore& store, const std::optional<SessionTemplate>& editing,
        QWidget* parent = nullptr);

    const SessionTemplateEditorState& state() const { return m_state; }
    const std::optional<QString>& validationMessage() const { return m_validationMessage; }
    VTModal* modal() const { return m_modal; }

    // The primary action: clears the message, saves, closes on success.
    void save();

    void setVisible(bool visible) override;
    bool holdsEdits() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class ColumnScrollArea;

    QWidget* buildContent();
    QWidget* buildFooter();
    void readFields();
    void showTiming();
    // The column's spacings as given, or closer where the screen is too short
    // for the sheet to show all it holds with them.
    void fitSpacings();
    void setSpacings(int column, int groups, int cardPadding, int cardSpacing);
    void setValidationMessage(const std::optional<QString>& message);

    SessionTemplateStore& m_store;
    SessionTemplateEditorState m_state;
    std::optional<QString> m_validationMessage;

    VTModal* m_modal = nullptr;
    ColumnScrollArea* m_scroll = nullptr;
    // The column and its sections' columns of groups.
    QBoxLayout* m_column = nullptr;
    QList<QBoxLayout*> m_groupColumns;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_goal = nullptr;
    VTSegmentedControl* m_timing = nullptr;
    QWidget* m_durationGroup = nullptr;
    QLineEdit* m_duration = nullptr;
    QWidget* m_openEndedNote = nullptr;
    QCheckBox* m_includesBreak = nullptr;
    QWidget* m_breakGroup = nullptr;
    QLineEdit* m_break = nullptr;
    QCheckBox* m_favorite = nullptr;
    QCheckBox* m_enabled = nullptr;
    VTTextBlock* m_message = nullptr;
    VTButton* m_primary = nullptr;
};
