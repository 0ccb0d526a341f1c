#pragma once

#include <QSize>
#include <QString>
#include <QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QObject;
class QWidget;
class VTButton;

// The trailing controls of the settings rows, each bound to a value through
// a read and a write: a user's change writes, and follow() puts the value
// shown back in step with read() (without writing) whenever a signal says
// the value may have changed.
namespace settingsControls {

// A switch (the section draws toggles as switches) with no visible label.
QCheckBox* toggle(const QString& objectName, const QString& accessibilityLabel, std::function<bool()> read,
    std::function<void(bool)> write);
// A check box with its text. A section turns it into a switch when it is
// added; keepCheckboxLook() then gives it back the check-box look.
QCheckBox* checkbox(const QString& objectName, const QString& text, std::function<bool()> read,
    std::function<void(bool)> write);
void keepCheckboxLook(QCheckBox* box);
void refresh(QCheckBox* toggle, bool value);

struct PickerItem
{
    QString label;
    QVariant tag;
};
// A picker of fixed width whose selection is the item whose tag equals
// read(); none when no item matches. Given `nameUnlisted`, a value that no
// item holds is named on the picker's face by what it returns for it (the
// list still offers the items alone, none of them chosen, and nothing is
// written until one is), and the picker widens to show that name whole.
QComboBox* picker(const QString& objectName, const QString& accessibilityLabel, int width,
    const QList<PickerItem>& items, std::function<QVariant()> read,
    std::function<void(const QVariant&)> write, std::function<QString(const QVariant&)> nameUnlisted = {});
void refresh(QComboBox* picker, const QVariant& tag);
// The text a picker's face shows: its chosen item's, or the name of a value
// none of its items holds.
QString shownText(const QComboBox* picker);
// The names a default-length and a no-input picker give a stored value none
// of their items holds: a length as the length picker words its items
// (50m, 12m 30s), a threshold as the custom threshold field shows it, with
// its unit (200 sec). Settings and the setup assistant name them alike.
QString unlistedLengthName(const QVariant& seconds);
QString unlistedThresholdName(const QVariant& seconds);

// The pickers' face, for another control that opens a list of choices (a
// menu button): `text` and a small downward chevron at the control's
// trailing edge, on a rounded panel of the hover fill while `lit` (under the
// pointer, or its list open); the size that face asks for `text`; and the
// pickers' focus ring, with the control redrawn as the appearance changes.
void paintPickerFace(QWidget* control, const QString& text, bool lit);
QSize pickerFaceSize(const QString& text);
void drawAsPicker(QWidget* control);

VTButton* button(const QString& objectName, const QString& title, std::function<void()> action);

} // namespace settingsControls
