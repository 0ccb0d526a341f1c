/*
 * Replaces the clipboard's text and compares what it reads back.
 */
#include "app/diagnostics/view/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool SystemClipboard::writeText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // Without this, an identical earlier copy could pass the comparison below.
    clipboard->clear();
    clipboard->setText(text);
    return clipboard->text() == text;
}
