#include "app/templates/view/SessionTemplateEditorView.h"

#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/VTSection.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/containers/WindowPlacement.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTSegmentedControl.h"
#include "app/design/controls/VTSwitchStyle.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SheetParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The column's items and the sections' groups are this far apart, within the
// card's usual padding and spacing, or, on a screen too short for the sheet
// to show all at these, at the first of the closer steps at which it does
// (as usual where none does: it scrolls then anyway). The card's own room
// above, between and below its parts goes last: on a laptop's screen less a
// panel's strip, the sheet holding a message of two lines is still a little
// too tall at the closest column.
struct Spacings
{
    int column;
    int groups;
    int cardPadding = VTModal::cardPadding;
    int cardSpacing = VTModal::spacing;
};
constexpr Spacings spacingSteps[] = {{24, 16}, {18, 12}, {14, 10}, {10, 7}, {10, 7, 24, 16}, {10, 7, 20, 12}};

QCheckBox* toggle(const QString& objectName, const QString& title, bool on)
{
    auto* box = new QCheckBox(title);
    box->setObjectName(objectName);
    box->setStyle(VTSwitchStyle::shared());
    box->setChecked(on);
    box->setFont(VTFont::body());
    // The title follows the app's appearance, not the platform palette.
    const auto colour = [box] {
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, VTPalette::primaryText.resolved());
        palette.setColor(QPalette::ButtonText, VTPalette::primaryText.resolved());
        box->setPalette(palette);
    };
    QObject::connect(&VTAppearance::instance(), &VTAppearance::changed, box, colour);
    colour();
    return box;
}

} // namespace

// The scrolling column of the sheet. As the sheet opens it asks for the whole
// height of what it holds (a plain scroll area asks for a few hundred pixels
// at most), so that the sheet opens showing all of it where the screen has
// room; after that it scrolls within the height the sheet has, between the
// fixed heading and footer, as a short screen needs.
class SessionTemplateEditorView::ColumnScrollArea final : public QScrollArea
{
public:
    bool asksWhole() const { return m_whole; }
    void setAsksWhole(bool whole)
    {
        m_whole = whole;
        // Every layout up to the sheet measures it again.
        for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget())
            w->updateGeometry();
    }

    bool hasHeightForWidth() const override { return m_whole && widget(); }

    int heightForWidth(int width) const override
    {
        const QWidget* content = widget();
        if (!m_whole || !content)
            return QScrollArea::heightForWidth(width);
        const int frame = 2 * frameWidth();
        const int inside = std::max(0, width - frame);
        const int whole
            = content->hasHeightForWidth() ? content->heightForWidth(inside) : content->sizeHint().height();
        return std::max(whole, content->minimumSizeHint().height()) + frame;
    }

    QSize sizeHint() const override
    {
        QSize hint = QScrollArea::sizeHint();
        if (m_whole)
            hint.setHeight(heightForWidth(hint.width()));
        return hint;
    }

private:
    bool m_whole = false;
};

namespace {

QWidget* column(const QList<QWidget*>& items, int spacing)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items)
        layout->addWidget(item);
    return holder;
}

QString timingHint(SessionTimingMode mode)
{
    return mode == SessionTimingMode::timer
        ? QStringLiteral("Study for a planned amount of time.")
        : QStringLiteral("Start now and finish whenever you\u2019re done.");
}

} // namespace

