#pragma once

#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>

// A local PDF identity as a backup file holds it.
struct BackupPDFIdentity
{
    QUuid id;
    QString browserBundleIdentifier;
    std::optional<QString> displayLabel;
    std::optional<QString> labelSource;
    QString classification;
    Date createdAt;

    friend bool operator==(const BackupPDFIdentity&, const BackupPDFIdentity&) = default;
};
