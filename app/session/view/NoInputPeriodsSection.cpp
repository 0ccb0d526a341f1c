/*
 * Shows one session's stretches without input: a summary line for the short gaps, a painted list
 * of the longer or labelled ones, and a banner when the manager's last edit belongs to this
 * session. Nothing is patched in place. A signal from the SessionManager queues one refresh, which
 * drops the whole surface, reads the session and the last edit again and builds new widgets. The
 * Change, Undo and Dismiss buttons only open the editor or call the manager; what is on screen
 * follows when the manager's signals come back. Pointers to the banner and the Change buttons
 * therefore hold only until the next refresh.
 */
#include "app/session/view/NoInputPeriodsSection.h"

#include "app/accounting/TrackingCalculationVersion.h"
#include "app/design/containers/VTLargeSurface.h"
#include "app/design/containers/VTSectionHeader.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/engine/passivestudy/SessionStudyStateEditor.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"
#include "app/session/view/NoInputPeriodEditor.h"
#include "common/values/TextMetrics.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <cmath>

namespace {

// Both are in seconds. lists() treats the lower bound as exclusive and the upper one as inclusive.
constexpr double shortGapMinimum = 90;
constexpr double listedMinimum = 300;

// A period that ends before it starts counts as 0, so an end 10 s early cannot take 10 s off the
// gaps' total or show a negative length.
double length(const NoInputPeriod& period)
{
    return std::max(0.0, period.endDate.secondsSince(period.startDate));
}

// An empty optional compares unequal to a value, so an unconfirmed period needs no check of its
// own and shares the grey of a break.
VTColor stateColor(std::optional<ConfirmedStudyState> state)
{
    return state == ConfirmedStudyState::passiveStudy ? VTPalette::accent : VTPalette::secondaryText;
}

// A symbol alone, in a fixed frame.
class SymbolMark : public QWidget
{
public:
    SymbolMark(const QString& name, VTColor colour, int size, int frameWidth, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_name(name)
        , m_colour(colour)
        , m_size(size)
    {
        // The symbol's height is cut to whole pixels and given 2 more, so one 15.6 high gets 17.
        // The width is the caller's, whatever the symbol's own.
        setFixedSize(frameWidth, int(VTSymbol::size(size).height()) + 2);
        vtFollowAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VTSymbol::paint(painter, QRectF(rect()), m_name, m_colour.resolved(), m_size);
    }

private:
    QString m_name;
    // Kept unresolved and resolved at each paint, so that a repaint after a change of appearance
    // draws the new colour.
    VTColor m_colour;
    int m_size;
};

// The listed periods, drawn by one widget so that a session with hundreds
// of stretches lays out and paints quickly (only the rows in view are
// painted): per row the state's symbol, its title over the time range and
// length, and the Change button at the trailing edge.
class PeriodList : public QWidget
{
public:
    // The texts are formatted once, in add(), so that painting only has to elide and draw them. A
    // new locale or time zone shows when the section next builds its list.
    struct Row
    {
        std::optional<ConfirmedStudyState> state;
        QString title;
        QString detail;
        // Null in a read-only session; otherwise a child of the list, which deletes it.
        VTButton* change = nullptr;
    };

