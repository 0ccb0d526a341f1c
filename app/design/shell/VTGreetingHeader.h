#pragma once

#include "app/design/controls/VTWidget.h"

#include <QPointer>

class VTFitLayout;
class VTTextBlock;

// The large greeting at the top of the Today screen with its actions beside
// it when they fit, else under it.
class VTGreetingHeader : public VTWidget
{
    Q_OBJECT

public:
    VTGreetingHeader(
        const QString& title, const QString& subtitle, QWidget* actions, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setActions(QWidget* actions);
    VTFitLayout* fitLayout() const { return m_layout; }
    VTTextBlock* textBlock() const { return m_texts; }

    static constexpr qreal titleMinimumScale = 0.82;

private:
    void refresh();

    QString m_title;
    QString m_subtitle;
    QPointer<QWidget> m_actions;
    VTTextBlock* m_texts;
    VTFitLayout* m_layout;
};
