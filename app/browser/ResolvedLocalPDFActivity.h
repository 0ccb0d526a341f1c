/*
 * Groups what is known about a local PDF shown in a browser; equality covers every member, so a
 * new label alone makes two values differ.
 */
#pragma once

#include "app/model/BrowserEnums.h"

#include <QString>
#include <QUuid>
#include <optional>

// A local PDF in the frontmost browser's active tab.
struct ResolvedLocalPDFActivity
{
    ActivitySourceType sourceType = ActivitySourceType::localPDF;
    QString browserDisplayName;
    QString browserBundleIdentifier;
    QUuid pdfIdentifier;
    std::optional<QString> displayLabel;
    std::optional<BrowserPDFLabelSource> labelSource;
    bool isPrivate = false;

    friend bool operator==(const ResolvedLocalPDFActivity&, const ResolvedLocalPDFActivity&) = default;
};
