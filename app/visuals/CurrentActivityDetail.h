#pragma once

#include <QString>
#include <optional>

// The line under the application's name in the current-activity label: what
// browser tracking knows more precisely than the frontmost application. A
// host name wins over a PDF label, which wins over the private-browsing
// notice; an empty host name or label still counts and gives an empty line.
struct CurrentActivityDetail
{
    enum class Kind { none, hostname, pdfLabel, privateNotice };

    Kind kind = Kind::none;
    QString text;

    static CurrentActivityDetail choose(const std::optional<QString>& currentHostname,
        const std::optional<QString>& currentPDFLabel, bool isPrivateActivity);

    // The symbol before a PDF label.
    static QString pdfSymbol() { return QStringLiteral("doc.richtext"); }
    static QString privateNotice() { return QStringLiteral("Private browser activity — Not inspected"); }

    friend bool operator==(const CurrentActivityDetail&, const CurrentActivityDetail&) = default;
};
