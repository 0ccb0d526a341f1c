/*
 * Shows the store's templates as a scrolling list of rows in a modal sheet and turns clicks on a
 * row into store operations. Data flows one way: a click runs an operation on the store, the
 * store's signals call `rebuild`, and `rebuild` compares the store's list with the rows on screen
 * to keep, refresh or replace each one. `m_rows` remembers what every row was built from and
 * `m_order` which rows are laid out, so the two must change together, at the end of a rebuild.
 * Menus, the editor and the delete question are made on demand and act on the template's id or on
 * a copy of it, as the store's list may change while they are open.
 */
#include "app/templates/view/SessionTemplateLibraryView.h"

#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTChipButton.h"
#include "app/design/controls/VTMenu.h"
#include "app/design/rows/VTInteractiveRow.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/format/VTFormat.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SessionTemplateEditorView.h"
#include "app/templates/view/SheetParts.h"
#include "common/values/TextMetrics.h"
#include "common/values/Uuid.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The menu owns the returned action; the caller connects `triggered`. The icon is drawn in the
// colour resolved at this moment.
QAction* addItem(QMenu* menu, const QString& objectName, const QString& title, const QString& symbol)
{
    QAction* action = menu->addAction(VTSymbol::icon(symbol, VTPalette::primaryText.resolved()), title);
    action->setObjectName(objectName);
    return action;
}

// The row's leading symbol: a star for a favourite, else the stack. Drawn
// directly, so that a change of favourite repaints it without a new layout.
class SymbolTile : public QWidget
{
public:
    explicit SymbolTile(bool favorite)
        : m_favorite(favorite)
    {
        setObjectName(QStringLiteral("templateSymbol"));
        // The size is the same for both symbols, so `setFavorite` needs a repaint and nothing
        // else.
        setFixedSize(24, 24);
        vtFollowAppearance(this);
    }

    void setFavorite(bool favorite)
    {
        m_favorite = favorite;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint, not stored, so a repaint picks up the palette's
        // current value.
        VTSymbol::paint(painter, QRectF(rect()),
            m_favorite ? QStringLiteral("star.fill") : QStringLiteral("rectangle.stack"),
            (m_favorite ? VTPalette::amber : VTPalette::secondaryText).resolved(), 16);
    }

private:
    bool m_favorite;
};

// What a row shows of a template's favourite state.
void showFavorite(QWidget* row, const SessionTemplate& t)
{
    // `SymbolTile` declares no Q_OBJECT, so the type test here is that of QWidget and the object
    // name alone picks out the tile. No other widget in a row may carry that name.
    if (auto* tile = row->findChild<SymbolTile*>(QStringLiteral("templateSymbol")))
        tile->setFavorite(t.isFavorite);
    // The search goes through all descendants, so `row` may be the bare content, as in `buildRow`,
    // or the finished row that holds it, as in `rebuild`.
    auto* star = row->findChild<VTChipButton*>(QStringLiteral("favoriteButton"));
    if (!star)
        return;
    star->setSystemImage(t.isFavorite ? QStringLiteral("star.fill") : QStringLiteral("star"));
    star->setSymbolColor(t.isFavorite ? VTPalette::amber : VTColor());
    // Symbol and colour show the present state, while the tooltip and accessible name say what a
    // click will do: a favourite has a filled star and reads "Remove from favourites".
    star->setToolTip(
        t.isFavorite ? QStringLiteral("Remove from favourites") : QStringLiteral("Add to favourites"));
    star->setAccessibleName(t.isFavorite
            ? QStringLiteral("Remove ") + text::isolated(t.name) + QStringLiteral(" from favourites")
            : QStringLiteral("Add ") + text::isolated(t.name) + QStringLiteral(" to favourites"));
}

// True when two versions of a template differ in nothing a row shows but the
// favourite state (dates of change and use are not shown).
bool differsOnlyInFavorite(SessionTemplate a, const SessionTemplate& b)
{
    // `a` is a copy, so the ignored fields can be levelled before one comparison of the whole.
    // Anything else that == compares counts as a visible difference. Two versions that differ in
    // their dates alone also give true.
    a.isFavorite = b.isFavorite;
    a.modifiedDate = b.modifiedDate;
    a.lastUsedDate = b.lastUsedDate;
    return a == b;
}

} // namespace

