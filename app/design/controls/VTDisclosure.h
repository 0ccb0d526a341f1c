#pragma once

#include "app/design/controls/VTWidget.h"

#include <QAbstractButton>
#include <QPointer>
#include <optional>

class QVBoxLayout;
class QVariantAnimation;
class VTTextBlock;
class VTNumberTransition;

// The clickable header row of a disclosure: a chevron that turns down while
// expanded, the title and an optional subtitle.
class VTDisclosureHeader : public QAbstractButton, public VTAccessibleElement
{
    Q_OBJECT

public:
    explicit VTDisclosureHeader(QWidget* parent = nullptr);

    void setTexts(const QString& title, const std::optional<QString>& subtitle);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    qreal chevronAngle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Button; }
    bool vtIsSingleElement() const override { return true; }
    QString vtAccessibleValue() const override;
    std::optional<bool> vtIsExpanded() const override { return m_expanded; }

    static constexpr qreal focusRingRadius = 6;
    // Room between the header's edge, where its focus ring lies, and its
    // chevron and texts.
    static constexpr QSize focusMargin {5, 4};

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    VTTextBlock* m_texts;
    VTNumberTransition* m_angle;
    bool m_expanded = false;
};

// A header that expands and collapses the content under it. The expanded
// flag belongs to the caller: the disclosure shows it and asks for the
// opposite through `expandedChanged` when clicked (a two-way binding).
class VTDisclosure : public VTWidget
{
    Q_OBJECT

public:
    VTDisclosure(const QString& title, const std::optional<QString>& subtitle, bool isExpanded,
        QWidget* content, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const std::optional<QString>& subtitle);
    void setContent(QWidget* content);
    bool isExpanded() const { return m_expanded; }
    VTDisclosureHeader* header() const { return m_header; }
    QWidget* content() const { return m_content; }

    // "Expanded" or "Collapsed".
    static QString accessibilityValue(bool expanded);
    // 90 (pointing down) while expanded, 0 while collapsed.
    static qreal chevronAngle(bool expanded);
    static constexpr int animationMs = 160;
    static constexpr int contentTopPadding = 16;

public slots:
    void setExpanded(bool expanded);
    void toggle();

signals:
    void expandedChanged(bool expanded);

private:
    void applyExpanded(bool animate);
    void refreshTexts();

    QString m_title;
    std::optional<QString> m_subtitle;
    bool m_expanded;
    VTDisclosureHeader* m_header;
    QWidget* m_contentFrame;
    QVBoxLayout* m_contentLayout;
    QPointer<QWidget> m_content;
    QVariantAnimation* m_fade = nullptr;
};
