// The per-session export flow over a fake seam.
#include "app/review/SessionExportFlow.h"

#include "app/model/StudySession.h"

#include <gtest/gtest.h>

namespace {

// Encoding answers at once, but save() parks its callback in pending. The test can therefore look
// at the screen while the panel would be open, then choose the outcome itself.
class FakeExporter final : public SessionExporting
{
public:
    // Empty: encoding succeeds. A plain string, not an optional one, so that
    // GCC 12 sees no read of an unset payload when a test sets it.
    QString encodeError;
    int encodes = 0;
    // In call order, one entry per save(), while pending holds the latest callback alone.
    std::vector<std::pair<QString, Format>> saves;
    std::function<void(SaveOutcome)> pending;

    Result<QByteArray, QString> encode(const StudySession&, Format, bool, Date) override
    {
        ++encodes;
        if (!encodeError.isEmpty())
            return Result<QByteArray, QString>::failure(encodeError);
        return Result<QByteArray, QString>::success(QByteArray("bytes"));
    }

    void save(QByteArray, const QString& suggestedName, Format format,
        std::function<void(SaveOutcome)> done) override
    {
        saves.emplace_back(suggestedName, format);
        pending = std::move(done);
    }
};

struct Screen
{
    // Starts with a text so that a message that was cleared can be told from one that was never
    // touched.
    std::optional<QString> message = QStringLiteral("stale");
    std::vector<QString> errors;
    // The callbacks capture this, so the Screen must stay in place until the last outcome has been
    // delivered.
    sessionExport::Callbacks callbacks()
    {
        return {[this](const std::optional<QString>& m) { message = m; },
            [this](const QString& e) { errors.push_back(e); }};
    }
};

// The flow hands the session to the seam only.
const StudySession& anySession()
{
    static const StudySession session;
    return session;
}

} // namespace

TEST(SessionExportFlow, successSetsTheMessageAndACancelledNextExportClearsIt)
{
    FakeExporter exporter;
    Screen screen;
    sessionExport::start(
        exporter, anySession(), SessionExporting::Format::json, false, Date(), screen.callbacks());
    EXPECT_FALSE(screen.message); // cleared while the panel is open
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(exporter.saves.size(), 1u);
    EXPECT_EQ(exporter.saves[0].first, u"Vantorelle Session.json"_qs);
    exporter.pending(SessionExporting::Saved {u"/tmp/x.json"_qs});
    EXPECT_EQ(screen.message, u"Export saved successfully."_qs);

    sessionExport::start(
        exporter, anySession(), SessionExporting::Format::segmentsCSV, false, Date(), screen.callbacks());
    EXPECT_EQ(exporter.saves[1].first, u"Vantorelle Session.csv"_qs);
    // The message of the first export was cleared when this one started, and cancelling adds
    // neither a message nor an error.
    exporter.pending(SessionExporting::Cancelled {});
    EXPECT_FALSE(screen.message);
    EXPECT_TRUE(screen.errors.empty());
}

TEST(SessionExportFlow, encodeAndWriteFailuresReportAndShowNoMessage)
{
    FakeExporter exporter;
    Screen screen;
    exporter.encodeError = u"The data couldn’t be written."_qs;
    sessionExport::start(
        exporter, anySession(), SessionExporting::Format::json, false, Date(), screen.callbacks());
    EXPECT_TRUE(exporter.saves.empty()); // no panel after a failed encoding
    EXPECT_FALSE(screen.message);
    ASSERT_EQ(screen.errors.size(), 1u);
    EXPECT_EQ(screen.errors[0], u"Export failed: The data couldn’t be written."_qs);

    // With no encoding error the second export reaches save(), which sets pending; calling pending
    // before that would throw.
    exporter.encodeError.clear();
    sessionExport::start(
        exporter, anySession(), SessionExporting::Format::json, false, Date(), screen.callbacks());
    exporter.pending(SessionExporting::WriteFailed {u"Permission denied"_qs});
    EXPECT_FALSE(screen.message);
    // The same screen still holds the encoding error at index 0, so the new one is read from the
    // back.
    EXPECT_EQ(screen.errors.back(), u"Export failed: Permission denied"_qs);
}
