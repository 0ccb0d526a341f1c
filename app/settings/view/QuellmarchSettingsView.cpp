#include "app/settings/view/QuellmarchSettingsView.h"

#include "app/design/containers/PageHeader.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/VTDivider.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/controls/VTTabOrder.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/tokens/VTFont.h"
#include "app/settings/view/BrowsersSettingsPane.h"
#include "app/settings/view/SettingsSectionsFrame.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The sidebar's rounded, lightly filled background.
class SidebarPanel : public VTWidget
{
public:
    using VTWidget::VTWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VTColor fill = VTPalette::mutedFill;
        QColor colour = fill.resolved();
        colour.setAlphaF(colour.alphaF() * 0.4f);
        vtPaintShape(painter, QRectF(rect()), 12, colour, Qt::transparent, 0);
    }
};

// Calls `call` each time `watched` has been resized.
class CallOnResize final : public QObject
{
public:
    CallOnResize(QWidget* watched, std::function<void()> call)
        : QObject(watched)
        , m_call(std::move(call))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_call();
        return false;
    }

private:
    std::function<void()> m_call;
};

// The detail scroll area's width: between its minimum and 900, ideally 680
// or 760.
class DetailScrollArea : public QScrollArea
{
public:
    DetailScrollArea(const QuellmarchSettingsView* view, QWidget* parent)
        : QScrollArea(parent)
        , m_view(view)
    { }
    QSize sizeHint() const override { return {m_view->detailIdealWidth(), QScrollArea::sizeHint().height()}; }

private:
    const QuellmarchSettingsView* m_view;
};

// Which widget had the keyboard when the Tab or Shift+Tab that Qt is
// handling now was pressed; none between such keys (focus that the program
// gives with Tab's reason is no Tab of the student's).
class TabKeyOrigin final : public QObject
{
public:
    static void watch() { instance(); }
    static QWidget* now() { return instance().m_from; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            m_from = static_cast<QWidget*>(watched);
            // Once the key has been handled.
            QTimer::singleShot(0, this, [this] { m_from = nullptr; });
        }
        return false;
    }

private:
    using QObject::QObject;

    static TabKeyOrigin& instance()
    {
        static QPointer<TabKeyOrigin> origin;
        if (!origin) {
            origin = new TabKeyOrigin(qApp);
            qApp->installEventFilter(origin);
        }
        return *origin;
    }

    QPointer<QWidget> m_from;
};

} // namespace

