/*
 * Builds the sheet that sums up a finished study session. Static functions turn the session and
 * its accounting into texts, notes and rows, and the constructor arranges them in a scrolling body
 * above a footer with three actions. Accounting and breakdown are computed once, so the figures,
 * the notes and the receipt check rest on the same numbers. The first showing may start confetti,
 * which a deadline timer ends; hiding the sheet from within the program or destroying it stops
 * that timer.
 */
#include "app/session/view/PostSessionSummaryView.h"

#include "app/accounting/FocusCalculator.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTMetric.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/rows/VTValueRow.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/engine/SessionManager.h"
#include "app/engine/summary/GreetingTexts.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/DeadlineTimer.h"
#include "app/preferences/PreferencesStore.h"
#include "app/receipts/ReceiptBuilder.h"
#include "app/receipts/preview/ReceiptPreviewPresenter.h"
#include "app/session/CalculationMethodText.h"
#include "app/session/view/PersonalBestBadge.h"
#include "app/session/view/SessionBreakdownColor.h"
#include "app/session/view/VantorelleConfettiOverlay.h"
#include "common/time/WallClockProviding.h"
#include "common/values/TextMetrics.h"

#include <QDialog>
#include <QHideEvent>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Children side by side when they fit at their ideal widths, else one above
// the other, leading-aligned: the "first arrangement that fits" of the badge
// row and the headline figures. Hidden children take no room.
class FitStack : public QWidget
{
public:
    FitStack(int rowSpacing, int columnSpacing, bool alignTop, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_rowSpacing(rowSpacing)
        , m_columnSpacing(columnSpacing)
        , m_alignTop(alignTop)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A narrower width can turn the row into a taller column, so the layout must ask for the
        // height that belongs to a given width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The stack becomes the child's Qt parent and so owns it. A child marked onlyInRow is hidden
    // while the others stand in a column.
    void add(QWidget* child, bool onlyInRow = false)
    {
        child->setParent(this);
        m_children.push_back({child, onlyInRow});
    }

    bool fitsInRow(int width) const { return rowWidth() <= width; }

    QSize sizeHint() const override { return QSize(rowWidth(), heightForWidth(rowWidth())); }
    // A zero minimum lets a layout make the stack narrower than its row, which is when the column
    // takes over.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        int height = 0;
        if (fitsInRow(width)) {
            // In a row the tallest child decides, each one measured at its ideal width.
            for (const auto& [child, onlyInRow] : m_children)
                height = std::max(height, childHeight(child, child->sizeHint().width()));
            return height;
        }
        int count = 0;
        for (const auto& [child, onlyInRow] : m_children) {
            if (onlyInRow)
                continue;
            // The count is still 0 at the first child shown, so gaps come only between children:
            // heights of 20 and 30 with a spacing of 16 give 20 + 30 + 16 = 66. A child wider than
            // the stack is measured at the stack's width, where wrapped text may need more height.
            height += childHeight(child, std::min(width, child->sizeHint().width()))
                + (count++ ? m_columnSpacing : 0);
        }
        return height;
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int width = this->width();
        // Uses the same test as heightForWidth, so the arrangement made here is the one whose
        // height the layout was told.
        const bool row = fitsInRow(width);
        int x = 0;
        int y = 0;
        const int rowHeight = row ? heightForWidth(width) : 0;
        for (const auto& [child, onlyInRow] : m_children) {
            if (!row && onlyInRow) {
                child->hide();
                continue;
            }
            child->show();
            if (row) {
                const int w = child->sizeHint().width();
                const int h = childHeight(child, w);
                // Without top alignment a child is centred in the row: one 20 high in a row of 30
                // sits at y = 5.
                child->setGeometry(x, m_alignTop ? 0 : (rowHeight - h) / 2, w, h);
                x += w + m_rowSpacing;
            } else {
                const int w = std::min(width, child->sizeHint().width());
                const int h = childHeight(child, w);
                child->setGeometry(0, y, w, h);
                y += h + m_columnSpacing;
            }
        }
    }

private:
    // Wrapping children answer for the width they will get; the others have one height whatever
    // the width.
    static int childHeight(const QWidget* child, int width)
    {
        return child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
    }
    // Width of the row at ideal sizes, with gaps only between children. Three badges of 100 with a
    // spacing of 6 need 312, so they share a line at 312 and form a column at 311.
    int rowWidth() const
    {
        int width = 0;
        for (std::size_t i = 0; i < m_children.size(); ++i)
            width += m_children[i].widget->sizeHint().width() + (i ? m_rowSpacing : 0);
        return width;
    }

