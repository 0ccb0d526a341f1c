#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <memory>

class QDialog;
class QMainWindow;
class QWidget;

// Where the screenshot program writes, and a count of what it wrote and of
// what failed, so that ctest fails when a screen cannot be drawn.
class ScreenshotWriter
{
public:
    explicit ScreenshotWriter(const QString& root);
    ~ScreenshotWriter();

    // Writes <root>/<area>/<name>.png; counts a failure when the bytes are
    // empty or the file cannot be written.
    void write(const QString& area, const QString& name, const QByteArray& png);
    void fail(const QString& area, const QString& name, const QString& why);
    // Writes <name>-light and <name>-dark of a widget shown at `size`,
    // repainted after each change of appearance; the widget is hidden again.
    // When checking layouts, the widget is shown as the app shows it, in a
    // window of its own over a stand-in of the main window (a dialog as it
    // sizes itself, anything else in a sheet opened at `size`), then also at
    // the minimum size the app gives it, where it declares one
    // (<name>-minimum-light); what the layout check finds in either counts
    // as a failure, and so does a dialog that the window manager does not
    // treat as a dialog of its window, that opens partly off the screen or
    // whose card does not reach its edges.
    void writeLightAndDark(const QString& area, const QString& name, QWidget* widget, QSize size);
    // The same with the part named `reveal` scrolled into view in each
    // scrolling area that holds it, once the window is shown.
    void writeLightAndDark(
        const QString& area, const QString& name, QWidget* widget, QSize size, const QString& reveal);
    // Writes a sheet the app itself has opened (over the app's own window),
    // checked as it stands, then at its minimum size, in both looks; it is
    // left open at its minimum size. Offscreen, the sheet as it stands. As
    // it opened, neither the sheet nor a part of its content that scrolls
    // may show a scroll bar where the screen has room for all of it.
    void writeOpenedSheet(const QString& area, const QString& name, QDialog* sheet);
    // Writes a window of the app's own (a settings window: `content` under
    // the app's menu bar) opened at `opening` and at its minimum size, in
    // both looks; what the layout check finds counts as a failure. Offscreen,
    // the content alone at `opening`.
    void writeWindow(const QString& area, const QString& name, QWidget* content, QSize opening);

    // Writes a page of the main window held as the window holds it: in a
    // pane of a fixed size, which the page fills without any scrolling of the
    // pane's own (the main window does not scroll; a page taller than its
    // room scrolls itself). Checked and written in both looks at each size
    // (<name>-<width>x<height>-light). Offscreen, the page at the first size.
    // At the sizes in `fits`, a scroll bar shown in the page is a finding too:
    // the page has room for all of it there.
    void writePage(const QString& area, const QString& name, QWidget* page, const QList<QSize>& sizes,
        const QList<QSize>& fits = {});

    // Where a page of the main window is shown as the window opens (its
    // detail column at the window's opening size).
    static QSize pageOpeningSize();
    // Where a page is shown at the main window's minimum size.
    static QSize pageMinimumSize();

    // Checks layouts on the platform the program runs on (xcb on a real
    // display) instead of drawing offscreen.
    void setChecksLayout(bool checks) { m_checksLayout = checks; }
    bool checksLayout() const { return m_checksLayout; }
    int checked() const { return m_checked; }

    // The widget as drawn now, after pending events, as PNG bytes.
    static QByteArray png(QWidget* widget);

    int written() const { return m_written; }
    int failed() const { return m_failed; }

private:
    QDir m_root;
    void writeInWindow(
        const QString& area, const QString& name, QWidget* widget, QSize size, const QString& reveal);
    void check(const QString& area, const QString& name, QWidget* window);
    // The stand-in of the main window that dialogs open over, shown.
    QWidget* owner();
    // Checks the shown window and writes it in both looks as <name>-light
    // and <name>-dark; `when` says at what size, for the findings.
    void checkAndWrite(const QString& area, const QString& name, const QString& when, QWidget* window,
        const QString& reveal = QString());

    int m_written = 0;
    int m_failed = 0;
    int m_checked = 0;
    bool m_checksLayout = false;
    std::unique_ptr<QMainWindow> m_owner;
    // The dialog being checked as the app opens it, and whether its place on
    // the screen is checked (sheets and alerts; not a page held in a sheet).
    QPointer<QWidget> m_dialog;
    bool m_dialogOnScreen = false;
    // Whether the dialog stands as it opened (not yet resized by the writer).
    bool m_dialogAsOpened = false;
};

// Each area of the app adds one function that writes its screens.
void writeDataScreens(ScreenshotWriter& writer);
void writeDiagnosticsScreens(ScreenshotWriter& writer);
void writeHistoryScreens(ScreenshotWriter& writer);
void writeInsightsScreens(ScreenshotWriter& writer);
void writeOnboardingScreens(ScreenshotWriter& writer);
void writeReceiptScreens(ScreenshotWriter& writer);
void writeReceiptPreviewScreens(ScreenshotWriter& writer);
void writeReviewScreens(ScreenshotWriter& writer);
void writeSessionSetupScreens(ScreenshotWriter& writer);
void writeSettingsScreens(ScreenshotWriter& writer);
void writeSettingsPanesScreens(ScreenshotWriter& writer);
void writeSetupTestScreens(ScreenshotWriter& writer);
void writeShellScreens(ScreenshotWriter& writer);
void writeSessionEndScreens(ScreenshotWriter& writer);
void writeStudyingAwayScreens(ScreenshotWriter& writer);
void writeTodayScreens(ScreenshotWriter& writer);
