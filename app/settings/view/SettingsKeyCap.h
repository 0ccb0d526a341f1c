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

    // The desktop's fixed-width face at the cap's size, as it is now: the
    // cap's own font, set again whenever the desktop's fonts may have changed.
    static QFont desktopFont();
    static constexpr int horizontalPadding = 7;
    static constexpr int verticalPadding = 3;
    static constexpr qreal cornerRadius = 6;

    // Measured in the font it draws with.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool vtIsHiddenFromAccessibility() const override { return true; }
    bool vtIsSingleElement() const override { return true; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void takeDesktopFont();

    QString m_keys;
};
