/*
 * Times a session template store filled to its limit: loading it from a file, changing one
 * favourite with and without the disk, and picking shortcuts. Each benchmark fills a repository
 * from fullDocument() before its timed loop and builds the store on it, inside the loop only where
 * loading is what is measured. A fixed clock gives the stores the same current time in each run.
 */
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/InMemorySessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "common/time/FakeWallClock.h"
#include "common/values/Uuid.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A full library: 250 templates with goals of realistic length.
SessionTemplateDocument fullDocument()
{
    SessionTemplateDocument document;
    const Date base = Date::fromUnixSeconds(1767225600.0);
    for (int i = 0; i < SessionTemplateStore::maximumTemplateCount; ++i) {
        SessionTemplate t;
        t.id = uuid::create();
        t.name = QStringLiteral("Template number %1").arg(i);
        t.subject = QStringLiteral("Subject %1").arg(i % 17);
        t.defaultGoal = QStringLiteral("Read the chapter, take notes and answer the questions. ").repeated(3);
        t.duration = 1500.0;
        t.createdDate = base;
        t.modifiedDate = base;
        // Uses are one minute apart, so no two templates tie; the last lies 249 x 60 = 14,940 s
        // after the base, well before fixedNow, which is 74,400 s after it.
        t.lastUsedDate = base.addingSeconds(i * 60.0);
        t.manualSortOrder = i;
        // Templates 0, 10, 20 and so on to 240 are favourites, 25 of 250.
        t.isFavorite = i % 10 == 0;
        document.templates.append(t);
    }
    return document;
}

const FakeWallClock fixedNow(Date::fromUnixSeconds(1767300000.0));

// Building the store reads, decodes and validates the whole file.
void BM_LoadFullFile(benchmark::State& state)
{
    QTemporaryDir dir;
    auto repo = std::make_shared<FileSessionTemplateRepository>(dir.path(), fixedNow);
    repo->save(fullDocument());
    for (auto _ : state) {
        SessionTemplateStore store(repo, fixedNow);
        benchmark::DoNotOptimize(store.templates().size());
    }
}
BENCHMARK(BM_LoadFullFile)->Unit(benchmark::kMillisecond);

// One change on a full store: validation of the whole list without the disk.
void BM_ChangeFullStoreInMemory(benchmark::State& state)
{
    auto repo = std::make_shared<InMemorySessionTemplateRepository>(fullDocument());
    SessionTemplateStore store(repo, fixedNow);
    // The identifier is copied, so later changes to the list do not affect which template is
    // meant; the position needs at least 126 templates.
    const QUuid id = store.templates().at(125).id;
    bool favourite = false;
    for (auto _ : state) {
        // Flipping makes each call ask for the opposite of the one before, so the loop does not
        // repeat a value already set.
        favourite = !favourite;
        benchmark::DoNotOptimize(store.setFavorite(id, favourite));
    }
}
BENCHMARK(BM_ChangeFullStoreInMemory)->Unit(benchmark::kMillisecond);

// The same change written through to the file (encode, write, flush, rename).
void BM_ChangeFullStoreOnDisk(benchmark::State& state)
{
    QTemporaryDir dir;
    auto repo = std::make_shared<FileSessionTemplateRepository>(dir.path(), fixedNow);
    repo->save(fullDocument());
    SessionTemplateStore store(repo, fixedNow);
    const QUuid id = store.templates().at(125).id;
    bool favourite = false;
    for (auto _ : state) {
        favourite = !favourite;
        benchmark::DoNotOptimize(store.setFavorite(id, favourite));
    }
}
BENCHMARK(BM_ChangeFullStoreOnDisk)->Unit(benchmark::kMillisecond);

void BM_ShortcutsOfFullStore(benchmark::State& state)
{
    auto repo = std::make_shared<InMemorySessionTemplateRepository>(fullDocument());
    // Built once, since only the selection is timed.
    SessionTemplateStore store(repo, fixedNow);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.shortcutTemplates(3));
}
BENCHMARK(BM_ShortcutsOfFullStore)->Unit(benchmark::kMicrosecond);

} // namespace
