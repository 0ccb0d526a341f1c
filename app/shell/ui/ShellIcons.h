#pragma once

#include <QIcon>
#include <QWidget>

// The app's own images. The app icon is drawn here until the logo artwork is
// part of the tree; the status item's symbols come from the design kit.
namespace ShellIcons {

// The app icon at any size: the window icon, the desktop entry's icon.
QIcon appIcon();
QPixmap appIconPixmap(int size, qreal devicePixelRatio = 1.0);
// The status item's symbol for its state, tinted for a panel of the given
// darkness.
QIcon statusSymbol(const QString& systemImage, bool darkPanel);

} // namespace ShellIcons

// The app icon as a view of a fixed size.
class AppIconView final : public QWidget
{
public:
    explicit AppIconView(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
};