SessionTemplateEditorView::SessionTemplateEditorView(
    SessionTemplateStore& store, const std::optional<SessionTemplate>& editing, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_state(editing)
{
    setObjectName(QStringLiteral("templateEditor"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_state.isCreating() ? QStringLiteral("New Session Template")
                                        : QStringLiteral("Edit Session Template"));
    setMinimumSize(520, 560);
    resize(580, 650);

    m_modal = new VTModal(windowTitle(), std::nullopt, buildContent(), buildFooter(), this);
    vtSetSheetContent(this, m_modal);

    const auto readOnlyChanged = [this] { m_primary->setEnabled(!m_store.isReadOnly()); };
    connect(&m_store, &SessionTemplateStore::isReadOnlyChanged, this, readOnlyChanged);
    readOnlyChanged();
    showTiming();
}

QWidget* SessionTemplateEditorView::buildContent()
{
    m_name = sheetparts::field(
        QStringLiteral("nameField"), QStringLiteral("e.g. Exam revision"), QStringLiteral("Name"));
    m_subject = sheetparts::field(
        QStringLiteral("subjectField"), QStringLiteral("e.g. Mathematics"), QStringLiteral("Subject"));
    m_goal = sheetparts::field(QStringLiteral("goalField"),
        QStringLiteral("Optional \u2014 add or refine it before starting"), QStringLiteral("Default goal"));
    m_name->setText(m_state.name);
    m_subject->setText(m_state.subject);
    m_goal->setText(m_state.goal);

    QWidget* detailGroups = column({sheetparts::group(QStringLiteral("Name"), m_name),
                                       sheetparts::group(QStringLiteral("Subject"), m_subject),
                                       sheetparts::group(QStringLiteral("Default goal"), m_goal)},
        spacingSteps[0].groups);
    m_groupColumns << static_cast<QBoxLayout*>(detailGroups->layout());
    auto* details = new VTSection(
        QStringLiteral("Template details"), std::nullopt, VTElevation::flat, nullptr, detailGroups);

    m_timing = new VTSegmentedControl({QStringLiteral("Timer"), QStringLiteral("Open-ended")});
    m_timing->setObjectName(QStringLiteral("timingModePicker"));
    m_timing->setAccessibleName(QStringLiteral("Session length"));
    m_timing->setMaximumWidth(220);
    m_timing->setCurrentIndex(m_state.timingMode == SessionTimingMode::timer ? 0 : 1);
    connect(m_timing, &VTSegmentedControl::activated, this, [this](int index) {
        m_state.timingMode = index == 0 ? SessionTimingMode::timer : SessionTimingMode::openEnded;
        showTiming();
    });

    m_duration = sheetparts::field(
        QStringLiteral("durationField"), QString(), QStringLiteral("Session duration in minutes"));
    m_duration->setText(m_state.durationMinutes);
    m_durationGroup
        = sheetparts::group(QStringLiteral("Session duration"), sheetparts::minutesRow(m_duration, 6));
    m_openEndedNote = sheetparts::text(QStringLiteral("Sessions from this template run until you end them."),
        VTFont::caption(), VTPalette::secondaryText);
    m_openEndedNote->setObjectName(QStringLiteral("openEndedNote"));

    m_includesBreak = toggle(QStringLiteral("includesBreakSwitch"),
        QStringLiteral("Include a suggested break"), m_state.includesBreak);
    m_includesBreak->setAccessibleDescription(QStringLiteral("Stores a break duration with this template"));
    m_break = sheetparts::field(
        QStringLiteral("breakField"), QString(), QStringLiteral("Break duration in minutes"));
    m_break->setText(m_state.breakMinutes);
    m_breakGroup = sheetparts::group(QStringLiteral("Break duration"), sheetparts::minutesRow(m_break, 6));
    connect(m_includesBreak, &QCheckBox::toggled, this, [this](bool on) {
        m_state.includesBreak = on;
        showTiming();
    });

    QWidget* timingGroups = column({sheetparts::group(QStringLiteral("Session length"), m_timing),
                                       m_durationGroup, m_openEndedNote, m_includesBreak, m_breakGroup},
        spacingSteps[0].groups);
    m_groupColumns << static_cast<QBoxLayout*>(timingGroups->layout());
    auto* timing
        = new VTSection(QStringLiteral("Timing"), std::nullopt, VTElevation::flat, nullptr, timingGroups);

    m_favorite = toggle(QStringLiteral("favoriteSwitch"), QStringLiteral("Favourite"), m_state.isFavorite);
    m_enabled = toggle(
        QStringLiteral("enabledSwitch"), QStringLiteral("Available for new sessions"), m_state.isEnabled);
    auto* availability = new VTSection(QStringLiteral("Availability"),
        QStringLiteral("Favourites appear first in the Today shortcuts."), VTElevation::flat, nullptr,
        column({m_favorite, m_enabled}, 10));

    m_message = sheetparts::messageLine(QStringLiteral("validationMessage"));

    auto* inner = column(
        {sheetparts::text(QStringLiteral("A template fills in a new session. Every field stays editable "
                                         "before you start."),
             VTFont::body(), VTPalette::secondaryText),
            details, timing, availability, m_message},
        spacingSteps[0].column);
    m_column = static_cast<QBoxLayout*>(inner->layout());
    m_column->addStretch(1);
    auto* scroll = new ColumnScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("editorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    vtKeepClearOfScrollBar(scroll);
    // A frame, not a control: no Tab stop of its own, and the field the
    // keyboard reaches is scrolled into view.
    vtRevealKeyboardFocus(scroll);
    return scroll;
}

QWidget* SessionTemplateEditorView::buildFooter()
{
    auto* footer = new QWidget;
    // Across the card: Cancel at the leading edge, the primary button at the
    // trailing one.
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* cancel = new VTButton(VTButton::Kind::secondary, QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_primary = new VTButton(VTButton::Kind::primary,
        m_state.isCreating() ? QStringLiteral("Create Template") : QStringLiteral("Save Changes"));
    m_primary->setObjectName(QStringLiteral("saveButton"));
    connect(m_primary, &QAbstractButton::clicked, this, &SessionTemplateEditorView::save);
    layout->addWidget(cancel);
    layout->addStretch(1);
    layout->addWidget(m_primary);
    return footer;
}

void SessionTemplateEditorView::setSpacings(int column, int groups, int cardPadding, int cardSpacing)
{
    m_column->setSpacing(column);
    // Every layout from there up to the sheet measures it again.
    const auto remeasure = [](QWidget* from) {
        for (QWidget* w = from; w && !w->isWindow(); w = w->parentWidget())
            w->updateGeometry();
    };
    for (QBoxLayout* box : m_groupColumns) {
        box->setSpacing(groups);
        remeasure(box->parentWidget());
    }
    remeasure(m_column->parentWidget());
    m_modal->setVerticalInsets(cardPadding, cardSpacing);
    remeasure(m_modal->card());
}

void SessionTemplateEditorView::fitSpacings()
{
    if (!m_column || !m_modal)
        return;
    // Measured as the sheet would be shown whole: where the screen cannot
    // hold that, closer, rather than the column scrolling a little.
    const bool asked = m_scroll->asksWhole();
    m_scroll->setAsksWhole(true);
    const int width = isVisible() ? m_modal->width() : std::max(this->width(), minimumWidth());
    const int room = vtLargestOnScreen(this).height();
    bool fits = false;
    for (const Spacings& step : spacingSteps) {
        setSpacings(step.column, step.groups, step.cardPadding, step.cardSpacing);
        const int whole
            = m_modal->hasHeightForWidth() ? m_modal->heightForWidth(width) : m_modal->sizeHint().height();
        fits = whole <= room;
        if (fits)
            break;
    }
    // It scrolls anyway: at the usual spacing.
    if (!fits) {
        const Spacings& usual = spacingSteps[0];
        setSpacings(usual.column, usual.groups, usual.cardPadding, usual.cardSpacing);
    }
    m_scroll->setAsksWhole(asked);
}

void SessionTemplateEditorView::showTiming()
{
    const bool timer = m_state.timingMode == SessionTimingMode::timer;
    // Hidden groups keep their texts.
    m_durationGroup->setVisible(timer);
    m_openEndedNote->setVisible(!timer);
    m_breakGroup->setVisible(m_state.includesBreak);
    m_timing->setAccessibleDescription(timingHint(m_state.timingMode));
    fitSpacings();
}

void SessionTemplateEditorView::readFields()
{
    m_state.name = m_name->text();
    m_state.subject = m_subject->text();
    m_state.goal = m_goal->text();
    m_state.durationMinutes = m_duration->text();
    m_state.breakMinutes = m_break->text();
    m_state.includesBreak = m_includesBreak->isChecked();
    m_state.isFavorite = m_favorite->isChecked();
    m_state.isEnabled = m_enabled->isChecked();
}

bool SessionTemplateEditorView::holdsEdits() const
{
    const SessionTemplateEditorState opened(m_state.editing);
    return m_name->text() != opened.name || m_subject->text() != opened.subject
        || m_goal->text() != opened.goal || m_duration->text() != opened.durationMinutes
        || m_break->text() != opened.breakMinutes || m_includesBreak->isChecked() != opened.includesBreak
        || m_favorite->isChecked() != opened.isFavorite || m_enabled->isChecked() != opened.isEnabled
        || m_state.timingMode != opened.timingMode;
}

void SessionTemplateEditorView::setValidationMessage(const std::optional<QString>& message)
{
    m_validationMessage = message;
    sheetparts::setMessage(
        m_message, message, QStringLiteral("exclamationmark.triangle.fill"), VTPalette::red);
    m_message->setAccessibleName(message ? QStringLiteral("Template error: ") + *message : QString());
    fitSpacings();
}

void SessionTemplateEditorView::save()
{
    if (!m_primary->isEnabled())
        return;
    setValidationMessage(std::nullopt);
    readFields();
    if (const auto failure = m_state.save(m_store)) {
        setValidationMessage(failure);
        return;
    }
    accept();
}

void SessionTemplateEditorView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SessionTemplateEditorView::setVisible(bool visible)
{
    // Sized and placed as it opens, while the column asks for all of its
    // height.
    const bool opening = visible && !isVisible();
    if (opening) {
        fitSpacings();
        m_scroll->setAsksWhole(true);
    }
    QDialog::setVisible(visible);
    if (opening)
        m_scroll->setAsksWhole(false);
}

void SessionTemplateEditorView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once opened (at the height its whole column asked for), the sheet
    // still grows to show the column whole when it learns it may: its frame
    // told late on a busy desktop, or its content grown.
    vtOpenWhole(m_scroll);
    if (!event->spontaneous())
        m_name->setFocus(Qt::OtherFocusReason);
}
