#include "tests/screens/DialogCheck.h"

#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/tokens/VTPalette.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>

namespace {

Display* display()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The atoms of a window's property, by name.
QStringList atomNames(Display* dpy, Window window, const char* property)
{
    QStringList names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, property, False), 0, 64, False, XA_ATOM, &type,
            &format, &count, &left, &data)
            != Success
        || !data)
        return names;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        if (char* name = XGetAtomName(dpy, atoms[i])) {
            names << QString::fromLatin1(name);
            XFree(name);
        }
    }
    XFree(data);
    return names;
}

// The 32-bit values of a window's property of its own type.
QList<unsigned long> cardinals(Display* dpy, Window window, const char* property)
{
    QList<unsigned long> values;
    const Atom name = XInternAtom(dpy, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            dpy, window, name, 0, 16, False, AnyPropertyType, &type, &format, &count, &left, &data)
            != Success
        || !data)
        return values;
    if (format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            values << longs[i];
    }
    XFree(data);
    return values;
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

namespace dialogCheck {

QStringList findings(QWidget* dialog, bool checksScreen)
{
    QStringList found;
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!owner) {
        found << QStringLiteral("the dialog belongs to no window");
        return found;
    }
    // Transient for its window, or for a sheet open over that window when
    // it opened (it stands over that sheet, which leads to the window).
    const QWindow* handle = dialog->windowHandle();
    const QWindow* over = handle ? handle->transientParent() : nullptr;
    for (int step = 0; over && over != owner->windowHandle() && step < 4; ++step)
        over = over->transientParent();
    if (!handle || !over || over != owner->windowHandle())
        found << QStringLiteral("the dialog is not transient for its window");
    if ((dialog->windowFlags() & Qt::WindowType_Mask) != Qt::Dialog)
        found << QStringLiteral("the dialog is no dialog window");
    if (dialog->windowModality() == Qt::NonModal)
        found << QStringLiteral("the dialog is not modal");

    // As the window manager sees it.
    if (Display* dpy = display()) {
        XSync(dpy, False);
        const auto window = Window(dialog->winId());
        Window transientFor = None;
        bool named = XGetTransientForHint(dpy, window, &transientFor);
        for (int step = 0; named && transientFor != Window(owner->winId()) && step < 4; ++step)
            named = XGetTransientForHint(dpy, transientFor, &transientFor);
        if (!named || transientFor != Window(owner->winId()))
            found << QStringLiteral("WM_TRANSIENT_FOR does not name its window");
        const QStringList types = atomNames(dpy, window, "_NET_WM_WINDOW_TYPE");
        if (types.value(0) != QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"))
            found << QStringLiteral("its window type is ") + types.join(u' ');
        // No minimise or maximise asked of the window manager: neither as
        // a function nor as a button. (openbox offers both on every window
        // whatever it is asked; window managers that follow the hints show
        // neither.)
        const QList<unsigned long> motif = cardinals(dpy, window, "_MOTIF_WM_HINTS");
        constexpr unsigned long functionsGiven = 1, decorationsGiven = 2;
        constexpr unsigned long allFunctions = 1, minimiseFunction = 8, maximiseFunction = 16;
        constexpr unsigned long allDecorations = 1, minimiseButton = 32, maximiseButton = 64;
        if (motif.size() < 3 || !(motif.at(0) & functionsGiven) || !(motif.at(0) & decorationsGiven)
            || (motif.at(1) & (allFunctions | minimiseFunction | maximiseFunction))
            || (motif.at(2) & (allDecorations | minimiseButton | maximiseButton)))
            found << QStringLiteral("its window asks for minimise or maximise (_MOTIF_WM_HINTS)");
    }

    if (checksScreen) {
        const QScreen* screen = owner->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        if (!area.contains(dialog->frameGeometry()))
            found << QStringLiteral("the dialog (") + rectText(dialog->frameGeometry())
                    + QStringLiteral(") is not wholly on the screen (") + rectText(area) + u')';
    }

    // A modal card is the dialog's face: the card's colour reaches the
    // edges of the scrolling area, with no margin of another colour.
    auto* dialogWindow = qobject_cast<QDialog*>(dialog);
    const QScrollArea* scroll = dialogWindow ? vtSheetScrollArea(dialogWindow) : nullptr;
    const auto* modal = scroll ? dialog->findChild<VTModal*>() : nullptr;
    if (modal && modal->isVisible()) {
        if (!modal->fillsWindow())
            found << QStringLiteral("its card is drawn inside a margin");
        const QWidget* viewport = scroll->viewport();
        const QImage face = dialog->grab().toImage();
        const QRect inside(viewport->mapTo(dialog, QPoint(0, 0)) * face.devicePixelRatio(),
            viewport->size() * face.devicePixelRatio());
        const QColor card = VTPalette::cardBackground.resolved();
        const int left = inside.left() + 2, right = inside.right() - 2, top = inside.top() + 2,
                  bottom = inside.bottom() - 2;
        const int middleX = inside.center().x(), middleY = inside.center().y();
        // Within the card's padding at every edge: the corners and the
        // middle of each side (not the bottom's middle, where content that
        // scrolls passes).
        const QPoint edges[] = {{left, top}, {middleX, top}, {right, top}, {left, middleY}, {right, middleY},
            {left, bottom}, {right, bottom}};
        for (const QPoint& at : edges) {
            const QColor seen = face.pixelColor(at);
            if (std::abs(seen.red() - card.red()) > 2 || std::abs(seen.green() - card.green()) > 2
                || std::abs(seen.blue() - card.blue()) > 2) {
                found << QStringLiteral("its edge at %1,%2 is %3, not the card's %4")
                             .arg(at.x())
                             .arg(at.y())
                             .arg(seen.name(), card.name());
                break;
            }
        }
    }
    return found;
}

QStringList openingFindings(QWidget* dialog)
{
    QStringList found;
    auto* sheet = qobject_cast<QDialog*>(dialog);
    if (!sheet)
        return found;
    // The sheet's own scrolling area, and any inside its content that
    // scrolls part of it between a fixed heading and footer.
    QList<QScrollArea*> areas = dialog->findChildren<QScrollArea*>();
    if (QScrollArea* own = vtSheetScrollArea(sheet); own && !areas.contains(own))
        areas.prepend(own);
    const QScreen* screen = dialog->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    for (const QScrollArea* scroll : areas) {
        if (!scroll->widget() || !scroll->isVisible() || !scroll->verticalScrollBar()->isVisible())
            continue;
        const QWidget* content = scroll->widget();
        const int whole = content->hasHeightForWidth()
            ? content->heightForWidth(scroll->maximumViewportSize().width())
            : content->sizeHint().height();
        // Taller by what its content lacks, framed: does the free area hold it?
        const int wanted = dialog->frameGeometry().height() + whole - scroll->viewport()->height();
        if (wanted <= area.height())
            found << QStringLiteral("it opens with a scroll bar (%1) at %2x%3, although %4 px (framed) would "
                                    "show its content whole on a free area %5 px high")
                         .arg(scroll->objectName())
                         .arg(dialog->width())
                         .arg(dialog->height())
                         .arg(wanted)
                         .arg(area.height());
    }
    return found;
}

} // namespace dialogCheck
