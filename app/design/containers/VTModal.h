#pragma once

#include "app/design/controls/VTWidget.h"

#include <QPointer>
#include <optional>

class PageHeader;
class QVBoxLayout;
class QHBoxLayout;

// The card in which dialogs inside the app's windows are laid out: a page
// header, the dialog's content and a footer of buttons at the trailing edge,
// on a shadowed card with a margin of window colour around it. In a dialog
// window of its own (a sheet, an alert) the window is the card: the card's
// colour reaches the window's edges, with no margin, border or shadow.
class VTModal : public VTWidget
{
    Q_OBJECT

public:
    VTModal(const QString& title, const std::optional<QString>& subtitle, QWidget* content, QWidget* footer,
        QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const std::optional<QString>& subtitle);
    PageHeader* header() const { return m_header; }
    QWidget* card() const { return m_card; }
    QWidget* content() const { return m_content; }
    QWidget* footer() const { return m_footer; }
    // Whether the modal is its dialog window's whole face (see above).
    bool fillsWindow() const { return m_fillsWindow; }
    // The card's padding above and below, and the room between the header,
    // content and footer: cardPadding and spacing unless a sheet on a short
    // screen brings them closer to show all it holds. The sides keep
    // cardPadding.
    void setVerticalInsets(int padding, int between);
    int verticalPadding() const;
    int verticalSpacing() const;

    static constexpr int cardPadding = 32;
    static constexpr int margin = 24;
    static constexpr qreal cornerRadius = 22;
    static constexpr int spacing = 24;
    static constexpr qreal shadowOpacity = 0.16;
    static constexpr qreal shadowBlur = 24;
    static constexpr qreal shadowOffsetY = 12;

    // The card's shadow before its opacity: the card's shape, `reach` pixels
    // of margin on each side, blurred. The direct form blurs the whole
    // image; the other gives the same pixels from a small card's shadow.
    static QImage shadowImage(QSize card, int reach, qreal cornerRadius);
    static QImage shadowImageDirect(QSize card, int reach, qreal cornerRadius);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateFillsWindow();

    QString m_title;
    std::optional<QString> m_subtitle;
    PageHeader* m_header;
    QWidget* m_card;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_footer;
    mutable QImage m_shadow;
    mutable QSize m_shadowSize;
    bool m_fillsWindow = false;
};
