#include "app/receipts/preview/ReceiptPreviewPresenter.h"

#include "app/design/containers/VTSheet.h"
#include "app/receipts/preview/ReceiptPreviewView.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>

namespace {

// Keeps the sheet open while its view refuses to be dismissed: the title
// bar's close and Escape then do nothing, like the disabled Done.
class DismissGuard final : public QObject
{
public:
    DismissGuard(ReceiptPreviewView* view, QObject* parent)
        : QObject(parent)
        , m_view(view)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_view || m_view->canDismiss())
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                event->accept();
                return event->type() == QEvent::KeyPress;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<ReceiptPreviewView> m_view;
};

// As the window opens: where its screen's free area is lower than its
// minimum height, the window and its view make do with what there is, so
// that the action bar stays on the screen.
class ScreenFit final : public QObject
{
public:
    ScreenFit(QDialog* dialog, ReceiptPreviewView* view)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_view(view)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the sheet is sized and placed on the same event.
        if (watched == m_dialog && event->type() == QEvent::Show && m_view) {
            const int most = vtLargestOnScreen(m_dialog).height();
            if (most < ReceiptPreviewView::minimumWindowHeight) {
                m_view->limitHeight(most);
                m_dialog->setMinimumHeight(m_view->minimumHeight());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_dialog;
    QPointer<ReceiptPreviewView> m_view;
};

} // namespace

QString ReceiptPreviewPresenter::title(const ReceiptPreviewSource& source)
{
    struct Kinds
    {
        ReceiptKind operator()(const SessionReceiptSource&) const { return ReceiptKind::session; }
        ReceiptKind operator()(const DailyReceiptSource&) const { return ReceiptKind::daily; }
        ReceiptKind operator()(const WeeklyReceiptSource&) const { return ReceiptKind::weekly; }
    };
    return ReceiptPreviewView::title(std::visit(Kinds {}, source));
}

QDialog* ReceiptPreviewPresenter::present(QWidget* anchor, ReceiptPreviewSource source,
    const ReceiptPreviewServices& services, std::function<void()> onDismissed)
{
    const QString title = ReceiptPreviewPresenter::title(source);
    auto* view = new ReceiptPreviewView(ReceiptPreviewViewModel::make(std::move(source), services));
    QDialog* dialog = vtMakeSheet(anchor, view, QStringLiteral("receiptPreviewSheet"));
    dialog->setWindowTitle(title);
    dialog->setMinimumSize(ReceiptPreviewView::minimumWindowWidth, ReceiptPreviewView::minimumWindowHeight);
    dialog->resize(ReceiptPreviewView::idealWindowWidth, ReceiptPreviewView::idealWindowHeight);
    dialog->installEventFilter(new DismissGuard(view, dialog));
    dialog->installEventFilter(new ScreenFit(dialog, view));
    QObject::connect(view, &ReceiptPreviewView::doneRequested, dialog, &QDialog::reject);
    if (onDismissed) {
        QObject::connect(
            dialog, &QDialog::finished, dialog, [onDismissed = std::move(onDismissed)] { onDismissed(); });
    }
    dialog->open();
    return dialog;
}
