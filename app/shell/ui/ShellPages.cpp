/*
 * Fills a ShellPageFactories with one lambda for each screen. Replay, session setup and the
 * passive study bar are built from the services in the context, while other screens show a few
 * lines of text, with page() adding header and card. Lambdas that need services hold a copy of the
 * context, but its members still refer to the caller's objects, which must outlive the factories
 * and the screens made with them. Buttons report through callbacks, change the session manager's
 * state or close the window they sit in.
 */
#include "app/shell/ui/ShellPages.h"

#include "app/design/containers/PageHeader.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/SectionCard.h"
#include "app/design/controls/VTButton.h"
#include "app/design/tokens/VTFont.h"
#include "app/engine/SessionManager.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"
#include "app/review/view/ReplayView.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "app/session/view/SessionSetupView.h"
#include "app/shell/ui/ShellText.h"

#include <QVBoxLayout>

namespace {

// A page with a header and the given lines in one card.
QWidget* page(
    const QString& objectName, const QString& title, const QStringList& lines, QWidget* action = nullptr)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(new PageHeader(title, std::nullopt, nullptr));
    // The card appears only if there is something to put in it. Settings passes neither lines nor
    // an action and shows just its header; onboarding passes no lines but still gets a card for
    // its button.
    if (!lines.isEmpty() || action) {
        auto* body = new QWidget;
        auto* bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        bodyLayout->setSpacing(8);
        for (const QString& line : lines)
            bodyLayout->addWidget(shellText(line, VTFont::body(), VTPalette::secondaryText));
        // Left alignment keeps the action at its own width instead of stretching it across the
        // card.
        if (action)
            bodyLayout->addWidget(action, 0, Qt::AlignLeft);
        layout->addWidget(new SectionCard(
            std::nullopt, std::nullopt, QString(), SectionCard::Style::primary, nullptr, body));
    }
    // Takes up the spare height, so header and card stay at the top of a tall window.
    layout->addStretch(1);
    auto* result = new QuellmarchPage(column);
    result->setObjectName(objectName);
    return result;
}

QStringList recentSessions(const SessionList& sessions, int count)
{
    QStringList lines;
    for (const auto& session : sessions) {
        // Takes entries from the front, so the caller's order decides which count as recent.
        // Testing before the append means that a count of 3 stops at the fourth session with three
        // lines; a shorter list gives fewer. The pointers in the list must not be null.
        if (lines.size() == count)
            break;
        lines << session->subject() + QStringLiteral(" · ")
                + VTFormat::compactDuration(session->timerDuration());
    }
    return lines;
}

VTButton* button(const QString& objectName, const QString& title, std::function<void()> action)
{
    auto* b = new VTButton(VTButton::Kind::primary, title);
    b->setObjectName(objectName);
    // The action lives in the connection for as long as the button does, as the button is both
    // sender and context. An empty action makes the click do nothing.
    QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
        if (action)
            action();
    });
    return b;
}

} // namespace

