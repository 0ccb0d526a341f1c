#pragma once

#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsModels.h"
#include "app/insights/InsightsAvailability.h"
#include "app/insights/WeeklyComparison.h"
#include "app/insights/facts/LocalInsightFact.h"

#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;
class VTFitLayout;
class VTTextBlock;
class InsightsSymbolButton;

// Everything the Insights page shows comes from these; everything the user
// triggers leaves through the four actions (and "Start a session", which
// posts the navigation to Today itself).
struct WeeklyAnalyticsViewInputs
{
    WeeklyAnalytics analytics;
    std::optional<WeeklyComparison> comparison;
    std::vector<LocalInsightFact> localInsights; // dismissed facts included
    InsightsAvailability availability; // over the whole stored history
    // The AI-phrasing preference, bound both ways. The page holds it; nothing
    // on the page reads or changes it.
    std::function<bool()> aiPhrasingEnabled;
    std::function<void(bool)> setAiPhrasingEnabled;
    bool canGoNext = false;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onReviewUnclassified;
    // None: the insight cards cannot be dismissed.
    std::function<void(const LocalInsightFact&)> onDismissInsight;
    // The calendar the week was counted in and the locale its days are named in.
    AnalyticsCalendar calendar = AnalyticsCalendar::system();
    QLocale locale;
};

// The Insights page: a header with the week and its arrows, then the locked
// state (fewer than three study days in the whole history), the empty week,
// or the week's six sections. It keeps three pieces of view state for as
// long as it lives: whether the subject list is expanded (collapsed again
// whenever the week changes), whether "How these numbers were measured" is
// open, and which insight cards show their detail. New inputs redraw only
// the sections whose data changed, so open details and the scroll position
// stay put.
class WeeklyAnalyticsView final : public QWidget
{
    Q_OBJECT

public:
    enum class Content { locked, emptyWeek, sections };

    explicit WeeklyAnalyticsView(WeeklyAnalyticsViewInputs inputs, QWidget* parent = nullptr);
    ~WeeklyAnalyticsView() override;

    void setInputs(WeeklyAnalyticsViewInputs inputs);
    const WeeklyAnalyticsViewInputs& inputs() const { return m_inputs; }

    Content content() const { return m_content; }
    static Content contentFor(const WeeklyAnalyticsViewInputs& inputs);

    bool showsAllSubjects() const { return m_showsAllSubjects; }
    bool showsMethodDetail() const { return m_showsMethodDetail; }
    const QSet<QString>& expandedInsightIDs() const { return m_expandedInsightIDs; }
    void toggleSubjectList();
    void setShowsMethodDetail(bool shows);
    void setInsightExpanded(const QString& id, bool expanded);

    // Whether the header starts with the title "Insights" (the default); a
    // page that already has that title above the screen leaves it out, and
    // the header names only the week.
    void setShowsTitle(bool shows);
    bool showsTitle() const { return m_showsTitle; }

    // Asks the main window for Today ("Quellmarch.Navigate.Today").
    static void openToday();

    VTFitLayout* headerLayout() const { return m_headerLayout; }

private:
    void updateHeader();
    void rebuildBody();
    void rebuildWeekSections();
    void rebuildSubjects();
    void rebuildPatterns();
    QWidget* section(const QString& objectName, const std::optional<QString>& title,
        const std::optional<QString>& subtitle, bool raised, QWidget* content) const;
    void replaceSection(QPointer<QWidget>& slot, QWidget* section);
    void keepKeyboardOnWeekControls(bool canGoNext);

    WeeklyAnalyticsViewInputs m_inputs;
    Content m_content = Content::locked;
    bool m_showsAllSubjects = false;
    bool m_showsMethodDetail = false;
    QSet<QString> m_expandedInsightIDs;

    VTTextBlock* m_title = nullptr;
    InsightsSymbolButton* m_previous = nullptr;
    InsightsSymbolButton* m_next = nullptr;
    // The week arrow used last, by key or click.
    InsightsSymbolButton* m_lastWeekArrow = nullptr;
    VTFitLayout* m_headerLayout = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPointer<QWidget> m_body;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QPointer<QWidget> m_summary;
    QPointer<QWidget> m_highlights;
    QPointer<QWidget> m_studyTime;
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_subjects;
    QPointer<QWidget> m_patterns;
    bool m_showsTitle = true;
};
