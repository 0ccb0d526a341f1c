#pragma once

#include "app/receipts/preview/ReceiptPreviewSource.h"

#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

// The one way screens open a receipt preview: a window-modal sheet over the
// window of `anchor`, for one source. `onDismissed` runs once when the sheet
// closes by any means, so the screen can clear the source it keeps. Until the
// preview window is built, the sheet says what the receipt will hold and that
// it cannot be shown yet.
class ReceiptPreviewPresenter
{
public:
    static QDialog* present(
        QWidget* anchor, ReceiptPreviewSource source, std::function<void()> onDismissed = {});

    // The sheet's window title for a source: "Session Receipt", "Daily
    // Receipt" or "Weekly Receipt".
    static QString title(const ReceiptPreviewSource& source);
};
