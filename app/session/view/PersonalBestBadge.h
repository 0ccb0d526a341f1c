#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/engine/summary/VantorellePersonalBest.h"

// One personal best of a finished session: its title after its symbol, in
// amber on a faint amber capsule. Read by assistive technologies as the title.
class PersonalBestBadge : public VTWidget
{
    Q_OBJECT

public:
    explicit PersonalBestBadge(VantorellePersonalBest kind, QWidget* parent = nullptr);

    VantorellePersonalBest kind() const { return m_kind; }
    QString title() const;

    // "target", "bolt.fill", "scope" or "timer".
    static QString systemImage(VantorellePersonalBest kind);

    static constexpr int horizontalPadding = 11;
    static constexpr int verticalPadding = 7;
    static constexpr int symbolSpacing = 5;
    static constexpr float fillOpacity = 0.1f;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VantorellePersonalBest m_kind;
};
