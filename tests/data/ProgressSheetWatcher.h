#pragma once

#include "app/design/controls/VTTextBlock.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

// Watches the whole application for the backup progress sheet while an
// operation holds the main thread: which window it was shown over, and each
// line its text drew, in order. Only what was really painted counts.
class ProgressSheetWatcher : public QObject
{
public:
    ProgressSheetWatcher() { qApp->installEventFilter(this); }
    ~ProgressSheetWatcher() override { qApp->removeEventFilter(this); }

    std::vector<QString> painted;
    // The parent window of each sheet shown (null for a free-standing one).
    std::vector<QPointer<QWidget>> shownOver;
    int shown = 0;

    // A sheet still on screen.
    static bool sheetVisible()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("backupProgressSheet") && w->isVisible())
                return true;
        }
        return false;
    }

    bool paintedLineStartingWith(const QString& head) const
    {
        for (const auto& line : painted) {
            if (line.startsWith(head))
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("backupProgressSheet")) {
            ++shown;
            shownOver.emplace_back(static_cast<QWidget*>(watched)->parentWidget());
        }
        if (event->type() == QEvent::Paint
            && watched->objectName() == QStringLiteral("backupProgress.text")) {
            const auto* block = static_cast<VTTextBlock*>(watched);
            if (!block->lines().isEmpty()
                && (painted.empty() || painted.back() != block->lines().first().text))
                painted.push_back(block->lines().first().text);
        }
        return false;
    }
};
