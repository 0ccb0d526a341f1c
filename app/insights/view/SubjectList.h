#pragma once

#include "app/insights/AnalyticsModels.h"

#include <QWidget>
#include <functional>
#include <vector>

// The content of the "Subjects" section: one row per subject with its
// sessions, focus score, study time and a bar on the week's common scale;
// five rows until expanded when the week has six or more subjects.
class SubjectList final : public QWidget
{
    Q_OBJECT

public:
    SubjectList(const std::vector<SubjectAnalytics>& subjects, bool showsAllSubjects,
        std::function<void()> onToggle, QWidget* parent = nullptr);

    // Rows shown while collapsed, and from how many subjects the list collapses.
    static constexpr std::size_t collapsedCount = 5;
    static std::vector<SubjectAnalytics> visibleSubjects(
        const std::vector<SubjectAnalytics>& subjects, bool showsAllSubjects);
    // The largest study time of the week's subjects; 1 second without any.
    static double largestSubjectStudyTime(const std::vector<SubjectAnalytics>& subjects);
};
