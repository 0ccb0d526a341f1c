#include "tests/screens/ScreenshotWriter.h"

#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/shell/VTAppShell.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/ShellAppearance.h"
#include "app/shell/ShellMenus.h"
#include "tests/screens/DialogCheck.h"
#include "tests/screens/LayoutCheck.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Where every widget of the window lies and whether it shows.
std::size_t layoutFingerprint(const QWidget* window)
{
    std::size_t hash = 0;
    const auto add = [&hash](const QWidget* widget) {
        const QRect r = widget->geometry();
        for (const int value : {r.x(), r.y(), r.width(), r.height(), int(widget->isVisible())})
            hash = hash * 1000003u + std::size_t(unsigned(value));
    };
    add(window);
    for (const QWidget* child : window->findChildren<QWidget*>())
        add(child);
    return hash;
}

// A real window is mapped, placed by the window manager and laid out over a
// few turns of the event loop, more of them on a busy machine: waited for
// until nothing has moved for a while (at most a few seconds). Each turn
// also delivers what the last one queued (a layout request that follows a
// change of size): a turn the busy machine stretches past the quiet time
// would otherwise leave the layout's last step queued, the window looking
// settled half laid out.
void settle(QWidget* window)
{
    constexpr qint64 least = 150;
    constexpr qint64 still = 100;
    constexpr qint64 most = 4000;
    QElapsedTimer waited;
    waited.start();
    std::size_t last = layoutFingerprint(window);
    qint64 lastMove = 0;
    while (waited.elapsed() < most) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents();
        const std::size_t now = layoutFingerprint(window);
        if (now != last) {
            last = now;
            lastMove = waited.elapsed();
        }
        if (waited.elapsed() >= least && window->isVisible() && waited.elapsed() - lastMove >= still)
            break;
    }
}

// The look as the app sets it: the design kit's colours and the
// application palette that the desktop's own controls draw with.
void setLook(VTAppearance::Mode mode)
{
    VTAppearance::instance().setMode(mode);
    ShellAppearance::applyPalette();
}

} // namespace

ScreenshotWriter::ScreenshotWriter(const QString& root)
    : m_root(root)
{ }

ScreenshotWriter::~ScreenshotWriter() = default;

QWidget* ScreenshotWriter::owner()
{
    if (!m_owner) {
        m_owner = std::make_unique<QMainWindow>();
        m_owner->setObjectName(QStringLiteral("main"));
        m_owner->setWindowTitle(QStringLiteral("Vantorelle"));
        installShellMenus(*m_owner, {});
        m_owner->resize(MainWindowView::openingWidth, MainWindowView::openingHeight);
        vtKeepOnScreen(m_owner.get());
    }
    if (!m_owner->isVisible()) {
        m_owner->show();
        settle(m_owner.get());
    }
    return m_owner.get();
}

void ScreenshotWriter::write(const QString& area, const QString& name, const QByteArray& png)
{
    if (png.isEmpty()) {
        fail(area, name, QStringLiteral("nothing to write"));
        return;
    }
    m_root.mkpath(area);
    QFile file(m_root.filePath(area + u'/' + name + QStringLiteral(".png")));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
        fail(area, name, file.errorString());
        return;
    }
    ++m_written;
}

void ScreenshotWriter::fail(const QString& area, const QString& name, const QString& why)
{
    QTextStream(stderr) << area << u'/' << name << ": " << why << Qt::endl;
    ++m_failed;
}

void ScreenshotWriter::writeLightAndDark(
    const QString& area, const QString& name, QWidget* widget, QSize size)
{
    writeLightAndDark(area, name, widget, size, QString());
}

void ScreenshotWriter::writeLightAndDark(
    const QString& area, const QString& name, QWidget* widget, QSize size, const QString& reveal)
{
    if (m_checksLayout) {
        writeInWindow(area, name, widget, size, reveal);
        return;
    }
    VTAppearance& appearance = VTAppearance::instance();
    appearance.setMode(VTAppearance::Mode::light);
    widget->resize(size);
    widget->show();
    write(area, name + QStringLiteral("-light"), png(widget));
    appearance.setMode(VTAppearance::Mode::dark);
    write(area, name + QStringLiteral("-dark"), png(widget));
    appearance.setMode(VTAppearance::Mode::light);
    widget->hide();
}

