/*
 * Picks one detail by fixed precedence, returning at the first source that is present.
 */
#include "app/visuals/CurrentActivityDetail.h"

CurrentActivityDetail CurrentActivityDetail::choose(const std::optional<QString>& currentHostname,
    const std::optional<QString>& currentPDFLabel, bool isPrivateActivity)
{
    if (currentHostname)
        return {Kind::hostname, *currentHostname};
    if (currentPDFLabel)
        return {Kind::pdfLabel, *currentPDFLabel};
    if (isPrivateActivity)
        return {Kind::privateNotice, privateNotice()};
    // Nothing known: Kind::none with a null text.
    return {};
}