    explicit PeriodList(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("periodList"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        vtFollowAppearance(this);
    }

    // Takes over the button by making it a child of the list. Its place is not set here: the added
    // height leads to a resizeEvent, which positions the buttons of all rows. Rows are added
    // before the list is on screen; a button given to a list already visible would stay hidden
    // until shown explicitly.
    void add(const NoInputPeriod& period, VTButton* change)
    {
        Row row {period.confirmedState, NoInputPeriodsSection::stateTitle(period.confirmedState),
            timeStyle::shortTime(period.startDate, QLocale(), QTimeZone::systemTimeZone())
                + QStringLiteral(" \u2013 ")
                + timeStyle::shortTime(period.endDate, QLocale(), QTimeZone::systemTimeZone())
                + QStringLiteral(" \u00B7 ") + VTFormat::compactDuration(length(period)),
            change};
        if (change) {
            change->setParent(this);
            // The buttons share one accessible name and the rows are only painted, so the
            // description is what tells a screen reader which period a button belongs to.
            change->setAccessibleDescription(
                row.title + QStringLiteral(", ") + VTFormat::compactDuration(length(period)));
        }
        m_rows.push_back(std::move(row));
        setFixedHeight(totalHeight());
    }

    static const QFont& titleFont()
    {
        // Built at first use and kept, so that row height, elision and drawing are measured with
        // the same font.
        static const QFont font = VTFont::system(13, VTFont::Weight::medium);
        return font;
    }
    static const QFont& detailFont()
    {
        static const QFont font = VTFont::system(12);
        return font;
    }
    static int rowHeight()
    {
        // The two text lines with 1 pixel between them, rounded up so that the lower one is not
        // cut, plus the padding above and below. Lines of 16.4 and 14.8 give 32.2, so 33, and with
        // 2 * 9 a row of 51.
        static const int height
            = int(std::ceil(QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(detailFont()).height()))
            + 2 * verticalPadding;
        return height;
    }
    int totalHeight() const
    {
        const int count = int(m_rows.size());
        // There is one gap fewer than there are rows: three rows of 51 take 153 + 16 = 169.
        // Without the case for an empty list the formula would give -8.
        return count == 0 ? 0 : count * rowHeight() + (count - 1) * rowSpacing;
    }

    QSize sizeHint() const override { return QSize(360, totalHeight()); }
    QSize minimumSizeHint() const override { return QSize(200, totalHeight()); }

    static constexpr int rowSpacing = 8;
    static constexpr int verticalPadding = 9;
    static constexpr int horizontalPadding = 11;
    static constexpr int spacing = 11;
    static constexpr int symbolFrame = 18;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Buttons are real widgets over painted rows, so this must use the same row pitch as
        // paintEvent. With rows of 51 the third one starts at 2 * 59 = 118, and a button 20 high
        // is centred at 118 + 15 = 133.
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            VTButton* change = m_rows[i].change;
            if (!change)
                continue;
            const QSize hint = change->sizeHint();
            const int top = int(i) * (rowHeight() + rowSpacing);
            change->setGeometry(width() - horizontalPadding - hint.width(),
                top + (rowHeight() - hint.height()) / 2, hint.width(), hint.height());
        }
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF titleMetrics(titleFont());
        const QFontMetricsF detailMetrics(detailFont());
        const int pitch = rowHeight() + rowSpacing;
        // Only rows that touch the exposed area are drawn. With a pitch of 59, an area from y 100
        // to 200 gives rows 1 to 3. The clamps keep the indexes inside the list; with no rows,
        // last is -1 and the loop does not run.
        const int first = std::max(0, event->rect().top() / pitch);
        const int last = std::min(int(m_rows.size()) - 1, event->rect().bottom() / pitch);
        for (int i = first; i <= last; ++i) {
            const Row& row = m_rows[std::size_t(i)];
            const QRectF box(0, i * pitch, width(), rowHeight());
            painter.fillPath(vtRoundedPath(box, 9), VTPalette::mutedFill.withOpacity(0.55f).resolved());
            VTSymbol::paint(painter, QRectF(horizontalPadding, box.top(), symbolFrame, box.height()),
                NoInputPeriodsSection::stateSymbol(row.state), stateColor(row.state).resolved(), 14);
            const int textX = horizontalPadding + symbolFrame + spacing;
            // Text ends 8 pixels before the button, whose width and margin are the ones
            // resizeEvent uses. At a width of 400 with a button of 60, text starts at 40 and 79
            // are kept free at the end, which leaves 281. In a very narrow list the width stops at
            // 0 instead of going negative.
            const int trailing
                = row.change ? row.change->sizeHint().width() + 8 + horizontalPadding : horizontalPadding;
            const qreal textWidth = std::max(0, width() - textX - trailing);
            painter.setFont(titleFont());
            painter.setPen(VTPalette::primaryText.resolved());
            // drawText takes the baseline at this point, not the top of the line, hence the added
            // ascent. The detail line below sits one title height and 1 pixel lower, the same 1
            // that rowHeight() counts.
            painter.drawText(QPointF(textX, box.top() + verticalPadding + titleMetrics.ascent()),
                titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
            painter.setFont(detailFont());
            painter.setPen(VTPalette::secondaryText.resolved());
            painter.drawText(
                QPointF(
                    textX, box.top() + verticalPadding + titleMetrics.height() + 1 + detailMetrics.ascent()),
                detailMetrics.elidedText(row.detail, Qt::ElideRight, textWidth));
        }
    }

private:
    std::vector<Row> m_rows;
};

} // namespace

// ---- the confirmation banner --------------------------------------------------

StudyStateEditConfirmation::StudyStateEditConfirmation(
    SessionManager& manager, const StudyStateEdit& edit, QWidget* parent)
    : QWidget(parent)
    , m_edit(edit)
{
    // The banner has its own copy of the edit, because the manager can clear its last edit while
    // the banner is still on screen waiting for the queued refresh.
    setObjectName(QStringLiteral("studyStateEditConfirmation"));
    setAccessibleName(edit.summary() + QStringLiteral(". Undo is available."));
    vtFollowAppearance(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(10);
    row->addWidget(new SymbolMark(QStringLiteral("checkmark.circle.fill"), VTPalette::green, 13, 16, this));
    auto* summary = new VTTextBlock(this);
    summary->setObjectName(QStringLiteral("editSummary"));
    summary->setLines({VTTextLine::of(edit.summary(), VTFont::system(13))});
    row->addWidget(summary, 1);
    row->addSpacing(8);
    m_undo = new VTButton(VTButton::Kind::link, QStringLiteral("Undo"), this);
    m_undo->setObjectName(QStringLiteral("editUndo"));
    m_undo->setTint(VTPalette::amber);
    // The lambdas hold a plain pointer, so the manager has to outlive the banner. A click only
    // tells the manager; the banner does not remove itself but goes with the section's next
    // refresh.
    SessionManager* engine = &manager;
    connect(m_undo, &QAbstractButton::clicked, this, [engine] { engine->undoLastStudyStateEdit(); });
    row->addWidget(m_undo);
    auto* dismiss = new QToolButton(this);
    dismiss->setObjectName(QStringLiteral("editDismiss"));
    dismiss->setAutoRaise(true);
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    dismiss->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    const auto paintIcon = [dismiss] {
        dismiss->setIcon(VTSymbol::icon(QStringLiteral("xmark"), VTPalette::secondaryText.resolved(), 11));
    };
    paintIcon();
    // The icon is made with a resolved colour and would keep it, so it is made again when the
    // appearance changes. With the button as context the connection ends with it, which matters
    // because a refresh may replace the banner many times.
    connect(&VTAppearance::instance(), &VTAppearance::changed, dismiss, paintIcon);
    connect(dismiss, &QToolButton::clicked, this, [engine] { engine->dismissStudyStateEdit(); });
    row->addWidget(dismiss);
    m_dismiss = dismiss;
}

void StudyStateEditConfirmation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(vtRoundedPath(QRectF(rect()), 9), VTPalette::green.withOpacity(0.1f).resolved());
}

// ---- the section ----------------------------------------------------------------

NoInputPeriodsSection::Lists NoInputPeriodsSection::lists(const std::vector<NoInputPeriod>& periods)
{
    Lists out;
    for (const NoInputPeriod& period : periods) {
        // The raw difference, not length(): an unconfirmed period with a negative length falls
        // below both bounds and is dropped.
        const double seconds = period.endDate.secondsSince(period.startDate);
        // The label is tested first, so a confirmed period of 20 s is listed although it is below
        // both bounds. Unconfirmed ones go by length: 90 s is left out, 91 s is a short gap, 300 s
        // is listed. Both lists keep the order of the input.
        if (period.confirmedState || seconds >= listedMinimum)
            out.listed.push_back(period);
        else if (seconds > shortGapMinimum)
            out.shortGaps.push_back(period);
    }
    return out;
}

QString NoInputPeriodsSection::shortGapText(std::size_t count)
{
    return text::counted(static_cast<qint64>(count), u"short unconfirmed gap", u"short unconfirmed gaps");
}

double NoInputPeriodsSection::shortGapTotal(const std::vector<NoInputPeriod>& gaps)
{
    double total = 0;
    for (const NoInputPeriod& gap : gaps)
        total += length(gap);
    return total;
}

bool NoInputPeriodsSection::supportsConfirmation(const StudySession& session)
{
    // An exact match, not "at least": a session that resolves to another version, a higher one
    // included, is shown read-only.
    return TrackingCalculationVersion::resolve(session.calculationVersionStorage())
        == TrackingCalculationVersion(TrackingCalculationVersion::v3);
}

QString NoInputPeriodsSection::stateTitle(std::optional<ConfirmedStudyState> state)
{
    if (!state)
        return QStringLiteral("Unconfirmed");
    // Any confirmed state other than passive study reads as a break here, and stateSymbol() and
    // stateColor() split the states the same way. A new state needs a look at all of them.
    return *state == ConfirmedStudyState::passiveStudy ? QStringLiteral("Studying away from computer")
                                                       : QStringLiteral("Break");
}

QString NoInputPeriodsSection::stateSymbol(std::optional<ConfirmedStudyState> state)
{
    if (!state)
        return QStringLiteral("questionmark.circle");
    return *state == ConfirmedStudyState::passiveStudy ? QStringLiteral("book.closed")
                                                       : QStringLiteral("cup.and.saucer");
}

NoInputPeriodsSection::NoInputPeriodsSection(SessionManager& manager, const QUuid& sessionID, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_sessionID(sessionID)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("noInputPeriodsSection"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // A click can give the section the keyboard, but Tab does not stop on it.
    setFocusPolicy(Qt::ClickFocus);
    // The engine clears the last edit before it puts the old label back, so
    // the section reads the store once that has happened.
    connect(
        &manager, &SessionManager::lastStudyStateEditChanged, this, &NoInputPeriodsSection::scheduleRefresh);
    connect(&manager, &SessionManager::activeSessionChanged, this, &NoInputPeriodsSection::scheduleRefresh);
    // Ctrl+Z undoes the relabelling wherever the keyboard is in the window
    // while the banner offers it (a relabelling made with the pointer leaves
    // the keyboard elsewhere); it is off otherwise, so that it takes the key
    // from nothing else.
    m_undoShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    m_undoShortcut->setObjectName(QStringLiteral("sectionUndoShortcut"));
    m_undoShortcut->setContext(Qt::WindowShortcut);
    m_undoShortcut->setEnabled(false);
    // Goes through the banner's button, so that key and pointer undo by the same path.
    connect(m_undoShortcut, &QShortcut::activated, this, [this] {
        if (m_banner)
            m_banner->undoButton()->click();
    });
    // Called directly, not queued, so that isEmpty() and currentLists() are right as soon as the
    // constructor returns.
    refresh();
}

// Joins several signals into one rebuild: the first queues a refresh and the rest return until it
// has run. Queuing also keeps refresh() from taking down the banner while a click on its Undo
// button is still being handled. Qt drops the queued call if the section is destroyed first.
void NoInputPeriodsSection::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &NoInputPeriodsSection::refresh, Qt::QueuedConnection);
}

