#pragma once

#include "app/data/DataOperationProgress.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QWidget>
#include <optional>

class QDialog;
class VTProportionBar;
class VTTextBlock;

// How creating, saving or reading a history backup is getting on: a sheet
// with the operation's title, its step in words and a bar. The operations
// hold the main thread, so each step is drawn at once, and only when what it
// shows changes by a visible amount.
class BackupProgressView : public QWidget
{
    Q_OBJECT

public:
    explicit BackupProgressView(const QString& title, QWidget* parent = nullptr);

    void showProgress(const DataOperationProgress& progress);
    // The line shown, as last drawn.
    QString text() const;

    static constexpr int minimumWidth = 420;
    // The sheet's titles: building and checking a backup, writing it where
    // the user chose and reading it back, and reading a chosen backup.
    static constexpr QLatin1StringView creatingTitle {"Creating History Backup"};
    static constexpr QLatin1StringView savingTitle {"Saving History Backup"};
    static constexpr QLatin1StringView readingTitle {"Reading History Backup"};

private:
    VTTextBlock* m_text;
    VTProportionBar* m_bar;
    std::optional<DataOperationProgress> m_lastShown;
};

// The progress sheet over `anchor`'s window for as long as this lives; its
// listener draws on it. close() takes it away earlier.
class BackupProgressSheet
{
public:
    BackupProgressSheet(QWidget* anchor, const QString& title);
    ~BackupProgressSheet();
    BackupProgressSheet(const BackupProgressSheet&) = delete;
    BackupProgressSheet& operator=(const BackupProgressSheet&) = delete;

    DataProgressReporting listener() const;
    void close();

    // How long the sheet waits at most for the desktop to show it, in ms.
    static constexpr int exposureWait = 200;

private:
    QPointer<QDialog> m_sheet;
    QPointer<BackupProgressView> m_view;
};