    struct Child
    {
        // Not owned through this pointer: the stack is the widget's Qt parent and deletes it.
        QWidget* widget;
        bool onlyInRow;
    };
    std::vector<Child> m_children;
    int m_rowSpacing;
    int m_columnSpacing;
    bool m_alignTop;
};

// A thin line in the divider colour, vertical or horizontal.
class Divider : public QWidget
{
public:
    Divider(Qt::Orientation orientation, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_orientation(orientation)
    {
        // A vertical line has a fixed length of 46, while a horizontal one fixes only its
        // thickness and takes the width its layout gives it.
        if (orientation == Qt::Vertical)
            setFixedSize(1, 46);
        else
            setFixedHeight(1);
        vtFollowAppearance(this);
    }

protected:
    // The colour is resolved at paint time and not stored, so the line holds no colour from an
    // earlier look.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VTPalette::divider.resolved()); }

private:
    Qt::Orientation m_orientation;
};

// Done at the leading edge and the two others at the trailing edge where
// all three fit on a line; else a trailing-aligned column with the receipt
// first and Done last.
class ActionBar : public QWidget
{
public:
    ActionBar(VTButton* done, VTButton* review, VTButton* receipt, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_done(done)
        , m_review(review)
        , m_receipt(receipt)
    {
        // The bar becomes the parent and owner of the three buttons; the view keeps pointers to
        // them for its shortcuts and tool tip.
        for (VTButton* b : {done, review, receipt})
            b->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // 255 is the largest stretch a size policy can hold, so beside other widgets in a row the
        // bar claims the greatest share of spare width.
        policy.setHorizontalStretch(255);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    static constexpr int spacing = 10;
    static constexpr int minimumGap = 16;
    // Runs after each new arrangement, so the sheet can follow the layout.
    std::function<void()> onArranged;

    // The least width for one line. Between Done and the review button there are at least 10 + 16
    // + 10 = 36 pixels. Buttons 60, 150 and 120 wide need 60 + 36 + 150 + 10 + 120 = 376.
    int wideWidth() const
    {
        return m_done->sizeHint().width() + spacing + minimumGap + spacing + m_review->sizeHint().width()
            + spacing + m_receipt->sizeHint().width();
    }
    bool isWide(int width) const { return wideWidth() <= width; }

    QSize sizeHint() const override { return QSize(wideWidth(), heightForWidth(wideWidth())); }
    // The widest single button is always less than wideWidth, so the height asked for here is the
    // column's. With buttons 30 high that is 3 * 30 + 2 * 10 = 110, which leaves room for the
    // column at the smallest width.
    QSize minimumSizeHint() const override
    {
        int width = 0;
        for (VTButton* b : {m_done, m_review, m_receipt})
            width = std::max(width, b->sizeHint().width());
        return QSize(width, heightForWidth(width));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (isWide(width))
            return std::max(
                {m_done->sizeHint().height(), m_review->sizeHint().height(), m_receipt->sizeHint().height()});
        return m_done->sizeHint().height() + m_review->sizeHint().height() + m_receipt->sizeHint().height()
            + 2 * spacing;
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int width = this->width();
        if (isWide(width)) {
            const int height = this->height();
            const auto place = [height](VTButton* b, int x) {
                const QSize hint = b->sizeHint();
                b->setGeometry(x, (height - hint.height()) / 2, hint.width(), hint.height());
            };
            place(m_done, 0);
            // The trailing pair is placed from the right edge inwards. With the receipt 120 and
            // the review button 150 wide, a bar of 500 puts the receipt at 380 and the review
            // button at 380 - 10 - 150 = 220; spare width ends up after Done.
            const int receiptX = width - m_receipt->sizeHint().width();
            place(m_receipt, receiptX);
            place(m_review, receiptX - spacing - m_review->sizeHint().width());
        } else {
            int y = 0;
            for (VTButton* b : {m_receipt, m_review, m_done}) {
                const QSize hint = b->sizeHint();
                // Subtracting each button's own width lines up their right edges, whatever their
                // lengths.
                b->setGeometry(width - hint.width(), y, hint.width(), hint.height());
                y += hint.height() + spacing;
            }
        }
        // Calling an empty std::function throws, so a bar without a listener has to skip the call.
        if (onArranged)
            onArranged();
    }

private:
    VTButton* m_done;
    VTButton* m_review;
    VTButton* m_receipt;
};

// Creates a widget with a vertical layout free of margins and returns the layout through the
// pointer, which must not be null. The widget has no parent until the caller adds it to a layout
// or a container.
QWidget* column(int spacing, QVBoxLayout** layout)
{
    auto* widget = new QWidget;
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

VTTextBlock* textBlock(const VTTextLine& line)
{
    auto* block = new VTTextBlock;
    block->setLines({line});
    return block;
}

VTColor noteColor(PostSessionSummaryView::Note::Tone tone)
{
    switch (tone) {
    case PostSessionSummaryView::Note::Tone::gold:
        return VTPalette::gold;
    case PostSessionSummaryView::Note::Tone::secondary:
        return VTPalette::secondaryText;
    case PostSessionSummaryView::Note::Tone::purple:
        break;
    }
    return VTPalette::purple;
}

// An abbreviated date and a short time in the user's locale: the long date
// form without the weekday and with short month names.
QString endDateText(Date date)
{
    const QLocale locale;
    // The date is taken in local time because the clock time below uses the system time zone; a
    // UTC date could be a day off around midnight.
    const QDateTime local = date.toQDateTime().toLocalTime();
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The longest pattern has to go first. Removing the bare "dddd" from "dddd, MMMM d, yyyy"
    // would leave the comma behind, while this order gives "MMMM d, yyyy" and then "MMM d, yyyy".
    // The later trim drops a space left where the weekday stood last.
    for (const QString& weekday : {QStringLiteral("dddd, "), QStringLiteral("dddd "), QStringLiteral("dddd")})
        format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(local.date(), format.trimmed()) + QStringLiteral(" at ")
        + timeStyle::shortTime(date, locale, QTimeZone::systemTimeZone());
}

} // namespace

// ---- what the sheet shows -----------------------------------------------------

QString PostSessionSummaryView::headline(const StudySession& session, const QString& firstName)
{
    return GreetingTexts::celebrationMessage(session, firstName).headline;
}

QString PostSessionSummaryView::subtitle(const StudySession& session)
{
    QStringList parts;
    parts << (session.subject().isEmpty() ? QStringLiteral("Untitled session")
                                          : text::isolated(session.subject()));
    // An empty goal or a missing end date adds no part at all, so the joined line never shows a
    // separator with nothing beside it.
    if (!session.goal().isEmpty())
        parts << text::isolated(session.goal());
    if (session.endDate())
        parts << endDateText(*session.endDate());
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Adds up distracting time per label and returns the label with the largest total, or nothing when
// no segment counts; detailRows then leaves its row out.
std::optional<QString> PostSessionSummaryView::mostDistractingLabel(const StudySession& session)
{
    // Labels in the order first met, so that a tie keeps the earliest.
    std::vector<std::pair<QString, double>> totals;
    for (const auto& segment : session.segments()) {
        // Written as a negated comparison so that a NaN duration is skipped along with zero and
        // negative ones. One NaN would otherwise spoil its label's total.
        if (!(segment->duration() > 0) || segment->isInactive()
            || segment->classification() != ActivityClassification::distracting)
            continue;
        QString label;
        // Websites are grouped by host name and local PDFs by their stored label. When the host
        // name or the PDF identifier is missing, the segment falls through to the application's
        // name.
        if (segment->activitySource() == ActivitySourceType::website && segment->hostname())
            label = *segment->hostname();
        else if (segment->activitySource() == ActivitySourceType::localPDF && segment->pdfIdentifier())
            label = segment->pdfDisplayLabelStorage().value_or(QStringLiteral("Local PDF"));
        else
            label = segment->applicationName().isEmpty() ? QStringLiteral("Unknown application")
                                                         : segment->applicationName();
        // A linear search keeps the labels in order of first appearance, which a sorted or hashed
        // map would lose.
        auto found
            = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == label; });
        if (found == totals.end())
            totals.emplace_back(label, segment->duration());
        else
            found->second += segment->duration();
    }
    std::optional<QString> best;
    double bestTotal = 0;
    for (const auto& [label, total] : totals) {
        // The comparison is strict, so an equal total does not replace an earlier one: A 120, B
        // 300 and C 300 give B.
        if (!best || total > bestTotal) {
            best = label;
            bestTotal = total;
        }
    }
    return best;
}

// Time counts as notable when it is at least 5 and also at least 5 percent of the timer. For a
// timer of 3600 the limit is 180; for a timer of 60 the share is only 3, so the floor of 5
// decides. A missing or NaN value gives false.
bool PostSessionSummaryView::hasNotableUnclassifiedTime(const StudySession& session)
{
    const auto& unclassified = session.unclassifiedDurationStorage();
    if (!unclassified || !(*unclassified >= 5))
        return false;
    return session.timerDuration() * 0.05 <= *unclassified;
}

// A receipt needs a timer above zero and a record that matches it, with neither a gap nor an
// excess beyond the tolerance. The footer uses this to enable the button, and createReceipt tests
// it again.
bool PostSessionSummaryView::canCreateReceipt(
    const StudySession& session, const SessionAccounting& accounting)
{
    return session.timerDuration() > 0 && accounting.uncoveredDuration <= tolerance
        && accounting.overrunDuration <= tolerance;
}

bool PostSessionSummaryView::isLowCoverage(const SessionBreakdown& breakdown)
{
    const double scored = breakdown.scoredDuration();
    const double accounted = breakdown.accountedDuration();
    // The limit of 60 is also the one makeContent uses for showing a score, so a score that is not
    // shown is never called low. Testing accounted here also keeps the division below away from
    // zero.
    if (!(scored >= 60) || !breakdown.focusScore() || !(accounted > 0))
        return false;
    const double coverage = scored / accounted * 100;
    // Exactly half is enough: 1200 scored out of 2400 accounted gives 50 and is not low, while 900
    // gives 37.5 and is.
    return !(coverage >= 50);
}

// Gives at most two notes. The first concerns the record itself and is one of two that exclude
// each other; the second concerns unclassified time and can stand alone or follow the first.
std::vector<PostSessionSummaryView::Note> PostSessionSummaryView::notes(
    const StudySession& session, const SessionAccounting& accounting)
{
    std::vector<Note> out;
    const auto& ignored = session.ignoredDurationStorage();
    // An incomplete record goes first, since the check for ignored time compares against the
    // recorded duration and means little when that does not match the timer. With a complete
    // record, 600 recorded and 600 ignored leave 0, and the note on own activity appears.
    if (accounting.uncoveredDuration > tolerance || accounting.overrunDuration > tolerance) {
        out.push_back(
            {incompleteRecordNote, QStringLiteral("exclamationmark.triangle.fill"), Note::Tone::gold});
    } else if (ignored && *ignored > 0 && accounting.recordedDuration - *ignored <= tolerance) {
        out.push_back({ownActivityNote, QStringLiteral("eye.slash"), Note::Tone::secondary});
    }
    if (hasNotableUnclassifiedTime(session)) {
        out.push_back({VTFormat::compactDuration(session.unclassifiedDurationStorage().value_or(0))
                + QStringLiteral(" is still unclassified. Classifying it in the session review sharpens this "
                                 "session\u2019s numbers."),
            QStringLiteral("tag"), Note::Tone::purple});
    }
    return out;
}

QString PostSessionSummaryView::recordedActivityText(const SessionAccounting& accounting)
{
    // Without a positive timer there is no share to compute, so a dash appears and the division by
    // zero is avoided.
    if (!(accounting.timerDuration > 0))
        return QStringLiteral("\u2014");
    // The clamp holds an overrun at the top: 3700 recorded on a timer of 3600 is about 102.8 and
    // shows as 100%. Rounding also lifts 3590 of 3600, about 99.7, to 100%, so that text does not
    // prove there was no gap.
    const double percent
        = std::clamp(accounting.recordedDuration / accounting.timerDuration * 100, 0.0, 100.0);
    return QString::number(static_cast<long long>(std::round(percent))) + QLatin1Char('%');
}

QString PostSessionSummaryView::calculationMethodText(std::optional<TrackingCalculationVersion> version)
{
    return ::calculationMethodText::label(version);
}

QString PostSessionSummaryView::methodExplanation(std::optional<TrackingCalculationVersion> version)
{
    return ::calculationMethodText::description(version);
}

std::vector<std::pair<QString, QString>> PostSessionSummaryView::detailRows(
    const StudySession& session, const SessionAccounting& accounting)
{
    std::vector<std::pair<QString, QString>> rows;
    // The receipt is built only to read its metrics and is then dropped. If the builder returns
    // none, the first two rows are left out and the list starts further down.
    const auto receipt
        = ReceiptBuilder::sessionReceipt(SessionReceiptInput::fromSession(session), ReceiptContentOptions {});
    if (receipt) {
        rows.emplace_back(QStringLiteral("Longest focus block"),
            VTFormat::compactDuration(receipt->metrics.longestFocusBlock));
        rows.emplace_back(QStringLiteral("Meaningful interruptions"),
            QString::number(static_cast<long long>(receipt->metrics.meaningfulInterruptions)));
    }
    if (const auto label = mostDistractingLabel(session))
        rows.emplace_back(QStringLiteral("Most distracting"), *label);
    // This row and the next show the same recorded duration, first as a share of the timer and
    // then as a length of time.
    rows.emplace_back(QStringLiteral("Recorded activity"), recordedActivityText(accounting));
    rows.emplace_back(
        QStringLiteral("Activity coverage"), VTFormat::compactDuration(accounting.recordedDuration));
    rows.emplace_back(
        QStringLiteral("Calculation method"), calculationMethodText(accounting.calculationVersion));
    return rows;
}

// Supplies the title, symbol and explanation for a kind of time. makeContent uses it for both the
// proportion bar and the rows beneath, so a wording changed here changes in both places.
PostSessionSummaryView::KindPresentation PostSessionSummaryView::kindPresentation(SessionBreakdown::Kind kind)
{
    using K = SessionBreakdown::Kind;
    switch (kind) {
    case K::focused:
        return {QStringLiteral("Focused"), QStringLiteral("target"),
            QStringLiteral("Computer activity you classified as focused.")};
    case K::distracted:
        return {QStringLiteral("Distracted"), QStringLiteral("exclamationmark.triangle.fill"),
            QStringLiteral("Computer activity you classified as distracting.")};
    case K::neutral:
        return {QStringLiteral("Neutral"), QStringLiteral("circle.dashed"),
            QStringLiteral("Computer activity that is neither focused nor distracting.")};
    case K::unclassified:
        return {QStringLiteral("Unclassified"), QStringLiteral("questionmark.circle.fill"),
            QStringLiteral("Computer activity you have not classified yet.")};
    case K::passiveStudy:
        return {QStringLiteral("Studying away from computer"), QStringLiteral("book.closed"),
            QStringLiteral("Studying away from your computer while the session continued.")};
    case K::confirmedBreak:
        return {QStringLiteral("Break"), QStringLiteral("cup.and.saucer"),
            QStringLiteral("Time you intentionally were not studying.")};
    case K::unconfirmedNoInput:
        return {QStringLiteral("Unconfirmed"), QStringLiteral("moon.zzz.fill"),
            QStringLiteral(
                "Vantorelle detected no computer activity but does not know what you were doing.")};
    case K::systemExcluded:
        return {QStringLiteral("Computer unavailable"), QStringLiteral("powersleep"),
            QStringLiteral(
                "Your computer was asleep, locked, or switched to another user, so nothing could be "
                "observed.")};
    case K::ignored:
        // Ignored leaves the switch for the final return, which also answers for a value outside
        // the enum.
        break;
    }
    return {QStringLiteral("Ignored"), QStringLiteral("eye.slash"),
        QStringLiteral("Activity you asked Vantorelle to leave out.")};
}

// ---- the sheet -------------------------------------------------------------------

PostSessionSummaryView::PostSessionSummaryView(SessionManager& manager, std::shared_ptr<StudySession> session,
    std::vector<VantorellePersonalBest> personalBests, bool allowsCelebration, std::function<void()> onReview,
    std::function<void()> onDone, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_session(std::move(session))
    , m_personalBests(std::move(personalBests))
    , m_allowsCelebration(allowsCelebration)
    , m_onReview(std::move(onReview))
    , m_onDone(std::move(onDone))
    , m_accounting(FocusCalculator::accounting(*m_session, tolerance))
    , m_breakdown(m_accounting)
{
    // By now the initialisers have dereferenced the session, so it must not be null. Members are
    // initialised in the order the class declares them, so the session must stay declared before
    // the accounting, and the accounting before the breakdown.
    setObjectName(QStringLiteral("postSessionSummary"));
    setMinimumSize(600, 520);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("summaryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. With no horizontal scroll bar, this is what
    // makes the badge row and the figures rearrange when the sheet gets narrow.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its controls take the keyboard, and Tab scrolls to them: the area
    // itself draws no focus and is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    // The card shows through the area. A clear palette rather than a style
    // sheet, which would leave the scroll bar in the light look when the app
    // turns dark.
    QPalette clear = scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll->setPalette(clear);
    scroll->viewport()->setPalette(clear);
    QWidget* content = makeContent();
    // setWidget switches on the content's automatic background, so turning it off has to come
    // afterwards.
    scroll->setWidget(content);
    // The scroll area paints its widget's background; the card shows through.
    content->setAutoFillBackground(false);
    vtKeepClearOfScrollBar(scroll);
    // The sheet opens as tall as all it holds where the screen has room.
    vtOpenWhole(scroll);

    // Calling makeFooter here creates the buttons and the action bar. The shortcuts and
    // updateShortcutStates below use them, so the modal has to be built first.
    auto* modal = new VTModal(headline(*m_session, m_manager.preferences().firstName()), subtitle(*m_session),
        scroll, makeFooter(), this);
    modal->setObjectName(QStringLiteral("summaryModal"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(modal);

    // Created after the modal, so it stacks above it. preparePresentation and resizeEvent use it
    // without a null check, so it must exist before the view is shown or resized.
    m_confetti = new VantorelleConfettiOverlay(this);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("summaryEscape"));
    // Escape clicks the button and does not call the callback itself, so key and mouse take the
    // same path.
    connect(escape, &QShortcut::activated, m_done, &QAbstractButton::click);
    // Qt reports the main Return key and the keypad's Enter as different keys, so each gets its
    // own shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setObjectName(QStringLiteral("summaryReturn"));
        connect(enter, &QShortcut::activated, this, [this] {
            // Tested at the moment of the key press, since the layout can change after the
            // connection is made. In the column arrangement the key does nothing.
            if (isWideLayout() && m_receipt->isEnabled())
                m_receipt->click();
        });
    }
    // Sets the first tool tip before any layout has run; from then on the action bar's callback
    // keeps it current.
    updateShortcutStates();
}

PostSessionSummaryView::~PostSessionSummaryView()
{
    // Stops a celebration timer that is still running, so its timeout cannot reach a view that is
    // being destroyed.
    endPresentation();
    if (m_receiptSheet)
        m_receiptSheet->close();
}

QWidget* PostSessionSummaryView::makeContent()
{
    QVBoxLayout* layout = nullptr;
    QWidget* content = column(24, &layout);
    content->setObjectName(QStringLiteral("summaryContent"));

    // With no personal bests the row is not created at all; an empty one would still cost a gap of
    // 24 above the figures.
    if (!m_personalBests.empty()) {
        auto* badges = new FitStack(6, 6, false);
        badges->setObjectName(QStringLiteral("personalBests"));
        for (const VantorellePersonalBest kind : m_personalBests) {
            auto* badge = new PersonalBestBadge(kind);
            badge->setObjectName(QString(toRawValue(kind)));
            badges->add(badge);
        }
        layout->addWidget(badges);
    }

    // Headline figures.
    const SessionBreakdown& b = m_breakdown;
    // Below 60 of scored time the metric receives no value, even if the breakdown could supply a
    // score. From 60 on the score appears, with less prominence when its coverage is low.
    const bool scoreShown = b.scoredDuration() >= 60;
    const bool low = isLowCoverage(b);
    auto* figures = new FitStack(24, 16, true);
    figures->setObjectName(QStringLiteral("headlineFigures"));
    auto* studyTime = new VTMetric(QStringLiteral("Study time"),
        VTFormat::minutesDuration(b.focusedStudyDuration()), VTMetricProminence::hero);
    studyTime->setObjectName(QStringLiteral("studyTimeMetric"));
    m_focusMetric = new VTMetric(QStringLiteral("Focus score"),
        VTFormat::percentText(scoreShown ? b.focusScore() : std::nullopt),
        low ? VTMetricProminence::secondary : VTMetricProminence::primary, std::nullopt, QString(),
        b.scoreCoverageExplanation() + QStringLiteral(" It is not a measure of concentration."),
        b.lowCoverageSummary());
    m_focusMetric->setObjectName(QStringLiteral("focusScoreMetric"));
    figures->add(studyTime);
    // Marked as row-only: a vertical line has nothing to separate once the figures stand one above
    // the other.
    figures->add(new Divider(Qt::Vertical), true);
    figures->add(m_focusMetric);
    layout->addWidget(figures);
    layout->addWidget(new Divider(Qt::Horizontal));

    // Breakdown block.
    QVBoxLayout* breakdownLayout = nullptr;
    QWidget* breakdown = column(10, &breakdownLayout);
    breakdown->setObjectName(QStringLiteral("breakdownBlock"));
    QList<VTProportion> parts;
    // Fetched once for both the bar and the value rows below, so the two show the same kinds in
    // the same order.
    const QList<SessionBreakdown::Row> rows = b.rowsWithTime();
    for (const auto& row : rows) {
        const KindPresentation kind = kindPresentation(row.kind);
        parts << VTProportion {
            QString(toRawValue(row.kind)), kind.title, row.duration, vtColor(row.kind), kind.systemImage};
    }
    auto* bar = new VTProportionBar(parts, 10);
    bar->setObjectName(QStringLiteral("breakdownBar"));
    breakdownLayout->addWidget(bar);
    auto* studyRow = new VTValueRow(QStringLiteral("Study time"),
        VTFormat::compactDuration(b.focusedStudyDuration()), QString(), std::nullopt, true,
        QStringLiteral("Focused activity plus time confirmed as Studying away from computer."));
    studyRow->setObjectName(QStringLiteral("row.studyTime"));
    breakdownLayout->addWidget(studyRow);
    auto* accountedRow = new VTValueRow(QStringLiteral("Accounted activity"),
        VTFormat::compactDuration(b.accountedDuration()), QString(), std::nullopt, false,
        QStringLiteral(
            "Focused, Distracted, Neutral, Unclassified, and confirmed study away from computer."));
    accountedRow->setObjectName(QStringLiteral("row.accounted"));
    breakdownLayout->addWidget(accountedRow);
    // As their help texts say, the two totals above already include some of these kinds, so adding
    // up the whole column would count time twice.
    for (const auto& row : rows) {
        const KindPresentation kind = kindPresentation(row.kind);
        auto* valueRow = new VTValueRow(kind.title, VTFormat::compactDuration(row.duration), kind.systemImage,
            vtColor(row.kind), false, kind.description);
        valueRow->setObjectName(QStringLiteral("row.") + QString(toRawValue(row.kind)));
        breakdownLayout->addWidget(valueRow);
    }
    layout->addWidget(breakdown);

    // Notes.
    int index = 0;
    for (const Note& note : notes(*m_session, m_accounting)) {
        VTTextLine line = VTTextLine::of(note.text, VTFont::caption(), noteColor(note.tone));
        line.systemImage = note.systemImage;
        auto* block = textBlock(line);
        // Numbered by position and not by meaning: note.0 is whichever note comes first, and can
        // be the one on unclassified time.
        block->setObjectName(QStringLiteral("note.%1").arg(index++));
        layout->addWidget(block);
    }

    // Session details.
    QVBoxLayout* detailsLayout = nullptr;
    QWidget* details = column(6, &detailsLayout);
    details->setObjectName(QStringLiteral("sessionDetails"));
    for (const auto& [label, value] : detailRows(*m_session, m_accounting))
        detailsLayout->addWidget(new VTValueRow(label, value));
    detailsLayout->addSpacing(2);
    auto* method = textBlock(VTTextLine::of(
        methodExplanation(m_accounting.calculationVersion), VTFont::caption(), VTPalette::secondaryText));
    method->setObjectName(QStringLiteral("methodExplanation"));
    detailsLayout->addWidget(method);
    m_details = new VTDisclosure(QStringLiteral("Session details"),
        QStringLiteral("Coverage, method, and the supporting activity behind these numbers."), false,
        details);
    m_details->setObjectName(QStringLiteral("sessionDetailsDisclosure"));
    // m_showsDetails and the disclosure both take the value the signal carries, so the view's
    // record matches what is open.
    connect(m_details, &VTDisclosure::expandedChanged, this, [this](bool expanded) {
        m_showsDetails = expanded;
        m_details->setExpanded(expanded);
    });
    layout->addWidget(m_details);
    // The stretch takes up spare height at the bottom; without it the layout would spread the
    // sections apart in a tall sheet.
    layout->addStretch(1);
    return content;
}

QWidget* PostSessionSummaryView::makeFooter()
{
    m_done = new VTButton(VTButton::Kind::link, QStringLiteral("Done"));
    m_done->setTint(VTPalette::amber);
    m_done->setObjectName(QStringLiteral("summary.done"));
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        // The callbacks may be empty, and calling an empty std::function throws; without one the
        // button does nothing.
        if (m_onDone)
            m_onDone();
    });
    m_review = new VTButton(VTButton::Kind::secondary, QStringLiteral("View Session Review"));
    m_review->setObjectName(QStringLiteral("summary.review"));
    connect(m_review, &QAbstractButton::clicked, this, [this] {
        if (m_onReview)
            m_onReview();
    });
    m_receipt = new VTButton(VTButton::Kind::primary, QStringLiteral("Create Receipt"));
    m_receipt->setObjectName(QStringLiteral("summary.receipt"));
    // Set only once, from the accounting computed at construction, which also decides which
    // unavailable or available help the button shows.
    m_receipt->setEnabled(canCreateReceipt(*m_session, m_accounting));
    connect(m_receipt, &QAbstractButton::clicked, this, &PostSessionSummaryView::createReceipt);
    auto* bar = new ActionBar(m_done, m_review, m_receipt);
    // The callback reads m_actionBar, assigned on the next line. It runs only from the bar's
    // resize event, so the pointer is set by then.
    bar->onArranged = [this] { updateShortcutStates(); };
    m_actionBar = bar;
    m_actionBar->setObjectName(QStringLiteral("summaryActions"));
    return m_actionBar;
}

bool PostSessionSummaryView::isWideLayout() const
{
    // The cast holds because makeFooter stores an ActionBar here and nothing else assigns the
    // member. Asking the bar itself keeps this answer equal to the arrangement it uses.
    return static_cast<const ActionBar*>(m_actionBar)->isWide(m_actionBar->width());
}

// Has three outcomes: no tool tip in the column, the normal help in the wide layout when a receipt
// can be made, and the reason it is unavailable when it cannot.
void PostSessionSummaryView::updateShortcutStates()
{
    // The receipt's help belongs to the wide layout only.
    if (!isWideLayout())
        m_receipt->setToolTip(QString());
    else
        m_receipt->setToolTip(m_receipt->isEnabled() ? receiptHelp : receiptUnavailableHelp);
}

QDialog* PostSessionSummaryView::receiptSheet() const
{
    return m_receiptSheet;
}

void PostSessionSummaryView::createReceipt()
{
    // The condition is tested again so that the method does not depend on the button's state. A
    // receipt sheet that is already there also stops the call, so a second click does not open
    // another.
    if (!canCreateReceipt(*m_session, m_accounting) || m_receiptSheet)
        return;
    const ReceiptPreviewServices services {.defaults = m_manager.preferences().defaults(),
        .wallClock = m_manager.wallClock(),
        .monotonicClock = m_manager.monotonicClock()};
    m_receiptSheet = ReceiptPreviewPresenter::present(
        this, SessionReceiptSource {SessionReceiptInput::fromSession(*m_session)}, services, [] {});
}

// ---- celebration ---------------------------------------------------------------

bool PostSessionSummaryView::isCelebrationRunning() const
{
    // False both before a timer exists and after one has run out or been stopped.
    return m_celebrationTask && m_celebrationTask->isActive();
}

void PostSessionSummaryView::preparePresentation()
{
    if (m_hasPreparedPresentation)
        return;
    // Set before the other tests, so the decision falls once, at the first showing. If reduced
    // motion prevents confetti then, switching it off and showing the sheet again will not bring
    // it.
    m_hasPreparedPresentation = true;
    if (!m_allowsCelebration)
        return;
    if (VTAppearance::instance().reduceMotion())
        return;
    // The preferences are asked last, only when the caller allows a celebration and motion is not
    // reduced.
    if (!m_manager.preferences().shouldCelebrate(*m_session, m_manager.wallClock().now()))
        return;
    m_showsConfetti = true;
    // Sized before it starts, so that the confetti covers the whole view from the beginning.
    m_confetti->setGeometry(rect());
    m_confetti->present();
    // The end is read on the clock that keeps counting during suspend.
    m_celebrationTask = new platform::DeadlineTimer(m_manager.monotonicClock(), this);
    // Connected before the timer starts, so the end cannot be missed.
    connect(
        m_celebrationTask, &platform::DeadlineTimer::timeout, this, &PostSessionSummaryView::endCelebration);
    m_celebrationTask->startAfter(celebrationSeconds);
}

void PostSessionSummaryView::endCelebration()
{
    m_showsConfetti = false;
    m_confetti->dismiss();
    if (m_celebrationTask) {
        // This method runs from the timer's own timeout signal. Deleting the sender at once would
        // destroy it while it is still emitting, so deletion waits for the event loop, and the
        // cleared pointer marks the timer as gone.
        m_celebrationTask->deleteLater();
        m_celebrationTask = nullptr;
    }
}

void PostSessionSummaryView::endPresentation()
{
    // Both hideEvent and the destructor call this, so a second call finds no timer and returns.
    if (!m_celebrationTask)
        return;
    // Deletion is deferred, so the timer must be stopped first; otherwise it could still fire
    // before it is removed.
    m_celebrationTask->stop();
    m_celebrationTask->deleteLater();
    m_celebrationTask = nullptr;
}

void PostSessionSummaryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events recur, for example when a minimised window is restored; the flag in
    // preparePresentation makes the later ones do nothing.
    preparePresentation();
}

void PostSessionSummaryView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising, and leaves the timer
    // running. Only a hide made by the program ends the presentation.
    if (!event->spontaneous())
        endPresentation();
}

void PostSessionSummaryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay is in no layout, so its size has to follow the view by hand. Raising it keeps it
    // above the modal.
    m_confetti->setGeometry(rect());
    m_confetti->raise();
}
