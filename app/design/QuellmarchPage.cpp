/*
 * Shows one content widget at a time in a padded, vertically scrolling canvas, and deletes the old
 * one when another takes its place.
 */
#include "app/design/QuellmarchPage.h"

#include <QVBoxLayout>

QuellmarchPage::QuellmarchPage(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
    , m_canvas(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The page scrolls vertically without a visible indicator and never
    // sideways: its content follows the width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_canvas->setAutoFillBackground(false);
    setStyleSheet(QString());
    auto* layout = new QVBoxLayout(m_canvas);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setWidget(m_canvas);
    // Comes last because setContent fetches the canvas's layout, which must exist by then.
    setContent(content);
}

void QuellmarchPage::setContent(QWidget* content)
{
    auto* layout = static_cast<QVBoxLayout*>(m_canvas->layout());
    // Setting the same widget again must not reach the deletion below.
    if (m_content == content)
        return;
    if (m_content) {
        layout->removeWidget(m_content);
        // Deferred, so that a signal handler of the old content can ask for its own replacement.
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        // On a wider page the left alignment leaves the spare room on the right.
        content->setMaximumWidth(maximumContentWidth);
        layout->addWidget(content, 0, Qt::AlignTop | Qt::AlignLeft);
    }
}