void NoInputPeriodsSection::refresh()
{
    // Cleared before the work starts, so that a change signalled during the rebuild queues another
    // one.
    m_refreshPending = false;
    // Has to be asked before the old surface is hidden, since hiding it makes Qt move the keyboard
    // elsewhere.
    const bool hadFocus = m_surface && m_surface->isAncestorOf(QApplication::focusWidget());
    if (m_surface) {
        m_layout->removeWidget(m_surface);
        m_surface->hide();
        m_surface->setParent(nullptr);
        // Deleted later, because refresh() may have been called from a handler of one of its own
        // widgets. Until then it is hidden and out of the section's tree. If the section turns out
        // empty, m_surface still points at it and becomes null with its deletion.
        m_surface->deleteLater();
    }
    // The banner and the Change buttons belong to the old surface and are held by plain pointers,
    // so they are let go before the early return below can leave them behind.
    m_banner = nullptr;
    m_undoShortcut->setEnabled(false);
    m_changeButtons.clear();
    m_lists = {};

    const auto session = m_manager.session(m_sessionID);
    if (session)
        m_lists = lists(SessionStudyStateEditor::noInputPeriods(*session));
    // A session the manager no longer finds leaves both lists empty and so hides the section like
    // one without stretches.
    m_empty = m_lists.listed.empty() && m_lists.shortGaps.empty();
    if (m_empty) {
        setVisible(false);
        return;
    }
    // Dereferencing is fine here: the lists can only hold something if the session was found.
    const bool editable = supportsConfirmation(*session);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new VTSectionHeader(title, editable ? editableSubtitle : readOnlySubtitle));

    // Widgets added to this layout have no parent until addLayout() below puts it in the content's
    // column, which then adopts them.
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    if (!m_lists.shortGaps.empty()) {
        auto* gapRow = new QWidget;
        gapRow->setObjectName(QStringLiteral("shortGapSummary"));
        gapRow->setAccessibleDescription(
            QStringLiteral("Individual short gaps remain available in Raw activity."));
        auto* line = new QHBoxLayout(gapRow);
        line->setContentsMargins(0, 0, 0, 0);
        auto* label = new VTTextBlock;
        label->setObjectName(QStringLiteral("shortGapText"));
        VTTextLine text = VTTextLine::of(
            shortGapText(m_lists.shortGaps.size()), VTFont::body(), VTPalette::secondaryText);
        text.systemImage = QStringLiteral("ellipsis.circle");
        label->setLines({text});
        line->addWidget(label, 1);
        auto* total = new VTTextBlock;
        total->setObjectName(QStringLiteral("shortGapTotal"));
        VTFont::Spec digits = VTFont::spec(VTFont::Token::body);
        digits.monospacedDigits = true;
        VTTextLine totalText = VTTextLine::of(VTFormat::compactDuration(shortGapTotal(m_lists.shortGaps)),
            VTFont::system(digits), VTPalette::secondaryText);
        total->setLines({totalText});
        line->addWidget(total);
        rows->addWidget(gapRow);
    }
    if (!m_lists.listed.empty()) {
        auto* list = new PeriodList;
        for (const NoInputPeriod& period : m_lists.listed) {
            VTButton* change = nullptr;
            if (editable) {
                change = new VTButton(VTButton::Kind::link, QStringLiteral("Change"));
                change->setObjectName(QStringLiteral("periodChange"));
                change->setTint(VTPalette::amber);
                change->setAccessibleName(QStringLiteral("Change what this period was"));
                // The period is captured by value, since m_lists is emptied and filled again by
                // each refresh.
                connect(change, &QAbstractButton::clicked, this, [this, period] { editPeriod(period); });
                m_changeButtons.push_back(change);
            }
            list->add(period, change);
        }
        rows->addWidget(list);
    }
    column->addLayout(rows);

    const auto& edit = m_manager.lastStudyStateEdit();
    // The manager offers a single last edit, which may belong to another session; that one gets no
    // banner here.
    if (edit && edit->sessionID == m_sessionID) {
        m_banner = new StudyStateEditConfirmation(m_manager, *edit);
        column->addWidget(m_banner);
    }
    m_undoShortcut->setEnabled(m_banner != nullptr);
    // Takes up spare height, so that the rows stay together at the top.
    column->addStretch(1);

    auto* surface = new VTLargeSurface(22, content);
    m_surface = surface;
    m_layout->addWidget(surface);
    // Before it is put in a page (built from the constructor) the section
    // is shown with the page: shown on its own it would open for a moment
    // as a window of its own, which the window manager may give the
    // keyboard.
    if (parentWidget())
        setVisible(true);
    // The keyboard stays in the section as its content is built anew.
    if (hadFocus)
        setFocus();
}

// Null when no editor is open, as the QPointer clears itself on deletion. It is defined here
// because QPointer needs the complete class to return it, and the header only declares it.
NoInputPeriodEditor* NoInputPeriodsSection::editor() const
{
    return m_editor;
}

void NoInputPeriodsSection::editPeriod(const NoInputPeriod& period)
{
    const auto session = m_manager.session(m_sessionID);
    // One editor at a time: a second request while one exists is ignored, as is one for a session
    // that is gone.
    if (!session || m_editor)
        return;
    // The section is the parent, not the surface, so a refresh while the editor is open does not
    // delete it.
    m_editor = new NoInputPeriodEditor(m_manager, session, period, this);
    // Closing deletes the editor, which empties m_editor and lets editPeriod() open the next one.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}
