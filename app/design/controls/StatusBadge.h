#pragma once

#include "app/design/controls/VTWidget.h"

enum class QuellmarchStatusTone {
    accent,
    success,
    warning,
    danger,
    neutral,
    focused,
    distracted,
    unclassified
};

// A small capsule that states a status in a tone: the title (with an optional
// symbol) in the tone's colour on a faint fill of it.
class StatusBadge : public VTWidget
{
    Q_OBJECT

public:
    StatusBadge(const QString& title, const QString& systemImage, QuellmarchStatusTone tone,
        QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSystemImage(const QString& systemImage);
    void setTone(QuellmarchStatusTone tone);
    QString title() const { return m_title; }
    QString systemImage() const { return m_systemImage; }
    QuellmarchStatusTone tone() const { return m_tone; }

    static VTColor toneColor(QuellmarchStatusTone tone);
    // Capsule fill at 0.12, border at 0.18, label at full strength.
    static VTLook look(QuellmarchStatusTone tone);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    int firstBaseline() const override;
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QString m_title;
    QString m_systemImage;
    QuellmarchStatusTone m_tone;
};
