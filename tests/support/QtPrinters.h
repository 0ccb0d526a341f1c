#pragma once

// How GoogleTest shows Qt values and the project's own value types in failure
// messages: texts and bytes quoted with control characters escaped, UUIDs in
// their stored upper-case form, dates as their stored seconds with the UTC
// time beside them. Without these, GoogleTest dumps the objects' bytes.
//
// qm_add_test compiles every test source with this header included first,
// so each value prints the same way in every translation unit of a test
// program; the support headers include it as well, for readers.

#include "common/values/Date.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <iosfwd>

// Found by argument-dependent lookup, so they live beside the types: Qt's
// classes and Date are in the global namespace.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(QStringView text, std::ostream* os);
void PrintTo(QLatin1String text, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);
void PrintTo(QChar character, std::ostream* os);
void PrintTo(const QUuid& id, std::ostream* os);
void PrintTo(const QDate& date, std::ostream* os);
void PrintTo(const QTime& time, std::ostream* os);
void PrintTo(const QDateTime& moment, std::ostream* os);
void PrintTo(const QVariant& value, std::ostream* os);
void PrintTo(const Date& date, std::ostream* os);
