/*
 * Builds the controls so that each takes its first value from a read callback and hands the user's
 * changes to a write callback, both kept in connections that end with the control. The refresh
 * overloads go the other way: they set a value with signals blocked, so it isn't written back.
 * Pickers are a private combo box subclass that paints its face through paintPickerFace, which
 * takes a plain widget so that other controls can share it. The picker overload sets the index
 * before it calls showValue, because the name shown depends on whether an item is selected.
 */
#include "app/settings/view/SettingsControls.h"

#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTCheckBoxStyle.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTPicker.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/format/VTFormat.h"
#include "app/settings/SettingsMinuteText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <cmath>

namespace {

// The width `text` takes in the pickers' text, in whole pixels that hold all
// of it: its advance is fractional with most fonts, and the face cuts a text
// whose width goes past its room by any part of a pixel.
int faceTextWidth(const QString& text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(VTFont::body()).horizontalAdvance(text)));
}

// A pop-up list drawn as the app's other menu buttons are: its choice in the
// body text and a small downward chevron, at the row's trailing edge, on a
// rounded panel only under the pointer, with the kit's focus ring.
class SettingsPicker final : public VTPicker
{
public:
    SettingsPicker()
    {
        VTFocusRing::drawOver(this, focusRadius);
        vtFollowAppearance(this);
    }

    static constexpr int padding = 10;
    static constexpr int chevronGap = 6;
    static constexpr int chevronWidth = 8;
    static constexpr qreal focusRadius = 6;

    QSize sizeHint() const override
    {
        // An empty unlisted name measures 0, so it only counts while a value outside the list is
        // shown.
        int widest = faceTextWidth(m_unlistedName);
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, faceTextWidth(itemText(i)));
        // With a widest text of 80 pixels this is 20 + 80 + 6 + 8 = 114. pickerFaceSize adds up
        // the same parts and has to change along with it.
        return {2 * padding + widest + chevronGap + chevronWidth, QFontMetrics(VTFont::body()).height() + 12};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The width asked for is a lower bound: with a hint of 114, 120 stays 120 and 100 becomes 114.
    // It is kept in m_width so that showValue can shrink the picker again once a long unlisted
    // name goes away.
    void setWidth(int width)
    {
        m_width = width;
        setFixedWidth(std::max(m_width, sizeHint().width()));
    }

    void setNameUnlisted(std::function<QString(const QVariant&)> name) { m_nameUnlisted = std::move(name); }

    // What the face says for `tag` once the selection follows it: the chosen
    // item's text, or the name of a value no item holds.
    void showValue(const QVariant& tag)
    {
        // The name stays empty while an item is selected or no naming function was given, so
        // moving from one listed item to another returns early without touching the width.
        const QString name = currentIndex() < 0 && m_nameUnlisted ? m_nameUnlisted(tag) : QString();
        if (name == m_unlistedName)
            return;
        m_unlistedName = name;
        setFixedWidth(std::max(m_width, sizeHint().width()));
        update();
    }

    // The index decides, not the stored name: after the user picks an item, the old unlisted name
    // is no longer shown, though it still counts in sizeHint() until the next refresh.
    QString faceText() const { return currentIndex() < 0 ? m_unlistedName : currentText(); }

    void showPopup() override
    {
        // Its options in the text the button shows, whatever size the row
        // gave the control.
        view()->setFont(VTFont::body());
        VTPicker::showPopup();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The list's visibility is asked too, because the pointer leaves the button for the open
        // list and the panel should stay lit meanwhile.
        settingsControls::paintPickerFace(
            this, faceText(), isEnabled() && (underMouse() || view()->isVisible()));
    }

    void enterEvent(QEnterEvent* event) override
    {
        VTPicker::enterEvent(event);
        // The panel is painted from underMouse(), so both entering and leaving need a repaint.
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        VTPicker::leaveEvent(event);
        update();
    }

private:
    int m_width = 0;
    std::function<QString(const QVariant&)> m_nameUnlisted;
    QString m_unlistedName;
};

} // namespace

