// Names typed by the user or given by the system, set inside composed texts:
// a right-to-left name keeps the words and numbers around it in their order,
// and reads in the order it reads in on its own.
#include "app/engine/summary/GreetingTexts.h"
#include "app/insights/WeeklyAnalyticsText.h"
#include "app/insights/WeeklyHighlight.h"
#include "app/model/StudySession.h"
#include "app/preferences/NotificationTexts.h"
#include "app/preferences/StudyCalendar.h"
#include "app/receipts/ReceiptCanvasTexts.h"
#include "app/receipts/ReceiptTexts.h"
#include "app/receipts/preview/ReceiptExportService.h"
#include "app/review/HistoryTexts.h"
#include "app/review/ReplayTexts.h"
#include "app/session/view/PostSessionSummaryView.h"
#include "app/visuals/TimelinePiece.h"
#include "app/visuals/view/ActivityIconView.h"
#include "common/values/TextMetrics.h"
#include "tests/support/Moments.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString arabic = QString::fromUtf8("\xD9\x85\xD8\xB1\xD8\xA7\xD8\xAC\xD8\xB9\xD8\xA9"); // "review"
const QString mixedSubject = QStringLiteral("Organic Chemistry \u2014 ") + arabic;
const QChar leftToRightIsolate(0x2066);
const QChar popDirectionalIsolate(0x2069);

// The left edge of each character's glyphs in a left-to-right line, or
// nothing for characters drawn with none (the isolates themselves).
std::vector<std::optional<qreal>> glyphLefts(const QString& text)
{
    QTextLayout layout(text);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    std::vector<std::optional<qreal>> lefts(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace())
            continue;
        for (const QGlyphRun& run : layout.glyphRuns(int(i), 1)) {
            if (run.glyphIndexes().isEmpty())
                continue;
            const qreal left = run.boundingRect().left();
            lefts[std::size_t(i)] = lefts[std::size_t(i)] ? std::min(*lefts[std::size_t(i)], left) : left;
        }
    }
    return lefts;
}

// Whether every character of `text` from `from` on is drawn right of every
// character before it, as a reader of the left-to-right sentence expects.
bool staysAfter(const QString& text, qsizetype from)
{
    const auto lefts = glyphLefts(text);
    qreal before = -1e9;
    qreal after = 1e9;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!lefts[std::size_t(i)])
            continue;
        if (i < from)
            before = std::max(before, *lefts[std::size_t(i)]);
        else
            after = std::min(after, *lefts[std::size_t(i)]);
    }
    return after > before;
}

QString withoutIsolates(QString text)
{
    return text.remove(leftToRightIsolate).remove(popDirectionalIsolate);
}

std::shared_ptr<StudySession> sessionNamed(const QString& subject, const QString& goal)
{
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = subject;
    f.goal = goal;
    f.notesStorage = QString();
    f.plannedDuration = 1500;
    f.timingModeStorage = QStringLiteral("timer");
    f.schemaVersionStorage = 2;
    f.startDate = qmtest::utc(2026, 12, 13, 22, 24);
    f.endDate = qmtest::utc(2026, 12, 13, 23, 0);
    f.timerDuration = 2160;
    f.statusRawValue = QStringLiteral("completed");
    return std::make_shared<StudySession>(f);
}

} // namespace

TEST(IsolatedNames, aRightToLeftSubjectKeepsThePickersDateAndTheNotificationsWordsInOrder)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const Date start = qmtest::utc(2026, 12, 13, 22, 24);
    const QString picker = replay::pickerOptionLabel(mixedSubject, start, english, QTimeZone::utc());
    const QString date = QStringLiteral("13 Dec 2026, 22:24");
    ASSERT_TRUE(picker.endsWith(date)) << picker.toStdString();
    EXPECT_EQ(picker, text::isolated(mixedSubject) + QStringLiteral(" \u2014 ") + date);
    // The date is drawn after the whole subject; without the isolates the
    // digits "13" would be pulled into the Arabic run, before its last word.
    EXPECT_TRUE(staysAfter(picker, picker.size() - date.size()));
    const QString bare = withoutIsolates(picker);
    EXPECT_FALSE(staysAfter(bare, bare.size() - date.size()));

    const QString body = NotificationTexts::sessionCompleteBody(arabic, true);
    EXPECT_EQ(body,
        QStringLiteral("Your ") + text::isolated(arabic)
            + QStringLiteral(" Vantorelle session is complete."));
    const QString rest = QStringLiteral("Vantorelle session is complete.");
    EXPECT_TRUE(staysAfter(body, body.size() - rest.size()));
}

