#include "app/receipts/preview/ReceiptPreviewPresenter.h"

#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

QString ReceiptPreviewPresenter::title(const ReceiptPreviewSource& source)
{
    struct Titles
    {
        QString operator()(const SessionReceiptSource&) const { return QStringLiteral("Session Receipt"); }
        QString operator()(const DailyReceiptSource&) const { return QStringLiteral("Daily Receipt"); }
        QString operator()(const WeeklyReceiptSource&) const { return QStringLiteral("Weekly Receipt"); }
    };
    return std::visit(Titles {}, source);
}

QDialog* ReceiptPreviewPresenter::present(
    QWidget* anchor, ReceiptPreviewSource source, std::function<void()> onDismissed)
{
    const QString title = ReceiptPreviewPresenter::title(source);

    auto* message = new QuellmarchEmptyState(QStringLiteral("Receipt preview unavailable"),
        QStringLiteral("This build cannot show receipts yet."), QStringLiteral("receipt"), false, nullptr,
        nullptr);
    message->setObjectName(QStringLiteral("receiptPreviewPlaceholder"));

    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addStretch();
    auto* done = new VTButton(VTButton::Kind::primary, QStringLiteral("Done"), footer);
    done->setObjectName(QStringLiteral("receiptPreviewDone"));
    footerLayout->addWidget(done);

    auto* modal = new VTModal(title, std::nullopt, message, footer);
    QDialog* dialog = vtMakeSheet(anchor, modal, QStringLiteral("receiptPreviewSheet"));
    dialog->setWindowTitle(title);
    QObject::connect(done, &QAbstractButton::clicked, dialog, &QDialog::reject);
    dialog->resize(std::max(dialog->sizeHint().width(), 520), std::max(dialog->sizeHint().height(), 360));

    if (onDismissed) {
        QObject::connect(
            dialog, &QDialog::finished, dialog, [onDismissed = std::move(onDismissed)] { onDismissed(); });
    }
    dialog->open();
    return dialog;
}
