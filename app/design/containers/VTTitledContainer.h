#pragma once

#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTWidget.h"

#include <QPointer>
#include <optional>

class QVBoxLayout;
class VTTextBlock;
struct VTTextLine;

// The frame of the titled containers: a heading row (texts and a trailing
// accessory, side by side on the first baseline) above replaceable content,
// both inset by the container's padding. Subclasses decide the texts, the
// padding and the surface behind.
class VTTitledContainer : public VTWidget
{
    Q_OBJECT

public:
    void setTitle(const std::optional<QString>& title);
    void setSubtitle(const std::optional<QString>& subtitle);
    void setAccessory(QWidget* accessory);
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

protected:
    VTTitledContainer(const std::optional<QString>& title, const std::optional<QString>& subtitle,
        const VTFitLayout::Metrics& headingMetrics, QWidget* parent);

    // Shows the current state again; called after every change.
    virtual void refresh() = 0;
    // The heading's texts (the row shows only when `shown`) and the padding
    // on every side.
    void showHeading(const QList<VTTextLine>& lines, bool shown, int padding);
    bool isHeadingRowShown() const;

    std::optional<QString> m_title;
    std::optional<QString> m_subtitle;

private:
    QPointer<QWidget> m_accessory;
    QPointer<QWidget> m_content;
    QVBoxLayout* m_layout;
    VTWidget* m_headingRow;
    VTTextBlock* m_headingText;
    VTFitLayout* m_headingLayout;
};
