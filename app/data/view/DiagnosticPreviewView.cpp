/*
 * Shows a diagnostic report as read-only text on a painted card, with buttons to copy it, save it
 * or close the sheet. The constructor builds the widgets and wires the buttons, while the static
 * entry point wraps the view in a dialog and connects the close signal to it. The text shown,
 * copied and saved comes from the one report the view holds, so all three agree. Copy and save
 * both report through a single message line, where the newest result replaces the one before.
 */
#include "app/data/view/DiagnosticPreviewView.h"

#include "app/data/view/SaveDiagnosticReport.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/diagnostics/ClipboardWriting.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The report card: a rounded rectangle in the muted fill with a hairline
// border behind the text.
class ReportCard final : public QWidget
{
public:
    explicit ReportCard(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("diagnosticReportCard"));
        vtFollowAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole border
        // inside the widget. At a width of 200 the path runs from 0.5 to 199.5 and the stroke
        // covers exactly 0 to 200; without the inset its outer half would be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        // The colours are resolved at every paint and not stored, so a repaint after an appearance
        // change picks up the new ones.
        painter.fillPath(path, VTPalette::mutedFill.resolved());
        painter.setPen(QPen(VTPalette::hairline.resolved(), 1));
        painter.drawPath(path);
    }
};

} // namespace

DiagnosticPreviewView::DiagnosticPreviewView(
    DiagnosticReport report, FileChooser& chooser, ClipboardWriting& clipboard, QWidget* parent)
    : QWidget(parent)
    , m_report(std::move(report))
    , m_export(chooser)
    , m_clipboard(clipboard)
{
    setObjectName(QStringLiteral("diagnosticPreviewView"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("diagnosticPreviewContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* card = new ReportCard(content);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    m_text = new QPlainTextEdit(card);
    m_text->setObjectName(QStringLiteral("diagnosticReportText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lines wrap at the widget's width, which is why the horizontal scroll bar can stay off
    // without putting text out of reach.
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With the document's own margin at zero, the card layout's 16 pixels are the only inset
    // around the text.
    m_text->document()->setDocumentMargin(0);
    m_text->setFont(VTFont::system(13, VTFont::Weight::regular, VTFont::Design::monospaced));
    // The text must come from the member, because the constructor's parameter has already been
    // moved from.
    m_text->setPlainText(m_report.text);
    // Neither the viewport nor the editor fills its background, and the palette's base is
    // transparent, so the card painted behind them shows through.
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setAutoFillBackground(false);
    const auto paint = [text = m_text] {
        QPalette palette = text->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, VTPalette::primaryText.resolved());
        text->setPalette(palette);
    };
    paint();
    // A palette stores resolved colours, so they have to be set again whenever the appearance
    // changes. Using the text widget as the context object ends the connection when the widget is
    // destroyed, so the captured pointer is not used after that.
    connect(&VTAppearance::instance(), &VTAppearance::changed, m_text, paint);
    cardLayout->addWidget(m_text);
    column->addWidget(card, 1);

    m_messageLine = new VTTextBlock(content);
    m_messageLine->setObjectName(QStringLiteral("diagnosticPreviewMessage"));
    // A hidden widget takes no room in the layout, so the card fills the space until there is
    // something to say.
    m_messageLine->hide();
    column->addWidget(m_messageLine);

    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("diagnosticPreviewFooter"));
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_copy = new VTButton(VTButton::Kind::secondary, QStringLiteral("Copy Summary"), footer);
    m_copy->setObjectName(QStringLiteral("copySummaryButton"));
    m_save = new VTButton(VTButton::Kind::primary, QStringLiteral("Save Report…"), footer);
    m_save->setObjectName(QStringLiteral("saveReportButton"));
    m_close = new VTButton(VTButton::Kind::secondary, QStringLiteral("Close"), footer);
    m_close->setObjectName(QStringLiteral("closeButton"));
    for (VTButton* button : {m_copy, m_save, m_close})
        buttons->addWidget(button, 0, Qt::AlignVCenter);

    auto* modal = new VTModal(sheetTitle, sheetSubtitle, content, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);

    connect(m_copy, &QAbstractButton::clicked, this, &DiagnosticPreviewView::copy);
    connect(m_save, &QAbstractButton::clicked, this, &DiagnosticPreviewView::save);
    // The view only signals that it wants to close; whoever hosts it has to act on the signal, as
    // the dialog does in present().
    connect(m_close, &QAbstractButton::clicked, this, &DiagnosticPreviewView::closeRequested);
}

QDialog* DiagnosticPreviewView::present(
    QWidget* anchor, DiagnosticReport report, FileChooser& chooser, ClipboardWriting& clipboard)
{
    auto* view = new DiagnosticPreviewView(std::move(report), chooser, clipboard);
    QDialog* dialog = vtMakeSheet(anchor, view, QStringLiteral("diagnosticPreviewSheet"));
    dialog->setWindowTitle(sheetTitle);
    dialog->setMinimumSize(660, 540);
    // "Close" and Escape both close the sheet through the dialog.
    connect(view, &DiagnosticPreviewView::closeRequested, dialog, &QDialog::reject);
    // open() returns at once and leaves the sheet up, so the caller gets a dialog that is still
    // showing, not a finished result.
    dialog->open();
    return dialog;
}

void DiagnosticPreviewView::copy()
{
    // The clipboard is read back: a copy that did not land says so.
    setMessage(m_clipboard.writeText(m_report.text) ? copiedMessage : copyFailedMessage);
}

void DiagnosticPreviewView::save()
{
    // Each press has its own panel; whichever ends last sets the message.
    saveDiagnosticReport(m_export, m_report, this, [view = QPointer(this)](const DataSaveOutcome& outcome) {
        // The save panel can outlast this view, for example when the sheet is closed first. The
        // guarded pointer is then null and the outcome is dropped.
        if (!view)
            return;
        switch (outcome.kind) {
        case DataSaveOutcome::Kind::saved:
            view->setMessage(savedMessage);
            return;
        case DataSaveOutcome::Kind::cancelled:
            // Cancelling clears the line, so a message from an earlier copy or save does not look
            // like the result of this attempt.
            view->setMessage(std::nullopt);
            return;
        case DataSaveOutcome::Kind::failed:
            // A failed write is said, not passed off as a cancel.
            view->setMessage(saveFailedPrefix + outcome.errorDescription);
            return;
        }
    });
}

// Passing no value hides the line and blanks its text; passing a value shows it.
void DiagnosticPreviewView::setMessage(const std::optional<QString>& message)
{
    m_message = message;
    m_messageLine->setVisible(message.has_value());
    m_messageLine->setLines(
        {VTTextLine::of(message.value_or(QString()), VTFont::system(12), VTPalette::secondaryText)});
    // The signal comes last, when the stored message and the visible line already agree, so a
    // listener that reads either sees the new state. It is sent on every call, even if the message
    // is the same as before.
    emit messageChanged();
}
