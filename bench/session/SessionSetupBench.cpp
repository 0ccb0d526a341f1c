// The setup form and the template library as a user meets them: the library
// of a full store up to its first paint, one favourite toggle through the
// real file and the redrawn list, and the compact form's first show over a
// real engine.
#include "app/design/controls/VTChipButton.h"
#include "app/session/view/SessionSetupView.h"
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/InMemorySessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SessionTemplateLibraryView.h"
#include "common/values/Uuid.h"
#include "tests/engine/EngineHarness.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

SessionTemplateDocument fullDocument()
{
    SessionTemplateDocument document;
    const Date base = Date::fromUnixSeconds(1767225600.0);
    for (int i = 0; i < SessionTemplateStore::maximumTemplateCount; ++i) {
        SessionTemplate t;
        t.id = uuid::create();
        t.name = QStringLiteral("Template number %1").arg(i);
        t.subject = QStringLiteral("Subject %1").arg(i % 17);
        if (i % 2)
            t.defaultGoal = QStringLiteral("Read the chapter, take notes and answer the questions.");
        t.duration = 900.0 * (1 + i % 6);
        t.createdDate = base;
        t.modifiedDate = base;
        t.manualSortOrder = i;
        t.isFavorite = i % 10 == 0;
        t.isEnabled = i % 7 != 0;
        document.templates.append(t);
    }
    return document;
}

struct FullStore
{
    FullStore()
    {
        repository = std::make_shared<FileSessionTemplateRepository>(dir.path(), clock);
        repository->save(fullDocument());
        store = std::make_unique<SessionTemplateStore>(repository, clock);
    }

    QTemporaryDir dir;
    FakeWallClock clock {Date::fromUnixSeconds(1767300000.0)};
    std::shared_ptr<FileSessionTemplateRepository> repository;
    std::unique_ptr<SessionTemplateStore> store;
};

// Building the sheet for 250 templates, showing it and painting it once.
void BM_LibraryFullStoreToFirstPaint(benchmark::State& state)
{
    FullStore full;
    for (auto _ : state) {
        SessionTemplateLibraryView view(*full.store, {});
        view.resize(720, 620);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.grab().size());
        view.hide();
    }
}
BENCHMARK(BM_LibraryFullStoreToFirstPaint)->Unit(benchmark::kMillisecond);

// One click on a row's star: the store validates, writes the file and
// publishes; the list is drawn again and painted.
void BM_LibraryFavouriteToggle(benchmark::State& state)
{
    FullStore full;
    SessionTemplateLibraryView view(*full.store, {});
    view.resize(720, 620);
    view.show();
    QCoreApplication::processEvents();
    const QUuid id = full.store->templates().at(1).id;
    for (auto _ : state) {
        auto* star = view.rowFor(id)->findChild<VTChipButton*>(QStringLiteral("favoriteButton"));
        star->click();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.grab().size());
    }
}
BENCHMARK(BM_LibraryFavouriteToggle)->Unit(benchmark::kMillisecond);

// The same without the disk: what the sheet itself costs of a toggle.
void BM_LibraryFavouriteToggleWithoutDisk(benchmark::State& state)
{
    FakeWallClock clock(Date::fromUnixSeconds(1767300000.0));
    auto repository = std::make_shared<InMemorySessionTemplateRepository>(fullDocument());
    SessionTemplateStore store(repository, clock);
    SessionTemplateLibraryView view(store, {});
    view.resize(720, 620);
    view.show();
    QCoreApplication::processEvents();
    const QUuid id = store.templates().at(1).id;
    for (auto _ : state) {
        auto* star = view.rowFor(id)->findChild<VTChipButton*>(QStringLiteral("favoriteButton"));
        star->click();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.grab().size());
    }
}
BENCHMARK(BM_LibraryFavouriteToggleWithoutDisk)->Unit(benchmark::kMillisecond);

// The compact form as the Today card or the tray panel first shows it.
void BM_CompactFormFirstShow(benchmark::State& state)
{
    enginetest::EngineHarness engine;
    FullStore full;
    SessionManager& manager = engine.build();
    for (auto _ : state) {
        std::unique_ptr<SessionSetupView> form(
            makeCompactSessionSetupView({manager, *full.store, engine.preferences}));
        form->resize(420, 520);
        form->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form->grab().size());
    }
}
BENCHMARK(BM_CompactFormFirstShow)->Unit(benchmark::kMillisecond);

} // namespace
