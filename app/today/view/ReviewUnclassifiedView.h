#pragma once

#include "app/model/StudyRecordEnums.h"
#include "app/records/UnclassifiedActivityGroup.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QVBoxLayout;
class SessionManager;
class VTButton;

// The sheet in which unclassified activity of finished sessions gets a
// classification, one group (application, website or local PDF) at a time,
// optionally remembered as a rule. It asks the session manager for the
// groups at every rebuild and keeps none.
class ReviewUnclassifiedView : public QWidget
{
    Q_OBJECT

public:
    explicit ReviewUnclassifiedView(SessionManager& manager, QWidget* parent = nullptr);

    bool rememberForFuture() const;
    int refreshToken() const { return m_refreshToken; }
    // The groups the list was last built from.
    const std::vector<UnclassifiedActivityGroup>& shownGroups() const { return m_groups; }
    // Classifies one group as its menu does.
    void classify(const UnclassifiedActivityGroup& group, ActivityClassification classification);
    VTButton* doneButton() const { return m_done; }
    // Each row's Classify button, in list order.
    QList<VTButton*> classifyButtons() const;
    QCheckBox* rememberToggle() const { return m_remember; }

    static inline const QString title = QStringLiteral("Review Unclassified");
    static inline const QString subtitle
        = QStringLiteral("Choose a state for new activity. Unconfirmed time remains separate.");

signals:
    // Done or Escape.
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void close();

    SessionManager& m_manager;
    QCheckBox* m_remember;
    QWidget* m_listHolder;
    QVBoxLayout* m_listLayout;
    VTButton* m_done;
    std::vector<UnclassifiedActivityGroup> m_groups;
    int m_refreshToken = 0;
};
