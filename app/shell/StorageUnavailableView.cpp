#include "app/shell/StorageUnavailableView.h"

#include "app/design/tokens/VTFont.h"
#include "app/shell/ShellText.h"

#include <QPushButton>
#include <QVBoxLayout>

StorageUnavailableView::StorageUnavailableView(
    const QString& message, std::function<void()> quit, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
{
    setObjectName(QStringLiteral("storageUnavailable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    column->setFixedWidth(fixedWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* headline = new VTTextBlock;
    headline->setObjectName(QStringLiteral("storageUnavailable.headline"));
    VTTextLine line = VTTextLine::of(QStringLiteral("Vantorelle could not start"),
        VTFont::system(15, VTFont::Weight::semibold), VTColor::fixed(0xFFFF9500));
    line.systemImage = QStringLiteral("exclamationmark.triangle.fill");
    headline->setLines({line});
    layout->addWidget(headline);
    auto* text = shellText(message, VTFont::caption(), VTPalette::secondaryText);
    text->setObjectName(QStringLiteral("storageUnavailable.message"));
    layout->addWidget(text);
    auto* quitButton = new QPushButton(QStringLiteral("Quit"));
    quitButton->setObjectName(QStringLiteral("storageUnavailable.quit"));
    connect(quitButton, &QPushButton::clicked, this, [quit = std::move(quit)] {
        if (quit)
            quit();
    });
    layout->addWidget(quitButton, 0, Qt::AlignLeft);
    outer->addWidget(column, 0, Qt::AlignCenter);
}
