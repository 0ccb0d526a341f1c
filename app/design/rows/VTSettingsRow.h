#pragma once

#include "app/design/controls/VTWidget.h"

#include <QPointer>
#include <optional>

class VTFitLayout;
class VTTextBlock;

// One settings row: title (with optional explanation and symbol) on the
// leading side and the control on the trailing side, or under the title when
// the row is too narrow.
class VTSettingsRow : public VTWidget
{
    Q_OBJECT

public:
    VTSettingsRow(const QString& title, const std::optional<QString>& detail, const QString& systemImage,
        QWidget* trailing, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDetail(const std::optional<QString>& detail);
    void setSystemImage(const QString& systemImage);
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return m_trailing; }
    VTFitLayout* fitLayout() const { return m_layout; }
    VTTextBlock* labelBlock() const { return m_label; }

    static constexpr int verticalPadding = 11;
    static constexpr int minimumRowHeight = 40;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void refresh();

    QString m_title;
    std::optional<QString> m_detail;
    QString m_systemImage;
    QPointer<QWidget> m_trailing;
    VTTextBlock* m_label;
    VTFitLayout* m_layout;
};
