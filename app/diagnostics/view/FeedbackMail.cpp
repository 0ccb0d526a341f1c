/*
 * Builds the feedback mail's link and hands it to the caller's opener; without a valid link or an
 * opener it reports failure at once, provided a callback was given.
 */
#include "app/diagnostics/view/FeedbackMail.h"

#include "app/diagnostics/DiagnosticReportBuilder.h"

#include <QUrl>

void openFeedbackMail(const std::optional<QString>& shortVersion, const std::optional<QString>& buildVersion,
    const SystemDescription& system, const LinkOpening& open, std::function<void(bool opened)> answered)
{
    const QUrl url = DiagnosticReportBuilder::feedbackMailUrl(
        DiagnosticReportBuilder::feedbackMailBody(shortVersion, buildVersion, system));
    if (!url.isValid() || !open) {
        if (answered)
            answered(false);
        return;
    }
    open(url.toString(QUrl::FullyEncoded), std::move(answered));
}
