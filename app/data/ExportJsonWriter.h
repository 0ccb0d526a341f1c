#pragma once

#include "app/data/ExportSession.h"
#include "common/Result.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

// Writes an export document one session at a time, so a large history is
// never held as one tree of values. Each session is written in place, in the
// form of one pretty-printed dump of the whole document by the JSON library
// (the tests hold the two equal).
class ExportJsonWriter
{
public:
    ExportJsonWriter(std::int64_t formatVersion, Date exportedAt);

    // Fails for a date no export text can hold; nothing is written then.
    Result<void, QString> add(const ExportSession& session);
    // The document; the writer is empty afterwards.
    Result<QByteArray, QString> finish();

private:
    QByteArray m_bytes;
    std::string m_session;
    std::optional<QString> m_failure;
    bool m_empty = true;
};
