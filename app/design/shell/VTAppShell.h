#pragma once

#include "app/design/controls/VTWidget.h"

#include <QPointer>

// The two-pane frame of the main window: the sidebar on the window colour and
// the content in a rounded pane beside it.
class VTAppShell : public VTWidget
{
    Q_OBJECT

public:
    VTAppShell(QWidget* sidebar, QWidget* content, QWidget* parent = nullptr);

    QWidget* sidebar() const { return m_sidebar; }
    QWidget* content() const { return m_content; }
    QWidget* contentPane() const { return m_pane; }

    static constexpr int sidebarMinimumWidth = 240;
    static constexpr int sidebarIdealWidth = 248;
    static constexpr int sidebarMaximumWidth = 272;
    static constexpr int spacing = 18;
    static constexpr qreal paneRadius = 24;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_sidebar;
    QPointer<QWidget> m_content;
    QWidget* m_sidebarFrame;
    QWidget* m_pane;
};
