#pragma once

#include "app/design/containers/VTAlert.h"
#include "app/templates/SessionTemplate.h"
#include "app/templates/view/SessionTemplateEditorView.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class QMenu;
class QScrollArea;
class QVBoxLayout;

class SessionTemplateStore;
class SessionTemplateValidationError;
class VTButton;
class VTModal;
class VTTextBlock;

// The sheet in which every session template is seen and managed: use one,
// create, edit, duplicate, enable or disable, favour, reorder and delete.
// Every change goes through the store; a refusal shows below the list until
// the next operation. Using a template hands it to `onUseTemplate` and closes
// the sheet; the library never starts a session. Escape closes it.
class SessionTemplateLibraryView : public QDialog
{
    Q_OBJECT

public:
    using UseTemplate = std::function<void(const SessionTemplate&)>;

    SessionTemplateLibraryView(
        SessionTemplateStore& store, UseTemplate onUseTemplate, QWidget* parent = nullptr);

    const std::optional<QString>& operationMessage() const { return m_operationMessage; }
    const std::optional<SessionTemplate>& pendingDeletion() const { return m_pendingDeletion; }
    // The open editor, while there is one.
    SessionTemplateEditorView* editor() const { return m_editor; }
    // The open delete confirmation, while there is one.
    VTAlert* deleteConfirmation() const { return m_confirmation; }
    VTModal* modal() const { return m_modal; }

    // The row of a template, found by its id ("templateRow-<ID>").
    QWidget* rowFor(const QUuid& id) const;

    // The actions menu of a template's row, built when first asked for.
    QMenu* actionsMenu(const QUuid& id);

    // Opens the editor: to create with none, else to change that template.
    void openEditor(const std::optional<SessionTemplate>& editing);
    // Asks before deleting.
    void requestDeletion(const SessionTemplate& t);

private:
    void rebuild();
    QWidget* buildRow(const SessionTemplate& t);
    // Runs one store operation; its refusal becomes the message below the list.
    void perform(const std::function<std::optional<SessionTemplateValidationError>()>& operation);
    void setOperationMessage(const std::optional<QString>& message);

    // A row as built, with what it was built from.
    struct Row
    {
        SessionTemplate t;
        bool first = false;
        bool last = false;
        bool readOnly = false;
        QWidget* widget = nullptr;
    };
    // Rows built per turn of the event loop: more than a tall sheet shows.
    static constexpr qsizetype rowsPerTurn = 24;

    SessionTemplateStore& m_store;
    UseTemplate m_onUseTemplate;
    std::optional<QString> m_operationMessage;
    std::optional<SessionTemplate> m_pendingDeletion;
    QPointer<SessionTemplateEditorView> m_editor;
    QPointer<VTAlert> m_confirmation;

    QHash<QUuid, Row> m_rows;
    // The templates whose rows are laid out, in order.
    QList<QUuid> m_order;
    bool m_rebuildPending = false;
    VTModal* m_modal = nullptr;
    VTButton* m_newTemplate = nullptr;
    VTTextBlock* m_loadMessage = nullptr;
    QWidget* m_emptyHolder = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    VTTextBlock* m_message = nullptr;
};