// Builds the parts that last as long as the sheet. Whatever depends on the store is filled in by
// `rebuild`, which uses nearly all of these members and therefore runs last.
SessionTemplateLibraryView::SessionTemplateLibraryView(
    SessionTemplateStore& store, UseTemplate onUseTemplate, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_onUseTemplate(std::move(onUseTemplate))
{
    setObjectName(QStringLiteral("templateLibrary"));
    // Blocks input to the parent window, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Session Templates"));
    setMinimumSize(560, 500);
    resize(720, 620);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(16);
    headerLayout->addWidget(
        sheetparts::text(
            QStringLiteral("Reusable subjects, goals and timing. Applying one only fills in setup "
                           "\u2014 nothing starts until you say so."),
            VTFont::body(), VTPalette::secondaryText),
        1, Qt::AlignTop);
    m_newTemplate = new VTButton(VTButton::Kind::primary, QStringLiteral("New Template"));
    m_newTemplate->setObjectName(QStringLiteral("newTemplateButton"));
    m_newTemplate->setSystemImage(QStringLiteral("plus"));
    connect(m_newTemplate, &QAbstractButton::clicked, this, [this] { openEditor(std::nullopt); });
    headerLayout->addWidget(m_newTemplate, 0, Qt::AlignTop);
    column->addWidget(header);

    m_loadMessage = sheetparts::messageLine(QStringLiteral("loadMessage"));
    column->addWidget(m_loadMessage);

    m_emptyHolder = new QWidget;
    m_emptyHolder->setObjectName(QStringLiteral("emptyState"));
    m_emptyHolder->setMinimumHeight(250);
    // A layout constructed with a widget installs itself there and is owned by it, so the pointer
    // need not be kept; `rebuild` reaches it through `layout()`.
    new QVBoxLayout(m_emptyHolder);
    m_emptyHolder->layout()->setContentsMargins(0, 0, 0, 0);
    // The empty state and the scroll area both have stretch 1, but `rebuild` shows just one of
    // them at a time, and that one takes all the spare height.
    column->addWidget(m_emptyHolder, 1);

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("templateList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 2, 0, 2);
    m_listLayout->setSpacing(10);
    m_scroll = new QScrollArea;
    // The list follows the viewport's width, which is needed because horizontal scrolling is
    // switched off below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(m_list);
    // A frame, not a control: Tab goes to the rows' buttons, scrolled into view.
    vtRevealKeyboardFocus(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_message = sheetparts::messageLine(QStringLiteral("operationMessage"));
    column->addWidget(m_message);

    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addWidget(sheetparts::text(
        QStringLiteral("Templates are stored locally and are not included in session JSON or CSV exports."),
        VTFont::system(11), VTPalette::tertiaryText));
    footerLayout->addStretch(1);
    auto* done = new VTButton(VTButton::Kind::secondary, QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("doneButton"));
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    footerLayout->addWidget(done);

    m_modal = new VTModal(QStringLiteral("Session Templates"), std::nullopt, content, footer, this);
    vtSetSheetContent(this, m_modal);

    // All three signals lead to the same full comparison. If several arrive for one change, the
    // later passes find matching rows and keep them.
    connect(&m_store, &SessionTemplateStore::templatesChanged, this, &SessionTemplateLibraryView::rebuild);
    connect(&m_store, &SessionTemplateStore::isReadOnlyChanged, this, &SessionTemplateLibraryView::rebuild);
    connect(&m_store, &SessionTemplateStore::loadMessageChanged, this, &SessionTemplateLibraryView::rebuild);
    rebuild();
}

// Null for an unknown id, since a missing key yields a default `Row`, and also for a template
// whose row is still waiting for a later turn of the event loop.
QWidget* SessionTemplateLibraryView::rowFor(const QUuid& id) const
{
    return m_rows.value(id).widget;
}

// Brings the sheet in line with the store and may be called at any time after construction. With
// 60 templates and no rows yet, the first pass lays out 24, the second keeps those and reaches 48,
// and the third reaches 60.
void SessionTemplateLibraryView::rebuild()
{
    const bool readOnly = m_store.isReadOnly();
    m_newTemplate->setEnabled(!readOnly);

    const QString load = m_store.loadMessage();
    // Three cases: no text clears the line; text from a read-only store is a grey notice with a
    // lock; text from a writable store is an amber warning.
    if (load.isEmpty())
        sheetparts::setMessage(m_loadMessage, std::nullopt, QString(), VTPalette::secondaryText);
    else if (readOnly)
        sheetparts::setMessage(m_loadMessage, load, QStringLiteral("lock.fill"), VTPalette::secondaryText);
    else
        sheetparts::setMessage(
            m_loadMessage, load, QStringLiteral("exclamationmark.triangle.fill"), VTPalette::amber);

    const QList<SessionTemplate>& templates = m_store.templates();
    const bool empty = templates.isEmpty();
    m_emptyHolder->setVisible(empty);
    m_scroll->setVisible(!empty);
    // The empty state is built afresh: its texts follow the read-only state.
    while (QLayoutItem* item = m_emptyHolder->layout()->takeAt(0)) {
        // `takeAt` hands over the item but deletes neither it nor its widget. The widget goes
        // first because it is reached through the item.
        delete item->widget();
        delete item;
    }
    if (empty) {
        auto* state = readOnly
            ? new QuellmarchEmptyState(QStringLiteral("Templates are unavailable in this version"),
                QStringLiteral("Update Vantorelle to edit the newer local template format. Session setup "
                               "remains available without templates."),
                QStringLiteral("lock.rectangle.stack"), false, nullptr, nullptr)
            : new QuellmarchEmptyState(QStringLiteral("No templates yet"),
                QStringLiteral("Create a template for a study routine you repeat. You can always start a "
                               "session without one."),
                QStringLiteral("rectangle.stack.badge.plus"), false, nullptr, nullptr);
        static_cast<QVBoxLayout*>(m_emptyHolder->layout())->addWidget(state, 0, Qt::AlignVCenter);
    }

    // Rows whose template and place are unchanged are kept; the others are
    // built afresh, at most a screenful per turn of the event loop, so that a
    // full library paints at once and a change rebuilds only its own row.
    QHash<QUuid, Row> next;
    // Ids in the store's order. As the loop below stops at the first row it may not build, this is
    // a leading part of the store's list, without gaps.
    QList<QUuid> order;
    // Rows built afresh for a template whose old row is still laid out.
    QList<std::pair<QWidget*, QWidget*>> replaced;
    // Counts new rows only. Kept rows cost nothing, so each pass gets further down the list than
    // the one before.
    qsizetype built = 0;
    for (qsizetype i = 0; i < templates.size(); ++i) {
        const SessionTemplate& t = templates.at(i);
        const bool first = i == 0;
        const bool last = i == templates.size() - 1;
        auto kept = m_rows.find(t.id);
        // `first` and `last` matter because a row's cached menu enables Move Up and Move Down by
        // them. When B moves up in A, B, C, B becomes first and A no longer is, so both are
        // rebuilt, while C is kept.
        if (kept != m_rows.end() && kept->t == t && kept->first == first && kept->last == last
            && kept->readOnly == readOnly) {
            next.insert(t.id, *kept);
            // Entries taken over leave `m_rows`; whatever is still in it after the loop is
            // discarded further down.
            m_rows.erase(kept);
            order << t.id;
            continue;
        }
        if (kept != m_rows.end() && kept->first == first && kept->last == last && kept->readOnly == readOnly
            && differsOnlyInFavorite(kept->t, t)) {
            // A star toggled: the row is kept and shows the new state; its
            // menu, built from the old template, is built again when opened.
            showFavorite(kept->widget, t);
            if (auto* menu = kept->widget->findChild<QMenu*>(QStringLiteral("actionsMenu"))) {
                // Detached at once, because the deletion comes later and `actionsMenu` would
                // otherwise still find the old menu by its name.
                menu->setParent(nullptr);
                menu->deleteLater();
            }
            // The new template is stored with the old widget. The favourite button reads its state
            // from here, and the next rebuild compares against it.
            next.insert(t.id, Row {t, first, last, readOnly, kept->widget});
            m_rows.erase(kept);
            order << t.id;
            continue;
        }
        // Checked just before building, so kept rows beyond the 24th new one still count until a
        // further row has to be built. Old rows of templates after this point stay in `m_rows`,
        // are removed below and are built again in a later turn.
        if (built == rowsPerTurn)
            break;
        QWidget* widget = buildRow(t);
        // The old entry is left in `m_rows` on purpose: the widget is still in the layout, and the
        // clean-up below removes it after the swap.
        if (kept != m_rows.end())
            replaced << std::pair(kept->widget, widget);
        next.insert(t.id, Row {t, first, last, readOnly, widget});
        ++built;
        order << t.id;
    }
    // Compares ids and places, not contents. `replaceWidget` returns the old widget's layout item,
    // which then belongs to the caller, hence the delete; the old widget itself is left for the
    // clean-up.
    if (order == m_order) {
        // The same rows in the same places: only the changed ones are swapped,
        // so the layout keeps what it knows of every other row.
        for (const auto& [old, fresh] : std::as_const(replaced))
            delete m_listLayout->replaceWidget(old, fresh);
    } else {
        // Deleting the items leaves the row widgets alive, so kept rows can be added again. The
        // old stretch goes too, and a new one is added after the last row to hold short lists at
        // the top.
        while (QLayoutItem* item = m_listLayout->takeAt(0))
            delete item;
        for (const QUuid& id : std::as_const(order))
            m_listLayout->addWidget(next.value(id).widget);
        m_listLayout->addStretch(1);
    }
    // What is left over is gone or changed. A row's button may be what
    // changed the store: it is taken out now and deleted once that click has
    // returned.
    for (const Row& old : std::as_const(m_rows)) {
        // Hidden before it loses its parent, since a widget without a parent is a window of its
        // own.
        old.widget->hide();
        old.widget->setParent(nullptr);
        old.widget->deleteLater();
    }
    m_rows = next;
    m_order = order;
    const qsizetype shown = order.size();
    // One timer at a time: a store signal that arrives first does its own pass and queues no
    // second timer. The flag is cleared before the call so that the next pass can queue its
    // successor. With `this` as context, the timer does nothing once the sheet is destroyed.
    if (shown < templates.size() && !m_rebuildPending) {
        m_rebuildPending = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildPending = false;
            rebuild();
        });
    }
}

// Builds a row from the template and the read-only state. `rebuild` decides by these whether a row
// can be kept, so anything else shown here would not be refreshed when it changes. The caller puts
// the returned widget into the list.
QWidget* SessionTemplateLibraryView::buildRow(const SessionTemplate& t)
{
    const bool readOnly = m_store.isReadOnly();
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);

    // The description: symbol, then name (and badge), subject and timing, goal.
    auto* description = new QWidget;
    description->setObjectName(QStringLiteral("templateDescription"));
    description->setAccessibleName(t.accessibilitySummary());
    description->setAccessibleDescription(
        t.isEnabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    auto* descriptionLayout = new QHBoxLayout(description);
    descriptionLayout->setContentsMargins(0, 0, 0, 0);
    descriptionLayout->setSpacing(11);
    descriptionLayout->addWidget(new SymbolTile(t.isFavorite), 0, Qt::AlignTop);
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(4);
    auto* nameRow = new QWidget;
    auto* nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(7);
    auto* name = sheetparts::text(t.name, VTFont::bodyMedium(), VTPalette::primaryText, 1);
    name->setObjectName(QStringLiteral("templateName"));
    nameLayout->addWidget(name);
    // A disabled template is marked in three places: this badge, the inactive Use button and the
    // dimmed row.
    if (!t.isEnabled) {
        auto* badge = new StatusBadge(QStringLiteral("Disabled"), QString(), QuellmarchStatusTone::neutral);
        badge->setObjectName(QStringLiteral("disabledBadge"));
        nameLayout->addWidget(badge);
    }
    nameLayout->addStretch(1);
    linesLayout->addWidget(nameRow);
    // Empty for a template without a planned length, which then reads "Open-ended".
    const auto planned = t.effectivePlannedDuration();
    auto* detail = sheetparts::text(text::isolated(t.subject) + QStringLiteral(" \u00B7 ")
            + (planned ? VTFormat::compactDuration(*planned) : QStringLiteral("Open-ended")),
        VTFont::caption(), VTPalette::secondaryText, 1);
    detail->setObjectName(QStringLiteral("templateDetail"));
    linesLayout->addWidget(detail);
    if (!t.defaultGoal.isEmpty()) {
        auto* goal = sheetparts::text(t.defaultGoal, VTFont::footnote(), VTPalette::tertiaryText, 1);
        goal->setObjectName(QStringLiteral("templateGoal"));
        linesLayout->addWidget(goal);
    }
    descriptionLayout->addWidget(lines, 1);
    row->addWidget(description, 1);

    auto* use = new VTChipButton(QString(), QStringLiteral("Use"));
    use->setObjectName(QStringLiteral("useButton"));
    use->setAccessibleName(QStringLiteral("Use ") + text::isolated(t.name) + QStringLiteral(" template"));
    // Depends on the template alone: using one changes nothing in the store here, so a read-only
    // library still allows it, unlike the favourite and actions buttons.
    use->setEnabled(t.isEnabled);
    connect(use, &QAbstractButton::clicked, this, [this, t] {
        // The callback runs while the sheet is still open; the sheet then closes whether or not a
        // callback was given.
        if (m_onUseTemplate)
            m_onUseTemplate(t);
        accept();
    });
    row->addWidget(use);

    auto* favorite = new VTChipButton(QString(), QString());
    favorite->setObjectName(QStringLiteral("favoriteButton"));
    favorite->setEnabled(!readOnly);
    const QUuid id = t.id;
    // The state is read when clicked: a row keeps its widgets across a change
    // of favourite.
    connect(favorite, &QAbstractButton::clicked, this, [this, id] {
        // `rebuild` keeps this entry current. The value is read before the operation starts, so
        // the operation works from a fixed state: true becomes false, and the next click finds
        // false.
        const bool isFavorite = m_rows.value(id).t.isFavorite;
        perform([this, id, isFavorite] { return m_store.setFavorite(id, !isFavorite); });
    });
    row->addWidget(favorite);
    // Must come after the star button has been added to the layout, which makes it a descendant of
    // `content`; before that the search would not find it.
    showFavorite(content, t);

    auto* actions = new VTChipButton(QStringLiteral("ellipsis"), QString());
    actions->setObjectName(QStringLiteral("actionsButton"));
    actions->setBordered(false);
    actions->setSymbolSize(14);
    actions->setSymbolColor(VTPalette::secondaryText);
    actions->setFixedSize(22, 20);
    actions->setToolTip(sheetparts::plainToolTip(QStringLiteral("Actions for ") + text::isolated(t.name)));
    actions->setAccessibleName(QStringLiteral("Actions for ") + text::isolated(t.name));
    actions->setEnabled(!readOnly);
    // A sheet opened from it gives the keyboard back to this row's new
    // button once the row is built anew with what the sheet saved.
    actions->setProperty(vtKeyboardPlaceProperty, uuid::toText(id));
    // The menu is built when first opened: a full library would otherwise
    // build 250 menus nobody opens.
    connect(actions, &QAbstractButton::clicked, this, [this, actions, id] {
        // No menu, no popup: the row or its template may be gone. `popup` returns at once, and the
        // point given is the button's lower left corner.
        if (QMenu* menu = actionsMenu(id))
            menu->popup(actions->mapToGlobal(QPoint(0, actions->height())));
    });
    row->addWidget(actions);

    auto* holder = new VTInteractiveRow(false, false, 10, content);
    // The id makes the name unique, so a single row can be found from outside.
    holder->setObjectName(QStringLiteral("templateRow-") + uuid::toText(t.id));
    if (!t.isEnabled) {
        auto* dim = new QGraphicsOpacityEffect(holder);
        dim->setOpacity(0.62);
        // The row takes ownership of the effect, which dims everything in it, buttons included.
        holder->setGraphicsEffect(dim);
    }
    return holder;
}

// Returns the row's menu, building it on first use, or null if the row is not laid out or the
// store no longer has the template. The menu is a descendant of the row and goes with it, so a
// change that rebuilds the row also drops the menu.
QMenu* SessionTemplateLibraryView::actionsMenu(const QUuid& id)
{
    QWidget* holder = rowFor(id);
    if (!holder)
        return nullptr;
    if (auto* existing = holder->findChild<QMenu*>(QStringLiteral("actionsMenu")))
        return existing;
    const QList<SessionTemplate>& templates = m_store.templates();
    qsizetype position = -1;
    for (qsizetype i = 0; i < templates.size(); ++i) {
        if (templates.at(i).id == id)
            position = i;
    }
    if (position < 0)
        return nullptr;
    // A copy, as the reference into the store's list cannot be relied on once an action changes
    // that list.
    const SessionTemplate t = templates.at(position);
    const qsizetype count = templates.size();
    auto* actions = holder->findChild<QWidget*>(QStringLiteral("actionsButton"));
    auto* menu = new VTMenu(actions);
    menu->setObjectName(QStringLiteral("actionsMenu"));
    connect(addItem(menu, QStringLiteral("editAction"), QStringLiteral("Edit"), QStringLiteral("pencil")),
        &QAction::triggered, this, [this, t] { openEditor(t); });
    connect(addItem(menu, QStringLiteral("duplicateAction"), QStringLiteral("Duplicate"),
                QStringLiteral("plus.square.on.square")),
        &QAction::triggered, this, [this, id] {
            // `duplicate` returns either the copy or an error, while `perform` expects an empty
            // optional for success, so the result is translated here.
            perform([this, id]() -> SessionTemplateStore::Failure {
                const auto copy = m_store.duplicate(id);
                if (copy)
                    return std::nullopt;
                return copy.error();
            });
        });
    menu->addSeparator();
    // Captured when the menu is built. It cannot go stale, because a change of this flag rebuilds
    // the row and with it the menu.
    const bool enabled = t.isEnabled;
    connect(addItem(menu, QStringLiteral("enableAction"),
                enabled ? QStringLiteral("Disable") : QStringLiteral("Enable"),
                enabled ? QStringLiteral("eye.slash") : QStringLiteral("eye")),
        &QAction::triggered, this,
        [this, id, enabled] { perform([this, id, enabled] { return m_store.setEnabled(id, !enabled); }); });
    QAction* up = addItem(
        menu, QStringLiteral("moveUpAction"), QStringLiteral("Move Up"), QStringLiteral("arrow.up"));
    // With a single template, position is 0 and count is 1, so both move actions are disabled.
    up->setEnabled(position > 0);
    connect(
        up, &QAction::triggered, this, [this, id] { perform([this, id] { return m_store.move(id, -1); }); });
    QAction* down = addItem(
        menu, QStringLiteral("moveDownAction"), QStringLiteral("Move Down"), QStringLiteral("arrow.down"));
    down->setEnabled(position != count - 1);
    connect(
        down, &QAction::triggered, this, [this, id] { perform([this, id] { return m_store.move(id, 1); }); });
    menu->addSeparator();
    QAction* remove
        = addItem(menu, QStringLiteral("deleteAction"), QStringLiteral("Delete"), QStringLiteral("trash"));
    VTMenu::markDestructive(remove);
    connect(remove, &QAction::triggered, this, [this, t] { requestDeletion(t); });
    return menu;
}

// An empty result means success. The earlier message is cleared first, so a refusal does not
// outlive the next attempt, even one that succeeds. If the store signals its change during the
// call, the rows are already rebuilt when this returns.
void SessionTemplateLibraryView::perform(
    const std::function<std::optional<SessionTemplateValidationError>()>& operation)
{
    setOperationMessage(std::nullopt);
    if (const auto failure = operation())
        setOperationMessage(failure->errorDescription());
}

// Keeps the text for `operationMessage()` and shows it in red; an empty optional clears both.
void SessionTemplateLibraryView::setOperationMessage(const std::optional<QString>& message)
{
    m_operationMessage = message;
    sheetparts::setMessage(
        m_message, message, QStringLiteral("exclamationmark.triangle.fill"), VTPalette::red);
}

// One editor at a time: a second request while one exists is ignored. The editor writes to the
// store itself, and the store's signals bring the result into the list, so nothing is handed back
// here.
void SessionTemplateLibraryView::openEditor(const std::optional<SessionTemplate>& editing)
{
    if (m_editor)
        return;
    auto* editor = new SessionTemplateEditorView(m_store, editing, this);
    // Needed for the check above: closing deletes the editor, which sets the QPointer to null and
    // lets the next one open.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = editor;
    editor->open();
}

// Only asks and returns at once; the answer arrives through `finished`. The template is copied, so
// it does not matter if its row or menu disappears while the question is open.
void SessionTemplateLibraryView::requestDeletion(const SessionTemplate& t)
{
    m_pendingDeletion = t;
    auto* box = new VTAlert(this, QStringLiteral("deleteConfirmation"), QStringLiteral("Delete Template?"),
        QStringLiteral("This removes the template only. Existing and past sessions remain unchanged."));
    VTButton* remove = box->addButton(
        QStringLiteral("Delete Template"), VTAlert::Role::destructive, QStringLiteral("confirmDeleteButton"));
    VTButton* cancel = box->addButton(
        QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("cancelDeleteButton"));
    // With Cancel as both the default and the escape button, deletion takes a deliberate choice of
    // the other one.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Dismissed in any way, nothing is pending any more; only the destructive
    // button deletes, and only what is still pending.
    connect(box, &QDialog::finished, this, [this, box, remove] {
        // Copied out before the reset, so `pendingDeletion()` is already empty while the store
        // deletes and its signals run.
        const auto pending = m_pendingDeletion;
        m_pendingDeletion.reset();
        if (pending && box->clickedButton() == remove)
            perform([this, id = pending->id] { return m_store.deleteTemplate(id); });
    });
    m_confirmation = box;
    box->open();
}