void ScreenshotWriter::check(const QString& area, const QString& name, QWidget* window)
{
    ++m_checked;
    for (const QString& finding : layoutCheck::findings(window))
        fail(area, name, finding);
    if (window == m_dialog) {
        for (const QString& finding : dialogCheck::findings(window, m_dialogOnScreen))
            fail(area, name, finding);
        // A sheet opens as tall as its content where the screen has room:
        // a scroll bar as it opens (which also narrows its text, wrapping a
        // heading onto another line) only where the screen is too short.
        if (m_dialogAsOpened) {
            for (const QString& finding : dialogCheck::openingFindings(window))
                fail(area, name, finding);
        }
        // Only as opened: the smallest size is the writer's, not the app's.
        m_dialogOnScreen = false;
        m_dialogAsOpened = false;
    }
}

void ScreenshotWriter::checkAndWrite(
    const QString& area, const QString& name, const QString& when, QWidget* window, const QString& reveal)
{
    setLook(VTAppearance::Mode::light);
    settle(window);
    if (!reveal.isEmpty()) {
        QWidget* shown = window->findChild<QWidget*>(reveal);
        if (!shown) {
            fail(area, name, QStringLiteral("nothing named ") + reveal);
        } else {
            // Its bottom in view with a little room, and its top too where
            // it is taller than the view. (Not ensureWidgetVisible(): a chart
            // answers with its scene's focus, and the area scrolls to that.)
            constexpr int room = 16;
            for (QWidget* up = shown->parentWidget(); up; up = up->parentWidget()) {
                auto* scroll = qobject_cast<QScrollArea*>(up);
                if (!scroll || !scroll->widget())
                    continue;
                const int top = shown->mapTo(scroll->widget(), QPoint(0, 0)).y();
                const int bottom = top + shown->height();
                QScrollBar* bar = scroll->verticalScrollBar();
                bar->setValue(std::min(top - room, bottom + room - scroll->viewport()->height()));
            }
            settle(window);
        }
    }
    check(area, name + when + sizeText(window->size()), window);
    write(area, name + QStringLiteral("-light"), png(window));
    setLook(VTAppearance::Mode::dark);
    for (const QString& finding : layoutCheck::darkFindings(window))
        fail(area, name + when + sizeText(window->size()) + QStringLiteral(" in the dark look"), finding);
    write(area, name + QStringLiteral("-dark"), png(window));
    setLook(VTAppearance::Mode::light);
}

// The window's sizes hold its menu bar above the shell.
static int menuBarHeight()
{
    QMenuBar bar;
    bar.addMenu(QStringLiteral("File"));
    return bar.sizeHint().height();
}

QSize ScreenshotWriter::pageOpeningSize()
{
    return {MainWindowView::openingWidth - VTAppShell::sidebarIdealWidth - 3 * VTAppShell::spacing,
        MainWindowView::openingHeight - menuBarHeight() - 2 * VTAppShell::spacing};
}

QSize ScreenshotWriter::pageMinimumSize()
{
    return {MainWindowView::minimumWidth - VTAppShell::sidebarMinimumWidth - 3 * VTAppShell::spacing,
        MainWindowView::minimumHeight - menuBarHeight() - 2 * VTAppShell::spacing};
}

void ScreenshotWriter::writePage(const QString& area, const QString& name, QWidget* page,
    const QList<QSize>& sizes, const QList<QSize>& fits)
{
    if (!m_checksLayout) {
        writeLightAndDark(area, name, page, sizes.value(0, pageOpeningSize()));
        return;
    }
    QWidget pane;
    pane.setObjectName(QStringLiteral("pane"));
    pane.setWindowTitle(name);
    auto* layout = new QVBoxLayout(&pane);
    layout->setContentsMargins(0, 0, 0, 0);
    // The room is the window's to give (the screen limits it), not the
    // page's to ask for.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(page);
    page->show();
    for (const QSize& size : sizes) {
        pane.setFixedSize(size);
        pane.show();
        checkAndWrite(area, name + u'-' + sizeText(size), QStringLiteral(" in a page of "), &pane);
        if (!fits.contains(size))
            continue;
        for (QScrollArea* scroll : pane.findChildren<QScrollArea*>()) {
            if (scroll->isVisibleTo(&pane) && scroll->verticalScrollBar()->isVisibleTo(&pane))
                fail(area, name + u'-' + sizeText(size),
                    scroll->objectName() + QStringLiteral(" scrolls although the page has room for it all"));
        }
    }
    pane.hide();
    layout->removeWidget(page);
    page->setParent(nullptr);
    page->hide();
}