namespace settingsControls {

void paintPickerFace(QWidget* control, const QString& text, bool lit)
{
    constexpr int padding = SettingsPicker::padding;
    constexpr int chevronGap = SettingsPicker::chevronGap;
    constexpr int chevronWidth = SettingsPicker::chevronWidth;
    QPainter p(control);
    const QRect rect = control->rect();
    if (lit)
        vtPaintShape(p, QRectF(rect), SettingsPicker::focusRadius, VTPalette::hoverFill.resolved(),
            Qt::transparent, 0);
    const QColor ink = (control->isEnabled() ? VTPalette::primaryText : VTPalette::tertiaryText).resolved();
    const QFont font = VTFont::body();
    const QFontMetrics metrics(font);
    const QRect room = rect.adjusted(padding, 0, -padding, 0);
    // A control narrower than its padding and chevron would give a negative room, so it is held at
    // 0.
    const int textRoom = std::max(0, room.width() - chevronGap - chevronWidth);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, textRoom);
    const int textWidth = metrics.horizontalAdvance(shown);
    // Right after its text, at the trailing edge of the control.
    const bool rtl = control->layoutDirection() == Qt::RightToLeft;
    const int used = textWidth + chevronGap + chevronWidth;
    // QRect::right() is the last pixel inside, hence the + 1. In a control 150 wide with a text of
    // 80, the room ends at 140 and 94 are used, so the text starts at 46 and the chevron at 132.
    // Right to left, the chevron starts at 10 and the text at 24.
    const int start = rtl ? room.left() : room.right() + 1 - used;
    p.setFont(font);
    p.setPen(ink);
    const int textX = rtl ? start + chevronWidth + chevronGap : start;
    p.drawText(QRect(textX, 0, textWidth, rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    const qreal x = rtl ? start : start + textWidth + chevronGap;
    const qreal middle = rect.height() / 2.0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The stroke is inset half a pixel at each side and drops 4 pixels: in a height of 28 it runs
    // from 12.5 down to 16.5 and back.
    QPainterPath chevron(QPointF(x + 0.5, middle - 1.5));
    chevron.lineTo(QPointF(x + chevronWidth / 2.0, middle + 2.5));
    chevron.lineTo(QPointF(x + chevronWidth - 0.5, middle - 1.5));
    p.drawPath(chevron);
}

QSize pickerFaceSize(const QString& text)
{
    return {2 * SettingsPicker::padding + faceTextWidth(text) + SettingsPicker::chevronGap
            + SettingsPicker::chevronWidth,
        QFontMetrics(VTFont::body()).height() + 12};
}

void drawAsPicker(QWidget* control)
{
    // This adds only the ring and the appearance updates; the control's own paintEvent still has
    // to call paintPickerFace.
    VTFocusRing::drawOver(control, SettingsPicker::focusRadius);
    vtFollowAppearance(control);
}

QCheckBox* toggle(const QString& objectName, const QString& accessibilityLabel, std::function<bool()> read,
    std::function<void(bool)> write)
{
    auto* box = new QCheckBox;
    box->setObjectName(objectName);
    box->setAccessibleName(accessibilityLabel);
    // Set before the connection is made, so the starting value doesn't come back through write.
    // Both callbacks must be callable, since calling an empty std::function throws.
    box->setChecked(read());
    QObject::connect(box, &QCheckBox::toggled, box, [write = std::move(write)](bool value) { write(value); });
    return box;
}

QCheckBox* checkbox(const QString& objectName, const QString& text, std::function<bool()> read,
    std::function<void(bool)> write)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    box->setChecked(read());
    QObject::connect(box, &QCheckBox::toggled, box, [write = std::move(write)](bool value) { write(value); });
    return box;
}

void keepCheckboxLook(QCheckBox* box)
{
    // QWidget::setStyle doesn't take ownership, which lets many boxes use one style object.
    box->setStyle(VTCheckBoxStyle::shared());
}

void refresh(QCheckBox* toggle, bool value)
{
    if (toggle->isChecked() == value)
        return;
    // toggled also fires for changes made in code, and without the blocker the value just read
    // would be written again.
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(value);
}

QComboBox* picker(const QString& objectName, const QString& accessibilityLabel, int width,
    const QList<PickerItem>& items, std::function<QVariant()> read,
    std::function<void(const QVariant&)> write, std::function<QString(const QVariant&)> nameUnlisted)
{
    auto* combo = new SettingsPicker;
    combo->setObjectName(objectName);
    combo->setAccessibleName(accessibilityLabel);
    // The naming function and the items must be in place before the first refresh below, which
    // looks the tag up among the items and may need a name for it.
    combo->setNameUnlisted(std::move(nameUnlisted));
    for (const PickerItem& item : items)
        combo->addItem(item.label, item.tag);
    // Its longest choice whole in the text it shows.
    combo->setWidth(width);
    refresh(combo, read());
    // activated comes only from the user's choice, and also when the current item is chosen again,
    // so write may receive the value already held.
    QObject::connect(combo, &QComboBox::activated, combo,
        [combo, write = std::move(write)](int index) { write(combo->itemData(index)); });
    return combo;
}

void refresh(QComboBox* picker, const QVariant& tag)
{
    const QSignalBlocker blocker(picker);
    // findData gives the first item with an equal tag, or -1, which clears the selection.
    picker->setCurrentIndex(picker->findData(tag));
    // A combo box not made by picker() has no unlisted name and only gets its index set.
    if (auto* settings = dynamic_cast<SettingsPicker*>(picker))
        settings->showValue(tag);
}

QString shownText(const QComboBox* picker)
{
    if (const auto* settings = dynamic_cast<const SettingsPicker*>(picker))
        return settings->faceText();
    return picker->currentText();
}

QString unlistedLengthName(const QVariant& seconds)
{
    // A variant that can't be converted counts as 0 here and is named as such.
    return VTFormat::compactDuration(seconds.toDouble());
}

QString unlistedThresholdName(const QVariant& seconds)
{
    // The number follows the default locale, while the unit is fixed text.
    return settingsMinuteText::format(seconds.toDouble(), QLocale()) + QStringLiteral(" sec");
}

VTButton* button(const QString& objectName, const QString& title, std::function<void()> action)
{
    auto* b = new VTButton(VTButton::Kind::secondary, title);
    b->setObjectName(objectName);
    QObject::connect(b, &VTButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

} // namespace settingsControls