// A name that starts right to left and goes on left to right reads in one
// order wherever it is shown: on its own (a History row's title, a name in
// Insights' subject list, laid out left to right like every text of the
// app) and inside the texts composed round it (the review's picker option,
// a weekly highlight, a question). Where its isolate let the name's first
// letter choose, "Biology" moved to the other side of the Arabic words.
TEST(IsolatedNames, aNameMixingBothDirectionsReadsInOneOrderAloneAndInsideASentence)
{
    const QString biology = QStringLiteral("Biology");
    const QString name = QString::fromUtf8("\xD8\xB9\xD9\x84\xD9\x85 "
                                           "\xD8\xA7\xD9\x84\xD8\xA3\xD8\xAD\xD9\x8A\xD8\xA7\xD8\xA1 ")
        + biology;
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const AnalyticsCalendar analytics(QTimeZone::utc(), Qt::Monday);
    const auto session = sessionNamed(name, name);
    // Whether the Latin word is drawn right of the name's first letter, for
    // the name found at `at` in `text`.
    const auto latinAfterArabic = [&](const QString& text, qsizetype at) {
        const auto lefts = glyphLefts(text);
        const auto first = lefts[std::size_t(at)];
        const auto latin = lefts[std::size_t(at + name.indexOf(biology))];
        EXPECT_TRUE(first && latin);
        return first && latin && *latin > *first;
    };
    const bool alone = latinAfterArabic(name, 0);
    const std::vector<std::pair<const char*, QString>> composed {
        {"review picker", replay::pickerOptionLabel(name, session->startDate(), english, QTimeZone::utc())},
        {"history row label", HistoryRowValues::make(*session, analytics, english).accessibilityLabel},
        {"weekly top subject",
            WeeklyAnalyticsText::highlightText(
                WeeklyHighlight(WeeklyHighlight::TopSubject {name, 3600, 2}), analytics, english)},
        {"notification", NotificationTexts::sessionCompleteBody(name, true)},
        {"history delete question", historyText::singleDeleteMessage(session.get(), analytics, english)},
    };
    for (const auto& [what, text] : composed) {
        SCOPED_TRACE(what);
        const qsizetype at = text.indexOf(name);
        ASSERT_GE(at, 0) << text.toStdString();
        EXPECT_EQ(latinAfterArabic(text.section(QLatin1Char('\n'), 0, 0), at), alone) << text.toStdString();
    }
}

TEST(IsolatedNames, everyComposedTextIsolatesTheNameAndStoredTextsStayBare)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto session = sessionNamed(arabic, arabic + QStringLiteral(" 2"));
    const AnalyticsCalendar analytics(QTimeZone::utc(), Qt::Monday);
    const StudyCalendar calendar {QTimeZone::utc()};

    ReceiptContent receipt;
    receipt.title = arabic;
    receipt.date = session->startDate();

    TimelinePiece piece;
    piece.applicationName = arabic;
    piece.startDate = session->startDate();
    piece.duration = 300;

    struct Case
    {
        const char* what;
        std::function<QString()> text;
        QString name;
    };
    const std::vector<Case> cases {
        {"review picker",
            [&] {
                return replay::pickerOptionLabel(arabic, session->startDate(), english, QTimeZone::utc());
            },
            arabic},
        {"review delete question",
            [&] {
                return replay::deleteConfirmationMessage(
                    arabic, session->startDate(), 60, english, QTimeZone::utc());
            },
            arabic},
        {"history delete question subject",
            [&] { return historyText::singleDeleteMessage(session.get(), analytics, english); }, arabic},
        {"history delete question goal",
            [&] { return historyText::singleDeleteMessage(session.get(), analytics, english); },
            session->goal()},
        {"history row label",
            [&] { return HistoryRowValues::make(*session, analytics, english).accessibilityLabel; }, arabic},
        {"notification", [&] { return NotificationTexts::sessionCompleteBody(arabic, true); }, arabic},
        {"weekly top subject",
            [&] {
                return WeeklyAnalyticsText::highlightText(
                    WeeklyHighlight(WeeklyHighlight::TopSubject {arabic, 3600, 2}), analytics, english);
            },
            arabic},
        {"weekly distraction",
            [&] {
                return WeeklyAnalyticsText::highlightText(
                    WeeklyHighlight(WeeklyHighlight::Distraction {arabic, 600, 2}), analytics, english);
            },
            arabic},
        {"greeting", [&] { return GreetingTexts::greeting(session->startDate(), arabic, calendar); }, arabic},
        {"celebration", [&] { return GreetingTexts::celebrationMessage(*session, arabic).headline; }, arabic},
        {"summary subtitle", [&] { return PostSessionSummaryView::subtitle(*session); }, arabic},
        {"timeline tooltip", [&] { return piece.tooltip(english, QTimeZone::utc()); }, arabic},
        {"icon label",
            [&] {
                return ActivityIconView::accessibilityLabel(
                    ActivitySourceType::application, std::nullopt, arabic);
            },
            arabic},
        {"receipt label", [&] { return ReceiptCanvasView::accessibilityLabelText(receipt); }, arabic},
        {"receipt summary", [&] { return ReceiptTexts::accessibilitySummary(receipt); }, arabic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString composed = c.text();
        EXPECT_TRUE(composed.contains(text::isolated(c.name))) << composed.toStdString();
        // Each isolate closes where it opened: nothing after it is pulled in.
        EXPECT_EQ(composed.count(leftToRightIsolate), composed.count(popDirectionalIsolate));
    }

    // What is stored, exported or named after the subject keeps it as typed.
    EXPECT_EQ(session->subject(), arabic);
    EXPECT_FALSE(ReceiptExportService::suggestedFileName(receipt).contains(leftToRightIsolate));
    EXPECT_EQ(text::isolated(QString()), QString());
}
