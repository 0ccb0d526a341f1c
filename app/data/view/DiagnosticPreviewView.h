#pragma once

#include "app/data/view/DataExportService.h"
#include "app/diagnostics/DiagnosticReport.h"

#include <QString>
#include <QWidget>
#include <optional>

class ClipboardWriting;
class FileChooser;
class QDialog;
class QPlainTextEdit;
class VTButton;
class VTTextBlock;

// The sheet that shows the privacy-safe diagnostic report in full before it
// leaves the app: the text verbatim, selectable, in a monospaced block, with
// "Copy Summary", "Save Report…" and "Close". A line under the text tells
// how the last copy or save went.
class DiagnosticPreviewView final : public QWidget
{
    Q_OBJECT

public:
    static inline const QString sheetTitle = QStringLiteral("Diagnostic Report");
    static inline const QString sheetSubtitle
        = QStringLiteral("Review the privacy-safe report before copying or saving it.");
    static inline const QString copiedMessage = QStringLiteral("Copied");
    static inline const QString copyFailedMessage = QStringLiteral("Could not copy the diagnostic report");
    static inline const QString savedMessage = QStringLiteral("Saved");
    static inline const QString saveFailedPrefix = QStringLiteral("Diagnostic save failed: ");

    // The chooser and the clipboard must outlive the view.
    DiagnosticPreviewView(DiagnosticReport report, FileChooser& chooser, ClipboardWriting& clipboard,
        QWidget* parent = nullptr);

    // The sheet over `anchor`'s window, open; it deletes itself when closed.
    static QDialog* present(
        QWidget* anchor, DiagnosticReport report, FileChooser& chooser, ClipboardWriting& clipboard);

    const DiagnosticReport& report() const { return m_report; }
    const std::optional<QString>& message() const { return m_message; }

    // "Copied" only when the clipboard holds the text afterwards.
    void copy();
    // Opens the save panel and returns; the message follows the outcome.
    void save();

    QPlainTextEdit* textView() const { return m_text; }
    VTTextBlock* messageLine() const { return m_messageLine; }
    VTButton* copyButton() const { return m_copy; }
    VTButton* saveButton() const { return m_save; }
    VTButton* closeButton() const { return m_close; }

signals:
    void closeRequested();
    void messageChanged();

private:
    void setMessage(const std::optional<QString>& message);

    DiagnosticReport m_report;
    DataExportService m_export;
    ClipboardWriting& m_clipboard;
    std::optional<QString> m_message;
    QPlainTextEdit* m_text;
    VTTextBlock* m_messageLine;
    VTButton* m_copy;
    VTButton* m_save;
    VTButton* m_close;
};
