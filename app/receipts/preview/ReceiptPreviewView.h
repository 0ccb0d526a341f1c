#pragma once

#include "app/receipts/preview/ReceiptPreviewViewModel.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QPropertyAnimation;
class QVBoxLayout;
class QuellmarchEmptyState;
class VTButton;
class VTChipButton;
class VTTextBlock;

// The receipt preview window's content: a header with the receipt's kind and
// Done, the rendered receipt fitted in the middle, an optional inspector with
// the style and what to include, and an action bar (Copy, Share, Export PDF,
// Save PNG) with the last feedback and error texts. Every state and action is
// the model's; the window lays them out and calls it. Each control has an
// objectName under "receiptPreview.".
class ReceiptPreviewView final : public QWidget
{
    Q_OBJECT
public:
    explicit ReceiptPreviewView(std::shared_ptr<ReceiptPreviewViewModel> model, QWidget* parent = nullptr);
    ~ReceiptPreviewView() override;

    ReceiptPreviewViewModel& model() const { return *m_model; }
    const std::shared_ptr<ReceiptPreviewViewModel>& sharedModel() const { return m_model; }

    // "Session Receipt", "Daily Receipt" or "Weekly Receipt".
    static QString title(ReceiptKind kind);

    bool showsInspector() const { return m_showsInspector; }
    void setShowsInspector(bool shown);
    bool isInspectorAnimating() const;
    // Done, Escape and the title bar's close: refused while saving.
    bool canDismiss() const { return !m_model->isSaving(); }

    // For a screen whose free area holds less than the window's minimum
    // height: the window's content may be `height` high, the receipt area
    // giving up the difference, so that the header and the action bar with
    // its buttons stay whole.
    void limitHeight(int height);

    static constexpr int minimumWindowWidth = 760;
    static constexpr int minimumWindowHeight = 720;
    static constexpr int idealWindowWidth = 900;
    static constexpr int idealWindowHeight = 860;
    static constexpr int inspectorWidth = 244;
    static constexpr int receiptAreaMinimumWidth = 380;
    static constexpr int receiptAreaMinimumHeight = 560;
    static constexpr int inspectorAnimationMs = 180;

    QWidget* receiptArea() const { return m_receiptArea; }
    QWidget* inspector() const { return m_inspector; }

    QSize sizeHint() const override { return {idealWindowWidth, idealWindowHeight}; }

signals:
    // Done was chosen (or its shortcut) while dismissing is allowed.
    void doneRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeInspector();
    QWidget* makeActionBar();
    QWidget* makeToggle(const QString& label, const QString& description, bool ReceiptContentOptions::*flag,
        const QString& objectName);

    void updateEnabling();
    void updateMessages();
    void updatePreview();
    void updateStyle();
    void updateOptionsButton();
    void requestShare();

    std::shared_ptr<ReceiptPreviewViewModel> m_model;
    bool m_showsInspector = false;
    VTChipButton* m_optionsButton = nullptr;
    VTButton* m_done = nullptr;
    VTButton* m_copy = nullptr;
    VTButton* m_share = nullptr;
    VTButton* m_exportPDF = nullptr;
    VTButton* m_savePNG = nullptr;
    // The button that had the keyboard when saving turned it off.
    QPointer<QWidget> m_keyboardWhileSaving;
    VTTextBlock* m_feedback = nullptr;
    VTTextBlock* m_error = nullptr;
    // The feedback and error lines, side by side or one above the other.
    QWidget* m_messages = nullptr;
    QWidget* m_receiptArea = nullptr;
    QWidget* m_receiptImage = nullptr;
    QVBoxLayout* m_emptyLayout = nullptr;
    QPointer<QuellmarchEmptyState> m_emptyState;
    QWidget* m_inspectorHolder = nullptr;
    QWidget* m_inspector = nullptr;
    QButtonGroup* m_styleGroup = nullptr;
    VTTextBlock* m_styleDescription = nullptr;
    std::vector<std::pair<QCheckBox*, bool ReceiptContentOptions::*>> m_toggles;
    QPropertyAnimation* m_inspectorAnimation = nullptr;
};
