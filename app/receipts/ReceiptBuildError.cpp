/*
 * Turns receipt errors into English sentences to show to the user. The two overloads share a name,
 * so the type of the error picks the table, one for building a receipt and one for rendering or
 * handing it over.
 */
#include "app/receipts/ReceiptBuildError.h"

QString errorDescription(ReceiptBuildError error)
{
    switch (error) {
    case ReceiptBuildError::activeSession:
        return QStringLiteral("Finish the study session before creating its receipt.");
    case ReceiptBuildError::noSessionsForDay:
        return QStringLiteral("There are no finished study sessions for this day.");
    case ReceiptBuildError::noSessionsForWeek:
        return QStringLiteral("There are no finished study sessions for this week.");
    case ReceiptBuildError::unavailableSession:
        return QStringLiteral("This session is no longer available.");
    case ReceiptBuildError::incompleteSession:
        return QStringLiteral(
            "This receipt is unavailable because the session activity record is incomplete.");
    }
    // Reached only by a value that no case handles, such as one cast from an integer; the caller
    // then gets a null string, for which isEmpty() is true.
    return QString();
}

QString errorDescription(ReceiptRenderError error)
{
    switch (error) {
    case ReceiptRenderError::renderingFailed:
        return QStringLiteral("Vantorelle could not render this receipt.");
    case ReceiptRenderError::invalidPNG:
        return QStringLiteral("Vantorelle could not create a valid PNG image.");
    case ReceiptRenderError::clipboardFailed:
        return QStringLiteral("The receipt could not be copied to the clipboard.");
    case ReceiptRenderError::temporaryFileFailed:
        return QStringLiteral("The receipt could not be prepared for sharing.");
    }
    // As above, an unhandled value gives a null string rather than running off the end of the
    // function.
    return QString();
}