QuellmarchSettingsView::QuellmarchSettingsView(
    const SettingsSectionsState::Services& services, bool embedded, QWidget* parent)
    : QWidget(parent)
    , m_embedded(embedded)
    , m_state(new SettingsSectionsState(services, this))
{
    setObjectName(embedded ? u"page.settings"_s : u"page.settingsWindow"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(20);

    auto* sidebar = new SidebarPanel(this);
    sidebar->setObjectName(u"settings.sidebar"_s);
    sidebar->setFixedWidth(sidebarWidth);
    buildSidebar(sidebar);
    row->addWidget(sidebar);

    m_detail = new DetailScrollArea(this, this);
    m_detail->setObjectName(u"settings.detail"_s);
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A page longer than the window shows that it goes on.
    m_detail->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_detail->setWidgetResizable(true);
    m_detail->viewport()->setAutoFillBackground(false);
    m_detail->setMinimumWidth(embedded ? 430 : 580);
    m_detail->setMaximumWidth(900);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    // The column's side padding is the canvas's, so that the scroll bar of
    // a category that scrolls lies in the trailing one: the header and the
    // cards keep their width and place as the student changes category, and
    // nothing lies under the bar.
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(detailSidePadding, 0, detailSidePadding, 0);
    QuellmarchPage::keepScrollBarInTrailingPadding(m_detail, centring, detailSidePadding);
    auto* column = new QWidget(canvas);
    column->setMaximumWidth(detailMaximumColumnWidth);
    m_detailColumn = new QVBoxLayout(column);
    m_detailColumn->setContentsMargins(0, 16, 0, 16);
    m_detailColumn->setSpacing(SettingsSectionsFrame::groupSpacing);
    centring->addWidget(column, 1, Qt::AlignTop);
    m_header = new PageHeader(
        settingsCategory::title(m_category), settingsCategory::subtitle(m_category), nullptr);
    m_header->setObjectName(u"settings.header"_s);
    m_detailColumn->addWidget(m_header);
    m_state->setAnchor(this);
    m_sections = new SettingsSectionsFrame(*m_state, m_category);
    m_detailColumn->addWidget(m_sections);
    m_detailColumn->addStretch(1);
    m_detail->setWidget(canvas);
    // The scrolling areas are frames, not controls: Tab goes from the
    // sidebar's rows straight to the pane's first control, scrolled into view.
    vtRevealKeyboardFocus(m_detail);
    // Given to a scrolling area, a widget is made to fill its background
    // with the window's colour: in the main window's page that drew a
    // darker square on the card.
    canvas->setAutoFillBackground(false);
    row->addWidget(m_detail, 1);

    // The window's 820 would cut the detail column's own minimum (its 580,
    // the sidebar and the padding need 844): it keeps what its parts need.
    setMinimumSize(embedded ? 0 : std::max(820, row->minimumSize().width()), 480);
    refreshDetail();
    // The view holds the first focus itself, so that no sidebar row starts
    // out focused; Tab then moves into the sidebar.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
    TabKeyOrigin::watch();
    // Panes are built again as the category changes, and parts of them as
    // they open (the browsers' diagnostics): Tab goes through them as they
    // are laid out, top to bottom, not in the order they were made. In the
    // main window the window's own order does this.
    if (!embedded)
        vtTabFollowsLayout(this);
}

QuellmarchSettingsView::~QuellmarchSettingsView() = default;

BrowsersSettingsPane* QuellmarchSettingsView::browsersPane() const
{
    return m_browsersPane;
}

void QuellmarchSettingsView::buildSidebar(QWidget* sidebar)
{
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_embedded) {
        auto* heading = new VTTextBlock(sidebar);
        heading->setObjectName(u"settings.sidebarHeading"_s);
        heading->setLines({VTTextLine::of(u"Settings"_s, VTFont::sectionTitle())});
        auto* box = new QHBoxLayout;
        box->setContentsMargins(16, 12, 16, 12);
        box->addWidget(heading, 1);
        column->addLayout(box);
    } else {
        auto* header = new QHBoxLayout;
        header->setContentsMargins(12, 12, 12, 12);
        header->setSpacing(10);
        auto* icon = new VantorelleAppIcon(32, sidebar);
        icon->setObjectName(u"settings.sidebarIcon"_s);
        header->addWidget(icon, 0, Qt::AlignVCenter);
        auto* names = new VTTextBlock(sidebar);
        names->setObjectName(u"settings.sidebarHeading"_s);
        names->setSpacing(1);
        names->setLines({VTTextLine::of(u"Vantorelle"_s, VTFont::bodyMedium()),
            VTTextLine::of(u"Settings"_s, VTFont::footnote(), VTPalette::secondaryText)});
        header->addWidget(names, 1, Qt::AlignVCenter);
        column->addLayout(header);
    }
    column->addWidget(new VTDivider(sidebar));

    auto* scroll = new QScrollArea(sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    // The panel's fill shows through the scrolling area.
    QPalette clear = scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll->setPalette(clear);
    scroll->viewport()->setPalette(clear);
    list->setPalette(clear);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(4);
    for (QuellmarchSettingsCategory category : allCases<QuellmarchSettingsCategory>()) {
        auto* rowButton = new VTNavigationRow(settingsCategory::title(category),
            settingsCategory::systemImage(category), category == m_category, list);
        rowButton->setObjectName(u"settings.category."_s + toRawValue(category));
        rowButton->setAccessibleName(settingsCategory::title(category) + u" settings"_s);
        rowButton->installEventFilter(this);
        connect(rowButton, &VTNavigationRow::clicked, this, [this, category] { setCategory(category); });
        rows->addWidget(rowButton);
        m_rows[category] = rowButton;
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    vtRevealKeyboardFocus(scroll);
    column->addWidget(scroll, 1);
    // In a window too low for all the rows, the scroll bar that shows
    // sits in the rows' trailing padding rather than narrowing the rows
    // (where a selected row's bold title no longer fitted). Where the rows
    // fit but their padding above and below does not, the padding gives
    // way first: no scroll bar for the want of a few empty pixels.
    QScrollBar* bar = scroll->verticalScrollBar();
    const auto fit = [rows, bar, viewport = scroll->viewport()] {
        constexpr int padding = 12;
        const QMargins now = rows->contentsMargins();
        const int rowsHeight = rows->minimumSize().height() - now.top() - now.bottom();
        const int room = std::clamp(viewport->height() - rowsHeight, 0, 2 * padding);
        const int top = std::min(padding, room);
        const int bottom = std::min(padding, room - top);
        const QMargins wanted(padding, top, QuellmarchPage::trailingPaddingBeside(bar, padding), bottom);
        if (wanted != now)
            rows->setContentsMargins(wanted);
    };
    connect(bar, &QScrollBar::rangeChanged, rows, fit);
    new CallOnResize(scroll->viewport(), fit);
}

bool QuellmarchSettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // Tab or Shift+Tab from outside the sidebar (the page, or what comes
    // before the sidebar) comes into it on the row of the page shown, as
    // opening the window puts it there; on the first or last row, Space or
    // Return would switch the page. Along the rows, Tab goes on row by row.
    if (event->type() == QEvent::FocusIn) {
        auto* rowButton = qobject_cast<VTNavigationRow*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const QWidget* from = TabKeyOrigin::now();
        VTNavigationRow* selected = sidebarRow(m_category);
        const bool fromARow = std::any_of(
            m_rows.cbegin(), m_rows.cend(), [from](const auto& entry) { return entry.second == from; });
        if (rowButton && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && from
            && !fromARow && selected && selected != rowButton && selected->isVisible()
            && selected->isEnabled()) {
            selected->setFocus(reason);
            return true;
        }
    }
    // Return activates a focused row as Space does.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* rowButton = qobject_cast<VTNavigationRow*>(watched)) {
                rowButton->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

VTNavigationRow* QuellmarchSettingsView::sidebarRow(QuellmarchSettingsCategory category) const
{
    const auto it = m_rows.find(category);
    return it == m_rows.end() ? nullptr : it->second;
}

std::optional<QuellmarchSettingsCategory> QuellmarchSettingsView::focusedCategory() const
{
    for (const auto& [category, rowButton] : m_rows) {
        if (rowButton->isFocused())
            return category;
    }
    return std::nullopt;
}

void QuellmarchSettingsView::focusSelectedCategory()
{
    if (VTNavigationRow* row = sidebarRow(m_category))
        row->setFocus(Qt::OtherFocusReason);
}

int QuellmarchSettingsView::detailIdealWidth() const
{
    return m_category == QuellmarchSettingsCategory::tracking ? 760 : 680;
}

void QuellmarchSettingsView::setCategory(QuellmarchSettingsCategory category)
{
    if (category == m_category)
        return;
    m_category = category;
    // A result belongs to the actions that produced it: moving on to another
    // category leaves it behind.
    m_state->setMessage(std::nullopt);
    m_sections->setCategory(category);
    refreshDetail();
}

void QuellmarchSettingsView::refreshDetail()
{
    const bool tracking = m_category == QuellmarchSettingsCategory::tracking;
    if (m_browsersPane && !tracking) {
        m_detailColumn->removeWidget(m_browsersPane);
        m_browsersPane->hide();
        m_browsersPane->deleteLater();
        m_browsersPane = nullptr;
    }
    if (tracking && !m_browsersPane && m_state->browserCoordinator()) {
        m_browsersPane = new BrowsersSettingsPane(*m_state->browserCoordinator(), m_state->sessionManager(),
            m_state->diagnosticsEnvironment(), m_state->setupTestEnvironment());
        m_detailColumn->insertWidget(m_detailColumn->indexOf(m_sections), m_browsersPane);
    }
    for (const auto& [category, rowButton] : m_rows)
        rowButton->setSelected(category == m_category);
    // About has no page header; its content starts the column.
    m_header->setVisible(m_category != QuellmarchSettingsCategory::about);
    m_header->setTitle(settingsCategory::title(m_category));
    m_header->setSubtitle(settingsCategory::subtitle(m_category));
    m_detail->updateGeometry();
    // Each category opens at its top, not at the previous one's offset.
    m_detail->verticalScrollBar()->setValue(0);
}
