#pragma once

#include "app/design/tokens/VTLook.h"

#include <QObject>

class QLineEdit;

// The app's one look for text fields: no platform bezel, 14-pixel text, 12 of
// padding either side, at least 38 high, on a rounded control background
// with a hairline (a stronger line under increased contrast). As on the
// Linux desktops, the text cursor stops blinking (and stays shown) once
// nothing has been typed or clicked in the app for ten seconds. A field
// without keyboard focus shows the start of its text; one the keyboard
// reaches draws the kit's focus ring along its outline.
class VTInputFieldModifier : public QObject
{
    Q_OBJECT

public:
    static VTLook look(bool increasedContrast);
    static constexpr qreal cornerRadius = 11;
    static constexpr int horizontalPadding = 12;
    static constexpr int minimumHeight = 38;
    static constexpr int blinkTimeoutMs = 10000;
    // Another wait before the cursor stops blinking, for tests; counted
    // from now.
    static void setBlinkTimeout(int ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit VTInputFieldModifier(QLineEdit* field);
    void applyColours();

    QLineEdit* m_field;

    friend QLineEdit* vtInputField(QLineEdit* field);
};

// Applies the look to `field` and returns it.
QLineEdit* vtInputField(QLineEdit* field);
