/*
 * Shows the caller's content in a window-modal dialog; open() returns at once, so the caller holds
 * the pointer while the sheet is still up.
 */
#include "app/shell/ui/OnboardingSheet.h"

#include "app/design/containers/VTSheet.h"
#include "app/shell/ui/ShellIcons.h"

OnboardingSheet::OnboardingSheet(QWidget* anchor, QWidget* content)
    : QDialog(anchor ? anchor->window() : nullptr)
{
    setObjectName(QStringLiteral("sheet.onboarding"));
    // The dialog deletes itself once closed, so a kept pointer dangles after dismiss().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Vantorelle"));
    setWindowIcon(ShellIcons::appIcon());
    vtSetSheetContent(this, content);
}

void OnboardingSheet::dismiss()
{
    // done() closes without asking reject(), which refuses.
    done(QDialog::Accepted);
}

OnboardingSheet* presentOnboardingSheet(QWidget* anchor, QWidget* content)
{
    auto* sheet = new OnboardingSheet(anchor, content);
    // A hint of 400x300 with a minimum of 480x200 opens at 480x300.
    sheet->resize(content->sizeHint().expandedTo(content->minimumSize()));
    sheet->open();
    return sheet;
}