ShellPageFactories placeholderPages(ShellPageContext context)
{
    ShellPageFactories f;
    f.today = [](const SessionList& sessions, SessionAction onOpenReplay, std::function<void()>) {
        QWidget* action = nullptr;
        // The front entry is taken as the newest, so the list must come newest first. An empty
        // list gives a page without a card.
        if (!sessions.empty()) {
            const auto newest = sessions.front();
            action = button(QStringLiteral("today.openNewest"), QStringLiteral("Review"),
                [onOpenReplay, newest] { onOpenReplay(newest); });
        }
        return page(
            QStringLiteral("page.today"), QStringLiteral("Today"), recentSessions(sessions, 3), action);
    };
    f.replay = [context](const std::shared_ptr<StudySession>& session, const SessionList& sessions,
                   SessionAction onSelect, std::function<void()> onBack) -> QWidget* {
        return new ReplayView(
            ReplayViewServices {
                .sessionManager = context.sessionManager,
                .preferences = context.preferences,
                .modelContext = context.modelContext,
                .showLocalPDFInBrowser = context.showLocalPDFInBrowser,
            },
            session, sessions, std::move(onSelect), std::move(onBack));
    };
    f.history = [](const SessionList& sessions, SessionAction) {
        return page(QStringLiteral("page.history"), QStringLiteral("History"), recentSessions(sessions, 8));
    };
    f.settings = [](VantorelleUpdateController&, bool embedded) {
        // The two object names let a lookup tell the embedded page from the one in its own window.
        return page(embedded ? QStringLiteral("page.settings") : QStringLiteral("page.settingsWindow"),
            QStringLiteral("Settings"), {});
    };
    f.onboarding = [context](qint64) {
        // The click handler keeps the address of the manager itself, not of the captured context,
        // so it does not depend on this lambda still existing when the button is pressed.
        SessionManager* manager = &context.sessionManager;
        return page(QStringLiteral("sheet.onboarding"), QStringLiteral("Welcome to Vantorelle"), {},
            button(QStringLiteral("onboarding.done"), QStringLiteral("Done"),
                [manager] { manager->setOnboardingPresented(false); }));
    };
    f.postSessionSummary
        = [](const std::shared_ptr<StudySession>& session, const std::vector<VantorellePersonalBest>&, bool,
              std::function<void()> onReview, std::function<void()> onDone) {
              // page() takes a single action widget, so the two buttons share a row inside one.
              auto* actions = new QWidget;
              auto* row = new QHBoxLayout(actions);
              row->setContentsMargins(0, 0, 0, 0);
              row->addWidget(button(QStringLiteral("summary.review"), QStringLiteral("Review"), onReview));
              row->addWidget(button(QStringLiteral("summary.done"), QStringLiteral("Done"), onDone));
              // A null session gives an empty string, which still counts as a line.
              return page(QStringLiteral("sheet.postSessionSummary"), QStringLiteral("Session complete"),
                  {session ? session->subject() : QString()}, actions);
          };
    f.compactSessionSetup = [context] {
        QWidget* w = makeCompactSessionSetupView(
            SessionSetupServices {context.sessionManager, context.templateStore, context.preferences});
        w->setObjectName(QStringLiteral("panel.sessionSetup"));
        return w;
    };
    f.passiveStudyControlBar = [context](const std::shared_ptr<StudySession>&) {
        QWidget* w = new PassiveStudyControlBar(context.sessionManager, context.preferences);
        w->setObjectName(QStringLiteral("panel.passiveStudyBar"));
        return w;
    };
    // Goes without page(), so the result has no header or card of its own. Counts of 5 and 3 read
    // "5 completed sessions" and "3 study days".
    f.weeklyAnalytics = [](const WeeklyAnalyticsScreenInputs& inputs) {
        QStringList lines;
        lines << QString::number(inputs.analytics.completedSessionCount)
                + QStringLiteral(" completed sessions");
        lines << QString::number(inputs.analytics.activeStudyDays) + QStringLiteral(" study days");
        auto* w = new QWidget;
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const QString& line : lines)
            layout->addWidget(shellText(line, VTFont::body()));
        w->setObjectName(QStringLiteral("insights.weekly"));
        return w;
    };
    f.reviewUnclassified = [] {
        // Made without the button() helper because its handler needs the page, and the page exists
        // only after it has been given this button.
        auto* done = new VTButton(VTButton::Kind::primary, QStringLiteral("Done"));
        done->setObjectName(QStringLiteral("reviewUnclassified.done"));
        QWidget* result = page(
            QStringLiteral("sheet.reviewUnclassified"), QStringLiteral("Review Unclassified"), {}, done);
        // window() is evaluated on the click, when the page sits in its sheet; looked up here, it
        // would miss the dialog the page is placed in later. With the page as context, the
        // connection ends when the page is deleted.
        QObject::connect(done, &QAbstractButton::clicked, result, [result] { result->window()->close(); });
        return result;
    };
    f.weeklyReceiptPreview = [](const WeeklyAnalytics& week) {
        auto* done = new VTButton(VTButton::Kind::primary, QStringLiteral("Done"));
        done->setObjectName(QStringLiteral("receipt.done"));
        QWidget* result = page(QStringLiteral("sheet.weeklyReceipt"), QStringLiteral("Weekly Receipt"),
            {QString::number(week.completedSessionCount) + QStringLiteral(" completed sessions")}, done);
        // Connected after page() for the same reason as in reviewUnclassified: the handler
        // captures the finished page.
        QObject::connect(done, &QAbstractButton::clicked, result, [result] { result->window()->close(); });
        return result;
    };
    return f;
}
