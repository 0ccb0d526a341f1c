#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTPalette.h"

#include <QAbstractButton>
#include <optional>

// A small bordered button whose label stays on one line: an optional symbol
// and an optional title. The title is drawn as plain text, exactly as given:
// an "&" is a character, never a keyboard mnemonic, so user texts (template
// names, subjects) can be titles.
class VTChipButton : public QAbstractButton
{
    Q_OBJECT

public:
    VTChipButton(const QString& systemImage, const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    void setSystemImage(const QString& systemImage);
    QString systemImage() const { return m_systemImage; }
    // The symbol's colour; the label's colour when clear.
    void setSymbolColor(VTColor color);
    void setSymbolSize(int size);
    // Without its border and fill (until the pointer is over it): a button
    // that is its symbol alone.
    void setBordered(bool bordered);

    static constexpr int chipHeight = 24;
    static constexpr int horizontalPadding = 9;
    static constexpr int spacing = 5;
    static constexpr qreal cornerRadius = 7;
    static constexpr int fontSize = 12;

    static QFont font();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refreshSize();

    QString m_systemImage;
    QString m_title;
    VTColor m_symbolColor;
    int m_symbolSize = 11;
    bool m_hovered = false;
    bool m_bordered = true;
    mutable std::optional<QSize> m_sizeHint;
};
