#include "app/diagnostics/view/FeedbackMail.h"

#include "app/diagnostics/DiagnosticReportBuilder.h"

#include <QDesktopServices>

bool openFeedbackMail(const std::optional<QString>& shortVersion, const std::optional<QString>& buildVersion,
    const SystemDescription& system)
{
    const QUrl url = DiagnosticReportBuilder::feedbackMailUrl(
        DiagnosticReportBuilder::feedbackMailBody(shortVersion, buildVersion, system));
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}
