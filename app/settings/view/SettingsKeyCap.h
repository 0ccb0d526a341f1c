#pragma once

#include "app/design/controls/VTWidget.h"

// The keys of a shortcut drawn as one key cap. Hidden from accessibility:
// the row that holds it speaks the keys.
class SettingsKeyCap : public VTWidget
{
    Q_OBJECT
public:
    explicit SettingsKeyCap(const QString& keys, QWidget* parent = nullptr);

    void setKeys(const QString& keys);
    const QString& keys() const { return m_keys; }

    static QFont font();
    static constexpr int horizontalPadding = 7;
    static constexpr int verticalPadding = 3;
    static constexpr qreal cornerRadius = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool vtIsHiddenFromAccessibility() const override { return true; }
    bool vtIsSingleElement() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_keys;
};