void ScreenshotWriter::writeInWindow(
    const QString& area, const QString& name, QWidget* widget, QSize size, const QString& reveal)
{
    QWidget* window = widget;
    std::unique_ptr<QDialog> holder;
    // A dialog opens over a window: the one it was made for where that is
    // shown, else the stand-in of the main window.
    QPointer<QWidget> madeFor = widget->parentWidget();
    const bool reparented = qobject_cast<QDialog*>(widget) && (!madeFor || !madeFor->window()->isVisible());
    if (reparented)
        widget->setParent(owner(), widget->windowFlags());
    if (!qobject_cast<QDialog*>(widget)) {
        holder = std::make_unique<QDialog>(owner());
        holder->setObjectName(QStringLiteral("sheet"));
        holder->setWindowTitle(name);
        holder->setWindowModality(Qt::WindowModal);
        vtSetSheetContent(holder.get(), widget);
        holder->resize(size);
        window = holder.get();
    }
    m_dialog = window;
    // A sheet's content or a dialog of the app; a page held in a sheet is
    // drawn at the size of the main window's page and may pass the screen.
    m_dialogOnScreen
        = qobject_cast<QDialog*>(widget) || widget->findChild<VTModal*>() || qobject_cast<VTModal*>(widget);
    m_dialogAsOpened = m_dialogOnScreen;
    window->show();
    checkAndWrite(area, name, QStringLiteral(" as opened at "), window, reveal);

    // The smallest size the app gives the window: what a dialog, or the
    // content of a sheet, declares as its minimum, and for a destination of
    // the main window its detail column at the window's minimum size. A
    // screen that declares none is drawn at its opening size only.
    const auto isPage = [](const QObject* w) { return w->objectName().startsWith(QStringLiteral("page.")); };
    const auto parts = widget->findChildren<QWidget*>();
    const bool page = isPage(widget) || std::any_of(parts.begin(), parts.end(), isPage);
    const bool declared = page || qobject_cast<QDialog*>(widget) || !widget->minimumSize().isNull();
    if (declared) {
        QSize smallest
            = window->minimumSizeHint().expandedTo(window->minimumSize()).expandedTo(widget->minimumSize());
        if (page)
            smallest = smallest.expandedTo(QSize(
                MainWindowView::minimumWidth - VTAppShell::sidebarMinimumWidth - 3 * VTAppShell::spacing,
                MainWindowView::minimumHeight - 2 * VTAppShell::spacing));
        window->resize(smallest);
        checkAndWrite(
            area, name + QStringLiteral("-minimum"), QStringLiteral(" at its minimum "), window, reveal);
    }
    window->hide();
    m_dialog = nullptr;
    if (holder) {
        vtSheetScrollArea(holder.get())->takeWidget();
        widget->setParent(nullptr);
        widget->hide();
    }
    if (reparented)
        widget->setParent(madeFor, widget->windowFlags());
}

void ScreenshotWriter::writeOpenedSheet(const QString& area, const QString& name, QDialog* sheet)
{
    if (!m_checksLayout) {
        VTAppearance& appearance = VTAppearance::instance();
        appearance.setMode(VTAppearance::Mode::light);
        write(area, name + QStringLiteral("-light"), png(sheet));
        appearance.setMode(VTAppearance::Mode::dark);
        write(area, name + QStringLiteral("-dark"), png(sheet));
        appearance.setMode(VTAppearance::Mode::light);
        return;
    }
    m_dialog = sheet;
    m_dialogOnScreen = true;
    m_dialogAsOpened = true;
    checkAndWrite(area, name, QStringLiteral(" as opened at "), sheet);
    sheet->resize(sheet->minimumSizeHint().expandedTo(sheet->minimumSize()));
    checkAndWrite(area, name + QStringLiteral("-minimum"), QStringLiteral(" at its minimum "), sheet);
    m_dialog = nullptr;
}

void ScreenshotWriter::writeWindow(const QString& area, const QString& name, QWidget* content, QSize opening)
{
    if (!m_checksLayout) {
        writeLightAndDark(area, name, content, opening);
        return;
    }
    QMainWindow window;
    window.setObjectName(QStringLiteral("window"));
    window.setWindowTitle(name);
    installShellMenus(window, {});
    window.setCentralWidget(content);
    // Hidden again after an earlier window: a hidden part is left out of
    // the layout, and of the check.
    content->show();
    window.resize(opening);
    window.show();
    checkAndWrite(area, name, QStringLiteral(" as opened at "), &window);
    window.resize(window.minimumSizeHint().expandedTo(window.minimumSize()));
    checkAndWrite(area, name + QStringLiteral("-minimum"), QStringLiteral(" at its minimum "), &window);
    window.hide();
    window.takeCentralWidget();
    content->setParent(nullptr);
    content->hide();
}

QByteArray ScreenshotWriter::png(QWidget* widget)
{
    widget->ensurePolished();
    QApplication::processEvents();
    const QPixmap pixmap = widget->grab();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}
