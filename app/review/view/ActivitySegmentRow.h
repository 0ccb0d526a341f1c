#pragma once

#include "app/accounting/SessionSnapshot.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/tokens/VTPalette.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class QMenu;
class SessionManager;
class StudySession;

// What a raw-log row's menu acts through.
struct ActivitySegmentRowActions
{
    SessionManager& sessionManager;
    std::shared_ptr<StudySession> session;
    bool manualPDFLabelsEnabled = false;
    // Asks the browser to show a local PDF: pdf, browser bundle, session.
    std::function<void(const QUuid&, const QString&, const QUuid&)> showInBrowser;
    // Opens the label editor for the segment with this id.
    std::function<void(const QUuid&)> editPDFLabel;
};

// One line of the raw log: one stored segment with its start, icon, title
// and subtitle, state badge, classification control and duration. A value
// made afresh from the segment's current fields; the table paints it and
// builds its menu only when the menu opens.
class ActivitySegmentRow
{
public:
    enum class MenuKind { application, website, pdf };

    ActivitySegmentRow(const ActivitySegmentSnapshot& segment, QString resolvedState, bool isSelected,
        const QString& ownBundleIdentifier);

    const ActivitySegmentSnapshot& segment() const { return m_segment; }
    const QString& resolvedState() const { return m_state; }
    bool isSelected() const { return m_selected; }

    QString title() const;
    QString subtitle() const;
    QString badgeTitle() const;
    QuellmarchStatusTone badgeTone() const;
    // Inactive time with a confirmed state: the state as text, no menu.
    bool showsResolvedStateText() const;
    bool isClassificationLocked() const { return m_locked; }
    MenuKind menuKind() const;
    QString classificationLabel() const;
    VTColor dotColor() const;
    // "Classification, Focused".
    QString menuAccessibilityLabel() const;

    // The classification menu: five submenus in class order, and for PDFs
    // "Edit PDF Label" and "Show in Browser" when they apply. The actions
    // look the segment up again by id when chosen.
    void fillMenu(QMenu& menu, const ActivitySegmentRowActions& actions) const;

    // Whether "Show in Browser" is offered for this row of `session`.
    static bool offersShowInBrowser(
        const ActivitySegmentSnapshot& segment, const SessionManager& manager, const StudySession& session);

private:
    ActivitySegmentSnapshot m_segment;
    QString m_state;
    bool m_selected;
    bool m_locked;
};
