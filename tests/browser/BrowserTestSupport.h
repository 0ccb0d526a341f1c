#pragma once

#include "bridge/BrowserActivityEvent.h"
#include "common/values/Date.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;
#include <QUuid>
#include <optional>

namespace browsertest {

inline const QString chrome = QStringLiteral("com.google.Chrome");
inline const QString edge = QStringLiteral("com.microsoft.edgemac");
inline const QString editor = QStringLiteral("org.gnu.emacs");

// 2026-01-01 00:00:00 UTC.
inline constexpr Date start = Date::fromUnixSeconds(1767225600.0);

// A website event of the browser for a tab, stamped at `timestamp`.
bridge::BrowserActivityEvent websiteEvent(const QString& host, const QString& tab, Date timestamp,
    const QString& browser = chrome,
    bridge::BrowserActivityEventType type = bridge::BrowserActivityEventType::tabActivated);
// A local-PDF event with the identifier as given.
bridge::BrowserActivityEvent pdfEvent(const QString& pdfIdentifier, Date timestamp,
    std::optional<QString> label = std::nullopt,
    std::optional<bridge::BrowserPDFLabelSource> source = std::nullopt, const QString& browser = chrome);
// An event of the type without host, tab or PDF.
bridge::BrowserActivityEvent bareEvent(bridge::BrowserActivityEventType type, Date timestamp,
    bool isPrivate = false, const QString& browser = chrome);

} // namespace browsertest
