#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWidget>
#include <optional>

namespace qmtest {

// A tooltip as the person sees it: the text Qt's tip window draws (its
// markup read, where Qt took the text for rich text), the lines it takes and
// its size.
struct ShownToolTip
{
    QString text;
    int lines = 0;
    QSize size;
};

// Shows `target`'s tooltip as the pointer resting at `at` (its middle by
// default) asks for it; nothing when no tip shows.
inline std::optional<ShownToolTip> showToolTip(QWidget* target, std::optional<QPoint> at = std::nullopt)
{
    QToolTip::hideText();
    QApplication::processEvents();
    const QPoint point = at.value_or(target->rect().center());
    QHelpEvent help(QEvent::ToolTip, point, target->mapToGlobal(point));
    QApplication::sendEvent(target, &help);
    QApplication::processEvents();
    std::optional<ShownToolTip> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* tip = qobject_cast<QLabel*>(window);
        if (!tip || !window->inherits("QTipLabel") || !window->isVisible())
            continue;
        QString text = tip->text();
        if (tip->textFormat() == Qt::RichText
            || (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
            text.replace(QChar::LineSeparator, u'\n');
        }
        // Lines of the tip's font, with the tip's few pixels of margin.
        shown = ShownToolTip {text, tip->height() / tip->fontMetrics().lineSpacing(), tip->size()};
    }
    QToolTip::hideText();
    QApplication::processEvents();
    return shown;
}

} // namespace qmtest
