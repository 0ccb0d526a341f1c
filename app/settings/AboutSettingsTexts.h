#pragma once

#include "app/services/updates/VantorelleUpdateStatus.h"
#include "common/values/Date.h"

#include <QLocale>
#include <QString>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// What the About settings show of the app's version and of the update
// controller's state.
namespace aboutSettingsTexts {

// The first Updates row: its title and detail for a status.
QString statusTitle(const VantorelleUpdateStatus& status);
QString statusDetail(const VantorelleUpdateStatus& status);

// "Version 1.0.0 (1)"; either value reads "Development" when the dictionary
// lacks it or it is not text.
QString versionLine(const nlohmann::json& infoDictionary);

// "Last checked <date and time>." in the locale's short forms and the local
// time zone; "No completed check yet." without a date.
QString lastCheckText(const std::optional<Date>& lastCheck, const QLocale& locale);

// The Support row.
// The Support row, for the tip page the build names.
QString supportTitle(const QUrl& tipPage);
QString supportDetail();
QString supportOpenHint(const QUrl& tipPage);

} // namespace aboutSettingsTexts
