#pragma once

#include "app/receipts/ReceiptContent.h"
#include "app/receipts/ReceiptKind.h"
#include "app/receipts/preview/ReceiptPreviewServices.h"
#include "app/receipts/preview/ReceiptPreviewSource.h"
#include "app/receipts/preview/ReceiptSaveOutcome.h"
#include "app/receipts/view/RenderedReceipt.h"

#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
class QClipboard;
class QWidget;

// The state of one receipt preview: the chosen style and include options
// (kept in the user defaults under "receipt."), the receipt built from the
// source, its on-screen image, and the four actions (Save PNG, Export PDF,
// Copy, Share) with one line of feedback and one of error text.
//
// Owned through a shared pointer: a save or export that has begun keeps the
// model alive until it ends and reports to it even after the window closed.
// Main thread only; no operation throws.
class ReceiptPreviewViewModel final : public QObject,
                                      public std::enable_shared_from_this<ReceiptPreviewViewModel>
{
    Q_OBJECT
public:
    // The PNG save: rendered receipt and content in, the outcome to `done`.
    using SaveOperation
        = std::function<void(const RenderedReceipt&, const ReceiptContent&, ReceiptSaveCompletion)>;

    static inline const QString themeKey = QStringLiteral("receipt.theme");
    static inline const QString includeGoalKey = QStringLiteral("receipt.includeGoal");
    static inline const QString includeExactTimesKey = QStringLiteral("receipt.includeExactTimes");
    static inline const QString includeBrandingKey = QStringLiteral("receipt.includeBranding");
    static inline const QString includeSubjectSummaryKey = QStringLiteral("receipt.includeSubjectSummary");

    static inline const QString pngSavedMessage = QStringLiteral("PNG saved");
    static inline const QString pdfExportedMessage = QStringLiteral("PDF exported");
    static inline const QString copiedMessage = QStringLiteral("High-resolution image copied");
    static inline const QString shareOpenedMessage = QStringLiteral("Share options opened");
    static inline const QString folderNotOpenedMessage
        = QStringLiteral("The receipt\u2019s folder could not be opened: no file manager answered.");

    // A new model for `source`: reads the style and options (writing
    // nothing), then builds and renders the receipt or sets the error text.
    static std::shared_ptr<ReceiptPreviewViewModel> make(
        ReceiptPreviewSource source, ReceiptPreviewServices services);
    ~ReceiptPreviewViewModel() override;

    const ReceiptPreviewSource& source() const { return m_source; }
    ReceiptKind kind() const;

    ReceiptTheme theme() const { return m_theme; }
    // Writes only "receipt.theme" and renders again; the content stays.
    void setTheme(ReceiptTheme theme);
    const ReceiptContentOptions& options() const { return m_options; }
    // Writes all four include keys and builds the receipt again.
    void setOptions(const ReceiptContentOptions& options);

    const std::optional<ReceiptContent>& content() const { return m_content; }
    const std::optional<QImage>& previewImage() const { return m_previewImage; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& feedbackMessage() const { return m_feedbackMessage; }
    bool isSaving() const { return m_isSaving; }

    // Builds the content from the source, then renders the preview.
    void rebuildContent();
    // Renders the preview of the content in the theme at scale 1.
    void refreshPreview();

    // Start a save or export and return at once; ignored without content or
    // while one is under way.
    void savePNG();
    void exportPDF();
    void copyImage();
    // Writes the shared file and opens the sharing menu at `anchor`; without
    // an anchor the share fails (the file stays, removed later).
    void share(QWidget* anchor);

    // The window the save panels belong to.
    void setPanelParent(QWidget* parent) { m_panelParent = parent; }
    // Replaces the PNG save (tests; the default asks with the save panel).
    void setSaveOperation(SaveOperation operation) { m_saveOperation = std::move(operation); }
    void setFileChooser(FileChooser* chooser);
    // Where Copy puts the receipt; none makes every copy fail.
    void setClipboard(QClipboard* clipboard) { m_services.clipboard = clipboard; }
    // The menu opened by the last successful share.
    QMenu* sharingPicker() const { return m_sharingPicker; }
    // The sharing root the shares go to, or empty when there is no private
    // temporary folder.
    QString sharingRoot() const;

    // How a stored value reads as a flag: a Boolean as itself; a number true
    // when not zero; a text true when "true", "yes" or "1" (any case); else false.
    static bool readFlag(const UserDefaults& defaults, const QString& key, bool fallback);
    static ReceiptTheme readTheme(const UserDefaults& defaults);

signals:
    void themeChanged();
    void optionsChanged();
    void contentChanged();
    void previewImageChanged();
    void errorMessageChanged();
    void feedbackMessageChanged();
    void isSavingChanged();

private:
    ReceiptPreviewViewModel(ReceiptPreviewSource source, ReceiptPreviewServices services);

    enum class Export { png, pdf };
    void startExport(Export kind);
    void finishExport(Export kind, const ReceiptSaveResult& result);

    void setContent(std::optional<ReceiptContent> content);
    void setPreviewImage(std::optional<QImage> image);
    void setErrorMessage(std::optional<QString> message);
    void setFeedbackMessage(std::optional<QString> message);
    void setSaving(bool saving);

    ReceiptPreviewSource m_source;
    ReceiptPreviewServices m_services;
    ReceiptTheme m_theme = ReceiptTheme::light;
    ReceiptContentOptions m_options;
    std::optional<ReceiptContent> m_content;
    std::optional<QImage> m_previewImage;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_feedbackMessage;
    bool m_isSaving = false;
    SaveOperation m_saveOperation;
    QPointer<QWidget> m_panelParent;
    QPointer<QMenu> m_sharingPicker;
};
