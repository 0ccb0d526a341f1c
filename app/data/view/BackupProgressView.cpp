#include "app/data/view/BackupProgressView.h"

#include "app/data/view/DataProgressText.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLayout>
#include <QVBoxLayout>
#include <QWindow>

BackupProgressView::BackupProgressView(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("backupProgress"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_text = new VTTextBlock;
    m_text->setObjectName(QStringLiteral("backupProgress.text"));
    // The line's room is kept from the start: the steps are drawn while the
    // operation holds the thread, when no layout request is handled.
    m_text->setLines({VTTextLine::of(QStringLiteral("Checking sessions: 0 of 0"), VTFont::body())});
    m_text->setMinimumHeight(m_text->sizeHint().height());
    m_text->setLines({});
    m_bar = new VTProportionBar({}, 6);
    m_bar->setObjectName(QStringLiteral("backupProgress.bar"));
    column->addWidget(m_text);
    column->addWidget(m_bar);

    auto* modal = new VTModal(title, std::nullopt, content, nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);
    setMinimumWidth(minimumWidth);
}

QString BackupProgressView::text() const
{
    return m_text->lines().isEmpty() ? QString() : m_text->lines().first().text;
}

void BackupProgressView::showProgress(const DataOperationProgress& progress)
{
    const QString line = dataProgressText(progress);
    if (m_lastShown && m_lastShown->phase == progress.phase && line == text())
        return;
    m_lastShown = progress;
    m_text->setLines({VTTextLine::of(line, VTFont::body(), VTPalette::secondaryText)});
    const double done = dataProgressFraction(progress);
    m_bar->setSegments({
        VTProportion {QStringLiteral("done"), QStringLiteral("Done"), done, VTPalette::accent, {}},
        VTProportion {QStringLiteral("left"), QStringLiteral("Left"), 1.0 - done, VTPalette::mutedFill, {}},
    });
    if (QWidget* top = window(); top && top->layout())
        top->layout()->activate();
    repaint();
}

BackupProgressSheet::BackupProgressSheet(QWidget* anchor, const QString& title)
{
    m_view = new BackupProgressView(title);
    m_sheet = vtMakeSheet(anchor, m_view, QStringLiteral("backupProgressSheet"));
    m_sheet->setWindowTitle(title);
    m_sheet->show();
    // Nothing is drawn into a window before the desktop shows it. Until it
    // does (briefly), window-system events are let in, never the user's
    // input, and all before the operation starts: nothing they set off can
    // meet it halfway, and an operation that must not run during a session
    // looks for one after this.
    const QDeadlineTimer deadline(exposureWait);
    while (m_sheet->windowHandle() && !m_sheet->windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

BackupProgressSheet::~BackupProgressSheet()
{
    close();
}

DataProgressReporting BackupProgressSheet::listener() const
{
    if (!m_view)
        return {};
    return [view = m_view](const DataOperationProgress& progress) {
        if (view)
            view->showProgress(progress);
    };
}

void BackupProgressSheet::close()
{
    if (m_sheet)
        m_sheet->close();
    m_sheet = nullptr;
    m_view = nullptr;
}
