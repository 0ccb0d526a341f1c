#pragma once

#include <QtGlobal>
#include <optional>

class ModelContext;

// How many records of one type the store holds, seen through the context's
// staged changes, counted by the database without reading a row: the number
// a fetch of that type would return. Nothing when the store cannot be read
// (the context's lastErrorDescription() says why). Main thread only.
template<typename T> std::optional<qint64> recordCount(ModelContext& context);

class StudySession;
class ActivitySegment;
class ConfirmedNoInputInterval;
class AppClassification;
class WebsiteClassification;
class LocalPDFIdentity;
class LocalPDFPreferences;

template<> std::optional<qint64> recordCount<StudySession>(ModelContext& context);
template<> std::optional<qint64> recordCount<ActivitySegment>(ModelContext& context);
template<> std::optional<qint64> recordCount<ConfirmedNoInputInterval>(ModelContext& context);
template<> std::optional<qint64> recordCount<AppClassification>(ModelContext& context);
template<> std::optional<qint64> recordCount<WebsiteClassification>(ModelContext& context);
template<> std::optional<qint64> recordCount<LocalPDFIdentity>(ModelContext& context);
template<> std::optional<qint64> recordCount<LocalPDFPreferences>(ModelContext& context);
