#pragma once

// Internal to the model library: what the record classes' setters share.

#include "app/model/ModelContextPrivate.h"
#include "common/values/Date.h"

#include <QDateTime>

namespace recordSetters {

inline Date currentDate()
{
    return Date::fromQDateTime(QDateTime::currentDateTimeUtc());
}

// Changing a unique field keeps the context's lookup by that field current.
template<typename Record, typename V, typename Assign>
void setKey(Record& record, const V& current, const V& value, Assign&& assign)
{
    if (current == value)
        return;
    QString oldKey;
    ModelContextPrivate::keyWillChange(record, &oldKey);
    assign();
    ModelContextPrivate::keyDidChange(record, oldKey);
}

} // namespace recordSetters
