#pragma once

#include "app/design/controls/VTWidget.h"

#include <QPointer>
#include <optional>

class VTFitLayout;
class VTTextBlock;

// The title row at the top of a page: the title (and subtitle) and, beside
// them when they fit or under them when not, the page's actions.
class PageHeader : public VTWidget
{
    Q_OBJECT

public:
    PageHeader(const QString& title, const std::optional<QString>& subtitle, QWidget* actions,
        QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const std::optional<QString>& subtitle);
    void setActions(QWidget* actions);

    VTTextBlock* titleBlock() const { return m_titleBlock; }
    VTFitLayout* fitLayout() const { return m_layout; }

    static constexpr qreal titleMinimumScale = 0.8;

private:
    void refresh();

    QString m_title;
    std::optional<QString> m_subtitle;
    QPointer<QWidget> m_actions;
    VTTextBlock* m_titleBlock;
    VTFitLayout* m_layout;
};
