#pragma once

#include "app/receipts/preview/ReceiptPreviewServices.h"
#include "app/receipts/preview/ReceiptPreviewSource.h"

#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

// The one way screens open a receipt preview: a window-modal sheet over the
// window of `anchor` holding a ReceiptPreviewView with a new model for
// `source`. Done, Escape and the title bar's close all close it, never while
// a save or export is under way. `onDismissed` runs once when the sheet
// closes, so the screen can clear the source it keeps; opening again makes a
// new model.
class ReceiptPreviewPresenter
{
public:
    static QDialog* present(QWidget* anchor, ReceiptPreviewSource source,
        const ReceiptPreviewServices& services, std::function<void()> onDismissed = {});

    // The sheet's window title for a source: "Session Receipt", "Daily
    // Receipt" or "Weekly Receipt".
    static QString title(const ReceiptPreviewSource& source);
};
