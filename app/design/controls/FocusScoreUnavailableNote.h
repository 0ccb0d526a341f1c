#pragma once

#include "app/design/controls/VTWidget.h"

#include <optional>

class VTTextBlock;

// Shown in place of a focus score when a session has too little Focused or
// Distracted time. The screen derives the two facts from the stored session
// (its metrics and breakdown); the note decides what to say and hides itself
// when the score is usable.
class FocusScoreUnavailableNote : public VTWidget
{
    Q_OBJECT

public:
    FocusScoreUnavailableNote(double scoredSeconds, bool hasFocusScore, QWidget* parent = nullptr);

    void setSession(double scoredSeconds, bool hasFocusScore);
    std::optional<QString> message() const { return m_message; }

    // Nothing when at least a minute is scored and a score exists.
    static std::optional<QString> message(double scoredSeconds, bool hasFocusScore);
    static QString accessibilityLabel(const QString& message);
    static QString heading() { return QStringLiteral("Not enough data"); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<QString> m_message;
    VTTextBlock* m_texts;
};
