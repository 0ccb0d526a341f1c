/*
 * Turns one recorded segment and its resolved state into the texts, tones and colours of a log
 * row, and builds the menu that reclassifies the segment. The wording comes from the replay
 * functions; the choices of badge, dot colour and menu kind are made here. fillMenu offers scopes
 * that depend on the menu kind and gives its items copies of what they need, so that an item
 * chosen later reaches the session manager without going through the row.
 */
#include "app/review/view/ActivitySegmentRow.h"

#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"
#include "app/records/LocalPDFClassificationScope.h"
#include "app/review/ReplayTexts.h"
#include "app/review/view/ReviewSheet.h"
#include "app/templates/view/SheetParts.h"

#include <QMenu>

namespace {

// Supplies the fixed part of the menu's object names, kept apart from the labels so that a change
// of wording does not rename the items.
QString classIdentifier(ActivityClassification classification)
{
    switch (classification) {
    case ActivityClassification::focused:
        return QStringLiteral("focused");
    case ActivityClassification::distracting:
        return QStringLiteral("distracting");
    case ActivityClassification::neutral:
        return QStringLiteral("neutral");
    case ActivityClassification::unclassified:
        return QStringLiteral("unclassified");
    case ActivityClassification::ignored:
        return QStringLiteral("ignored");
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new class is not handled.
    return QString();
}

// The stored segment with this id in the session, found again when an item
// is chosen: the row may have been built before the records changed.
std::shared_ptr<ActivitySegment> storedSegment(const StudySession& session, const QUuid& id)
{
    // A deleted session counts as having no segments, so its list is not read and the caller gets
    // null.
    if (session.isDeleted())
        return nullptr;
    for (const auto& segment : session.segments()) {
        if (segment->id() == id)
            return segment;
    }
    return nullptr;
}

// The menu is the connection's context object, so the connection ends with the menu. The lambda
// takes no argument and so drops the checked flag that triggered carries.
QAction* addItem(QMenu* menu, const QString& text, const QString& objectName, std::function<void()> action)
{
    QAction* item = menu->addAction(sheetparts::literalMenuText(text));
    item->setObjectName(objectName);
    QObject::connect(item, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return item;
}

} // namespace

// The lock is worked out once here, because the own bundle identifier it depends on is not kept.
ActivitySegmentRow::ActivitySegmentRow(const ActivitySegmentSnapshot& segment, QString resolvedState,
    bool isSelected, const QString& ownBundleIdentifier)
    : m_segment(segment)
    , m_state(std::move(resolvedState))
    , m_selected(isSelected)
    , m_locked(replay::isClassificationLocked(segment, ownBundleIdentifier))
{ }

QString ActivitySegmentRow::title() const
{
    return replay::rawRowTitle(m_segment, m_state);
}

QString ActivitySegmentRow::subtitle() const
{
    return replay::rawRowSubtitle(m_segment);
}

QString ActivitySegmentRow::badgeTitle() const
{
    return m_segment.fields.isInactive ? m_state : QStringLiteral("Active");
}

// Passive study is tested first because such a segment may also be inactive, and the test below
// would then give it the warning tone.
QuellmarchStatusTone ActivitySegmentRow::badgeTone() const
{
    if (m_state == replay::passiveStudyStateText)
        return QuellmarchStatusTone::success;
    return m_segment.fields.isInactive ? QuellmarchStatusTone::warning : QuellmarchStatusTone::neutral;
}

bool ActivitySegmentRow::showsResolvedStateText() const
{
    return replay::showsResolvedStateText(m_segment, m_state);
}

// The website test comes first and wins if both tests hold; what is neither website nor PDF falls
// back to the application menu.
ActivitySegmentRow::MenuKind ActivitySegmentRow::menuKind() const
{
    if (replay::isWebsiteRow(m_segment))
        return MenuKind::website;
    if (replay::isLocalPDFRow(m_segment))
        return MenuKind::pdf;
    return MenuKind::application;
}

QString ActivitySegmentRow::classificationLabel() const
{
    return replay::classificationLabel(m_segment.classification());
}

// Inactivity outranks the class: an inactive segment classified as focused gets gold, not green.
VTColor ActivitySegmentRow::dotColor() const
{
    if (m_segment.fields.isInactive)
        return VTPalette::gold;
    switch (m_segment.classification()) {
    case ActivityClassification::focused:
        return VTPalette::green;
    case ActivityClassification::distracting:
        return VTPalette::red;
    case ActivityClassification::neutral:
        return VTPalette::blue;
    case ActivityClassification::unclassified:
        return VTPalette::purple;
    case ActivityClassification::ignored:
        return VTPalette::grey;
    }
    return VTPalette::purple;
}

QString ActivitySegmentRow::menuAccessibilityLabel() const
{
    return QStringLiteral("Classification, ") + classificationLabel();
}

// Needs the session to be the active one and both identifiers to be present. fillMenu relies on
// this when it reads the two optionals without a further check.
bool ActivitySegmentRow::offersShowInBrowser(
    const ActivitySegmentSnapshot& segment, const SessionManager& manager, const StudySession& session)
{
    const auto& active = manager.activeSession();
    return active && active->id() == session.id() && segment.fields.pdfIdentifier.has_value()
        && segment.fields.browserBundleIdentifier.has_value();
}

// Items capture values and never the row, which may be gone when one is chosen. The session
// manager is captured as a plain pointer, so it must outlive the menu; the actions struct itself
// is needed only during this call.
void ActivitySegmentRow::fillMenu(QMenu& menu, const ActivitySegmentRowActions& actions) const
{
    // Emptying first lets the same menu be filled again without doubling its items.
    menu.clear();
    SessionManager* manager = &actions.sessionManager;
    // The shared pointer captured by the items keeps the session object alive while the menu
    // exists. Its records may still be deleted meanwhile, which is why the items check for that
    // when chosen.
    const std::shared_ptr<StudySession> session = actions.session;
    const QUuid id = m_segment.fields.id;
    const MenuKind kind = menuKind();

    if (kind == MenuKind::pdf && actions.manualPDFLabelsEnabled) {
        QAction* edit = addItem(&menu, QStringLiteral("Edit PDF Label"), QStringLiteral("menu.editPDFLabel"),
            [edit = actions.editPDFLabel, id] {
                // The callback is optional, and calling an empty std::function would throw.
                if (edit)
                    edit(id);
            });
        edit->setIcon(VTSymbol::icon(QStringLiteral("pencil"), VTPalette::primaryText.resolved()));
        menu.addSeparator();
    }

    for (const auto classification : replay::classificationOrder) {
        const QString classID = classIdentifier(classification);
        QMenu* sub = menu.addMenu(sheetparts::literalMenuText(replay::classificationLabel(classification)));
        sub->setObjectName(QStringLiteral("menu.") + classID);
        // Scope names are appended to this prefix: for the focused class and the lasting scope the
        // item is named "menu.focused.always".
        const QString prefix = QStringLiteral("menu.") + classID + QLatin1Char('.');
        switch (kind) {
        case MenuKind::application: {
            const QString bundle = m_segment.fields.bundleIdentifier;
            const QString name = m_segment.fields.applicationName;
            // The session scope is added first, then the lasting one; the flag picks the text and
            // the object name and is passed on to the manager.
            for (const bool always : {false, true}) {
                addItem(sub,
                    always ? QStringLiteral("Always classify this application")
                           : QStringLiteral("This application in this session"),
                    prefix + (always ? QStringLiteral("always") : QStringLiteral("session")),
                    [manager, session, bundle, name, classification, always] {
                        // An application is classified by bundle identifier and name, so the
                        // stored segment is not looked up and only the session needs checking.
                        if (!session->isDeleted())
                            manager->applyApplicationClassification(
                                bundle, name, *session, classification, always);
                    });
            }
            break;
        }
        case MenuKind::website:
            for (const bool always : {false, true}) {
                // Without a tab identifier there is no tab to limit the choice to, so the submenu
                // holds only the lasting scope.
                if (!always && !m_segment.fields.tabSessionIdentifier)
                    continue;
                addItem(sub,
                    always ? QStringLiteral("Always classify this website")
                           : QStringLiteral("This tab in this session"),
                    prefix + (always ? QStringLiteral("always") : QStringLiteral("session")),
                    [manager, session, id, classification, always] {
                        // A null result means the session was deleted or the segment is no longer
                        // in it; the choice then does nothing.
                        if (auto stored = storedSegment(*session, id))
                            manager->applyWebsiteClassification(*stored, *session, classification, always);
                    });
            }
            break;
        case MenuKind::pdf: {
            const std::pair<LocalPDFClassificationScope, QString> scopes[] = {
                {LocalPDFClassificationScope::thisPDFInSession, QStringLiteral("This PDF in this session")},
                {LocalPDFClassificationScope::allPDFsInSession, QStringLiteral("All PDFs in this session")},
                {LocalPDFClassificationScope::futureDefault, QStringLiteral("Future default")},
            };
            for (const auto& entry : scopes) {
                const LocalPDFClassificationScope scope = entry.first;
                // The object name ends in the scope's raw value, so changing that value also
                // renames the item.
                addItem(sub, entry.second, prefix + toRawValue(scope),
                    [manager, session, id, classification, scope] {
                        if (auto stored = storedSegment(*session, id))
                            manager->classifyLocalPDF(*stored, *session, classification, scope);
                    });
            }
            break;
        }
        }
    }

    // Tested when the menu is filled, so the item reflects which session is active at that moment.
    if (kind == MenuKind::pdf && offersShowInBrowser(m_segment, actions.sessionManager, *session)) {
        menu.addSeparator();
        const QUuid pdf = *m_segment.fields.pdfIdentifier;
        const QString browser = *m_segment.fields.browserBundleIdentifier;
        addItem(&menu, QStringLiteral("Show in Browser"), QStringLiteral("menu.showInBrowser"),
            [show = actions.showInBrowser, pdf, browser, sessionID = session->id()] {
                if (show)
                    show(pdf, browser, sessionID);
            });
    }
    // Set on every fill, so a menu reused for an unlocked row is enabled again. A locked row still
    // gets its items, but the menu as a whole is disabled, label editing included.
    menu.setEnabled(!m_locked);
}
