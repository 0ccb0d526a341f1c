#pragma once

#include "app/design/containers/VTSection.h"

#include <QPointer>

class QVBoxLayout;

// A large rounded card that holds a screen's main block, sized by its padded
// content.
class VTLargeSurface : public VTWidget
{
    Q_OBJECT

public:
    VTLargeSurface(int padding, QWidget* content, QWidget* parent = nullptr);

    void setPadding(int padding);
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    static VTSurface surface(int padding);
    static constexpr qreal cornerRadius = 21;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_padding;
    QPointer<QWidget> m_content;
    QVBoxLayout* m_layout;
};
