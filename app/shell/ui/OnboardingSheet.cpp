#include "app/shell/ui/OnboardingSheet.h"

#include "app/shell/ui/ShellIcons.h"

#include <QVBoxLayout>

OnboardingSheet::OnboardingSheet(QWidget* anchor, QWidget* content)
    : QDialog(anchor ? anchor->window() : nullptr)
{
    setObjectName(QStringLiteral("sheet.onboarding"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Vantorelle"));
    setWindowIcon(ShellIcons::appIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void OnboardingSheet::dismiss()
{
    // done() closes without asking reject(), which refuses.
    done(QDialog::Accepted);
}

OnboardingSheet* presentOnboardingSheet(QWidget* anchor, QWidget* content)
{
    auto* sheet = new OnboardingSheet(anchor, content);
    sheet->resize(content->sizeHint().expandedTo(content->minimumSize()));
    sheet->open();
    return sheet;
}
