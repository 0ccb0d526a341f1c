#pragma once

#include "app/design/controls/VTWidget.h"

#include <QPointer>
#include <optional>

class QVBoxLayout;
class VTTextBlock;

// The centred message shown when a list or screen has nothing to show yet:
// an optional icon, a title, a message and up to two actions.
class QuellmarchEmptyState : public VTWidget
{
    Q_OBJECT

public:
    QuellmarchEmptyState(const QString& title, const QString& message,
        const std::optional<QString>& systemImage, bool showsAppIcon, QWidget* primaryAction,
        QWidget* secondaryAction, QWidget* parent = nullptr);

    enum class Icon { none, appIcon, symbolTile };
    // The app's logo wins over a symbol; with neither there is no icon.
    static Icon icon(bool showsAppIcon, const std::optional<QString>& systemImage);
    static constexpr int iconSize = 52;
    static constexpr int maximumColumnWidth = 440;

    Icon shownIcon() const { return icon(m_showsAppIcon, m_systemImage); }
    VTTextBlock* titleText() const { return m_titleText; }
    VTTextBlock* messageText() const { return m_messageText; }

private:
    QString m_title;
    QString m_message;
    std::optional<QString> m_systemImage;
    bool m_showsAppIcon;
    VTTextBlock* m_titleText;
    VTTextBlock* m_messageText;
};
