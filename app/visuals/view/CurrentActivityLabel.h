#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/visuals/CurrentActivityDetail.h"

#include <QFont>
#include <optional>

class BrowserTrackingCoordinating;

// Two or three short lines about what the running session records right now:
// an optional caption, the frontmost application's name and, when browser
// tracking knows more, the website's host name, the local PDF's label or a
// notice that private browsing is not inspected. Every line stays on one line
// and is cut at its end. Follows browser tracking: the app's coordinator
// announces every change itself; with any other implementation, connect
// whatever announces a change of the current activity to refresh().
class CurrentActivityLabel : public VTWidget
{
    Q_OBJECT

public:
    CurrentActivityLabel(const BrowserTrackingCoordinating& coordinator, const QString& applicationName,
        Qt::Alignment alignment, const std::optional<QString>& contextLabel, QWidget* parent = nullptr);

    void setApplicationName(const QString& applicationName);
    const QString& applicationName() const { return m_applicationName; }
    void setContextLabel(const std::optional<QString>& contextLabel);
    const std::optional<QString>& contextLabel() const { return m_contextLabel; }
    Qt::Alignment alignment() const { return m_alignment; }

    // The detail line as last read from browser tracking.
    const CurrentActivityDetail& detail() const { return m_detail; }

    // One drawn line: its text as shown (cut to the width), font, colour
    // and symbol.
    struct Line
    {
        enum class Role { caption, applicationName, detail };
        Role role;
        QString text;
        QFont font;
        VTColor color;
        QString systemImage;
    };
    // The lines at the widget's current width, top to bottom.
    QList<Line> lines() const;

    static QFont captionFont();
    static QFont detailFont(CurrentActivityDetail::Kind kind);
    static constexpr qreal lineSpacing = 2;
    static constexpr qreal captionTracking = 0.5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

public slots:
    // Reads browser tracking's current activity again and redraws on change.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<Line> linesFor(qreal width) const;
    qreal symbolWidth(const QFont& font) const;
    void relayout();

    const BrowserTrackingCoordinating& m_coordinator;
    QString m_applicationName;
    Qt::Alignment m_alignment;
    std::optional<QString> m_contextLabel;
    CurrentActivityDetail m_detail;
};
