#pragma once

#include "app/engine/passivestudy/NoInputPeriod.h"

#include <QAbstractButton>
#include <QDialog>
#include <memory>
#include <optional>

class SessionManager;
class StudySession;
class VTButton;
class VTTextBlock;

// One answer of the period editor: a selection mark, the answer's title
// with its symbol, and a description; the whole row is the button.
class NoInputPeriodChoiceRow : public QAbstractButton
{
    Q_OBJECT

public:
    NoInputPeriodChoiceRow(const QString& title, const QString& systemImage, const QString& description,
        bool selected, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    // "Selected" or "Not selected".
    QString selectionText() const;
    QString markSymbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_selected;
    // The focus ring shows only when the keyboard moved the focus here.
    bool m_keyboardFocus = false;
    VTTextBlock* m_texts;
};

// The sheet in which the student says afterwards what one stretch without
// input was: studying away, a break, or unconfirmed. A choice is applied at
// once through the session manager (which keeps it for undo) and closes the
// sheet; Done (Escape) closes it and changes nothing.
class NoInputPeriodEditor : public QDialog
{
    Q_OBJECT

public:
    NoInputPeriodEditor(SessionManager& manager, std::shared_ptr<StudySession> session,
        const NoInputPeriod& period, QWidget* parent = nullptr);

    const NoInputPeriod& period() const { return m_period; }
    // "14:05 – 14:12 · 7m 30s": the times of day and the length.
    static QString rangeText(const NoInputPeriod& period);

    static inline const QString title = QStringLiteral("Unconfirmed");
    static inline const QString explanation = QStringLiteral(
        "Studying away from computer counts toward your study time but never changes your Focus Score. Your "
        "recorded activity is never altered, and you can change this again later.");

    NoInputPeriodChoiceRow* choice(std::optional<ConfirmedStudyState> state) const;
    VTButton* doneButton() const { return m_done; }

    // Applies the answer and closes the sheet.
    void apply(std::optional<ConfirmedStudyState> state);

private:
    SessionManager& m_manager;
    std::shared_ptr<StudySession> m_session;
    NoInputPeriod m_period;
    NoInputPeriodChoiceRow* m_studying = nullptr;
    NoInputPeriodChoiceRow* m_break = nullptr;
    NoInputPeriodChoiceRow* m_unconfirmed = nullptr;
    VTButton* m_done = nullptr;
};
