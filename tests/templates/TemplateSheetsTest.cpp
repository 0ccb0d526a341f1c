// The template library and editor sheets, driven through their widgets over
// the real template file in a temporary data folder.
#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/VTAlert.h"
#include "app/design/containers/WindowPlacement.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTChipButton.h"
#include "app/design/controls/VTMenu.h"
#include "app/design/controls/VTSegmentedControl.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/InMemorySessionTemplateRepository.h"
#include "app/templates/SessionTemplateDocumentCodec.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SessionTemplateEditorView.h"
#include "app/templates/view/SessionTemplateLibraryView.h"
#include "app/templates/view/SheetParts.h"
#include "common/values/Uuid.h"
#include "tests/support/ShownToolTip.h"
#include "tests/support/TestSupport.h"
#include "tests/templates/TemplateEditorFit.h"
#include "tests/templates/TemplateTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace templatetest;

namespace {

// Looks through the whole tree below `parent`, not just its direct children. A miss is recorded
// with EXPECT, since ASSERT cannot be used in a function that returns a value. The null then goes
// back to the caller, so a test that uses the result at once stops there, with the missing name
// already reported.
template<typename T> T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A null block and a block without lines both give a null string, so a comparison with the
// expected text fails with a readable message instead of crashing.
QString firstLine(const VTTextBlock* block)
{
    return block && !block->lines().isEmpty() ? block->lines().first().text : QString();
}

// The row's actions menu, as opening it builds it.
QAction* action(const QWidget* row, const char* name)
{
    // `row` must not be null, as its window is asked for before any check. The cast succeeds when
    // the library view is itself the top-level window the row sits in, which is how library()
    // shows it.
    auto* library = qobject_cast<SessionTemplateLibraryView*>(row->window());
    const QString prefix = QStringLiteral("templateRow-");
    // The row carries its template's id in its object name, after the prefix. Cutting the prefix
    // off and parsing the rest leads back to the template, so callers need to pass nothing but the
    // row widget.
    const auto id = uuid::parse(row->objectName().mid(prefix.size()));
    // The menu is asked for again on each call, so an action's text and enabled state are those of
    // the store at this moment. Do not keep an action across an operation that changes the
    // templates.
    QMenu* menu = library && id ? library->actionsMenu(*id) : nullptr;
    EXPECT_NE(menu, nullptr) << name;
    return menu ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// Gives each test a data folder of its own through XDG_DATA_HOME, which is where the default
// repository looks for its file. A test first builds a store with fileStore() or memoryStore(),
// then the sheet with library(), and checks the outcome on the widgets and, for the file store,
// through stored(). The order of the members matters: the folder exists before the variable points
// to it, and on the way out the view goes before the store it was given.
class TemplateSheetsTest : public ::testing::Test
{
protected:
    TemplateSheetsTest()
        : m_env("XDG_DATA_HOME", m_home.path())
    { }

    // The store over the real file, holding `templates` when given.
    SessionTemplateStore& fileStore(const QList<SessionTemplate>& templates = {})
    {
        // Made here and not in the constructor's initialisers because the default location depends
        // on the variable that m_env sets.
        auto repository = FileSessionTemplateRepository::makeDefault(m_clock);
        // Without templates nothing is written. The store then meets what the folder holds: no
        // file at all in a fresh test, or the one a test has put there itself beforehand.
        if (!templates.isEmpty()) {
            SessionTemplateDocument document;
            document.templates = templates;
            // An empty optional means the save succeeded. The document has to be on disk before
            // the store below is made, because the store has loaded its templates by the time its
            // constructor returns.
            EXPECT_EQ(repository->save(document), std::nullopt);
        }
        m_repository = repository;
        m_store = std::make_unique<SessionTemplateStore>(repository, m_clock);
        return *m_store;
    }

    // Keeps the repository in m_memory, so that a test can make its writes fail later, which a
    // real file does not offer. Call it before library(): replacing the store under a view would
    // leave the view with a dead reference.
    SessionTemplateStore& memoryStore(const QList<SessionTemplate>& templates)
    {
        SessionTemplateDocument document;
        document.templates = templates;
        m_memory = std::make_shared<InMemorySessionTemplateRepository>(document);
        m_store = std::make_unique<SessionTemplateStore>(m_memory, m_clock);
        return *m_store;
    }

    // What the file holds now, read afresh.
    QList<SessionTemplate> stored() const
    {
        // A second repository is used on purpose. Asking m_store would show its memory, and a
        // change that never reached the disk would go unnoticed.
        const auto result = FileSessionTemplateRepository::makeDefault(m_clock)->load();
        // A missing file and one that does not load as a document both come out as an empty list.
        // An expectation that stored() is empty therefore does not tell them apart from a saved
        // document without templates.
        if (result.kind() != SessionTemplateRepositoryLoadResult::Kind::document)
            return {};
        return result.document().templates;
    }

    // The view's callback for a chosen template appends to m_used, where tests read what was
    // handed over. The view is shown at once, so that a later check that it has closed means
    // something.
    SessionTemplateLibraryView& library(SessionTemplateStore& store)
    {
        m_library = std::make_unique<SessionTemplateLibraryView>(
            store, [this](const SessionTemplate& t) { m_used << t; });
        m_library->show();
        return *m_library;
    }

    qmtest::TemporaryFolder m_home;
    qmtest::ScopedEnv m_env;
    // One day after the creation and modification dates that makeTemplate() gives, so the present
    // is later than the stored dates.
    FakeWallClock m_clock {baseDate().addingSeconds(86400)};
    std::shared_ptr<SessionTemplatePersisting> m_repository;
    std::shared_ptr<InMemorySessionTemplateRepository> m_memory;
    std::unique_ptr<SessionTemplateStore> m_store;
    std::unique_ptr<SessionTemplateLibraryView> m_library;
    QList<SessionTemplate> m_used;
};

// No file exists here, which counts as an empty store that can be written, not as a failed load.
// So the button is enabled and the invitation stands in the list's place.
TEST_F(TemplateSheetsTest, AnEmptyWritableStoreInvitesTheFirstTemplate)
{
    auto& view = library(fileStore());
    // The named widget is a holder with the empty state somewhere inside it, hence the two
    // lookups.
    auto* empty = child<QWidget>(&view, "emptyState")->findChild<QuellmarchEmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(firstLine(empty->titleText()), QStringLiteral("No templates yet"));
    EXPECT_TRUE(child<VTButton>(&view, "newTemplateButton")->isEnabled());
    // isVisibleTo() tells whether the widget would show with the sheet, leaving aside whether the
    // window system has put the window on the screen yet.
    EXPECT_FALSE(child<QWidget>(&view, "templateList")->isVisibleTo(&view));
}

// Three templates cover the cases side by side: an open-ended one without a goal, one with a long
// duration and a goal, and a disabled one. Their positions 0, 1 and 2 also make them the first,
// middle and last row for the move actions.
TEST_F(TemplateSheetsTest, RowsShowTheirTemplatesAsStoredAndOfferOnlyPossibleMoves)
{
    // The name holds an ampersand and tags, so a label that read it as rich text would lose
    // characters and fail the comparison below.
    SessionTemplate open = makeTemplate(QStringLiteral("R&D <b>notes</b>"), 0, 1);
    open.setTimingMode(SessionTimingMode::openEnded);
    SessionTemplate long90 = makeTemplate(QStringLiteral("Long"), 1, 2);
    // 5400 seconds are 90 minutes, which the detail line must give as "1h 30m".
    long90.duration = 5400;
    long90.defaultGoal = QStringLiteral("Chapter 4");
    SessionTemplate off = makeTemplate(QStringLiteral("Off"), 2, 3);
    off.isEnabled = false;
    auto& view = library(fileStore({open, long90, off}));

    QWidget* first = view.rowFor(idNumber(1));
    QWidget* middle = view.rowFor(idNumber(2));
    QWidget* last = view.rowFor(idNumber(3));
    ASSERT_TRUE(first && middle && last);
    // User texts show exactly as typed.
    EXPECT_EQ(firstLine(child<VTTextBlock>(first, "templateName")), QStringLiteral("R&D <b>notes</b>"));
    // The characters U+2066 and U+2069 isolate the user's text, so that a subject in a
    // right-to-left script cannot reorder the separator and the duration next to it.
    EXPECT_EQ(firstLine(child<VTTextBlock>(first, "templateDetail")),
        QStringLiteral("\u2066Biology\u2069 \u00B7 Open-ended"));
    // Without a default goal the row has no goal widget at all, not a blank one. findChild is
    // called directly because child() would report the wanted null as a failure.
    EXPECT_EQ(first->findChild<VTTextBlock*>(QStringLiteral("templateGoal")), nullptr);
    // The spoken description makes up for the missing goal line by saying that a goal is added
    // before starting.
    EXPECT_EQ(child<QWidget>(first, "templateDescription")->accessibleName(),
        QStringLiteral(
            "\u2066R&D <b>notes</b>\u2069, \u2066Biology\u2069, Open-ended, Goal added before starting"));
    EXPECT_EQ(firstLine(child<VTTextBlock>(middle, "templateDetail")),
        QStringLiteral("\u2066Biology\u2069 \u00B7 1h 30m"));
    EXPECT_EQ(firstLine(child<VTTextBlock>(middle, "templateGoal")), QStringLiteral("Chapter 4"));

    // The first row cannot go up and the last cannot go down, while the middle one can do both.
    // The disabled template still moves like the others.
    EXPECT_FALSE(action(first, "moveUpAction")->isEnabled());
    EXPECT_TRUE(action(first, "moveDownAction")->isEnabled());
    EXPECT_TRUE(action(middle, "moveUpAction")->isEnabled());
    EXPECT_TRUE(action(middle, "moveDownAction")->isEnabled());
    EXPECT_TRUE(action(last, "moveUpAction")->isEnabled());
    EXPECT_FALSE(action(last, "moveDownAction")->isEnabled());

    // The disabled one: dimmed, badged, not usable, offered for enabling.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(last->graphicsEffect());
    // Fatal, as the next line reads the effect. A row without any effect is undimmed, which is
    // what the enabled first row is checked for.
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.62);
    EXPECT_EQ(first->graphicsEffect(), nullptr);
    EXPECT_EQ(child<StatusBadge>(last, "disabledBadge")->title(), QStringLiteral("Disabled"));
    EXPECT_FALSE(child<VTChipButton>(last, "useButton")->isEnabled());
    EXPECT_EQ(action(last, "enableAction")->text(), QStringLiteral("Enable"));
    EXPECT_EQ(action(first, "enableAction")->text(), QStringLiteral("Disable"));
    // The state is given as the accessible description too, since the dimming and the badge are
    // purely visual.
    EXPECT_EQ(
        child<QWidget>(last, "templateDescription")->accessibleDescription(), QStringLiteral("Disabled"));

    // Moving down goes through the store into the file.
    action(first, "moveDownAction")->trigger();
    // Read straight after the trigger, without running the event loop, so the move has to be saved
    // before the action returns. The ids go from 1, 2, 3 to 2, 1, 3.
    const auto order = stored();
    ASSERT_EQ(order.size(), 3);
    EXPECT_EQ(order.at(0).id, idNumber(2));
    EXPECT_EQ(order.at(1).id, idNumber(1));
}

// A lone row is first and last at once, so both limits apply to it.
TEST_F(TemplateSheetsTest, ASingleTemplateCannotMove)
{
    auto& view = library(fileStore({makeTemplate(QStringLiteral("Only"), 0, 1)}));
    QWidget* row = view.rowFor(idNumber(1));
    EXPECT_FALSE(action(row, "moveUpAction")->isEnabled());
    EXPECT_FALSE(action(row, "moveDownAction")->isEnabled());
}

// Checks the same fact at three levels: the flag on the action, the text colour in the option the
// menu paints with, and the pixels of the symbol. The later two would show a flag that is set but
// not drawn.
TEST_F(TemplateSheetsTest, OnlyDeleteIsDrawnAsDestructiveInARowsMenu)
{
    auto& view = library(fileStore({makeTemplate(QStringLiteral("Only"), 0, 1)}));
    QWidget* row = view.rowFor(idNumber(1));
    ASSERT_NE(row, nullptr);
    auto* menu = qobject_cast<VTMenu*>(view.actionsMenu(idNumber(1)));
    ASSERT_NE(menu, nullptr);
    const QColor red = VTPalette::red.resolved();
    int items = 0;
    for (QAction* item : menu->actions()) {
        // Separators have no text or symbol to check, and must not count towards the six items
        // expected at the end.
        if (item->isSeparator())
            continue;
        ++items;
        const bool destructive = item->objectName() == QStringLiteral("deleteAction");
        EXPECT_EQ(VTMenu::isDestructive(item), destructive) << item->text().toStdString();
        // As the menu draws it: red text for the deletion alone.
        const QStyleOptionMenuItem option = menu->itemOption(item);
        const QColor text = option.palette.color(QPalette::Active, QPalette::Text);
        EXPECT_EQ(text == red, destructive) << item->text().toStdString();
        // Its symbol in the same red, not in the text colour of the others.
        const QImage symbol = option.icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
        ASSERT_FALSE(symbol.isNull()) << item->text().toStdString();
        int inked = 0;
        int reds = 0;
        for (int y = 0; y < symbol.height(); ++y) {
            for (int x = 0; x < symbol.width(); ++x) {
                const QColor pixel = symbol.pixelColor(x, y);
                // Skips the background and the soft edges of the strokes. What is left is nearly
                // opaque, so its colour can be compared.
                if (pixel.alpha() < 200)
                    continue;
                ++inked;
                // Each channel may differ by up to 23 from the palette's red. For a channel value
                // of 200, for example, 177 to 223 is accepted.
                reds += std::abs(pixel.red() - red.red()) < 24 && std::abs(pixel.green() - red.green()) < 24
                        && std::abs(pixel.blue() - red.blue()) < 24
                    ? 1
                    : 0;
            }
        }
        // Without this a symbol with nothing drawn would pass for the deletion, because 0 of 0
        // pixels counts as all red.
        ASSERT_GT(inked, 0) << item->text().toStdString();
        // The deletion needs all its inked pixels red. For the other items one pixel of another
        // colour is enough to pass.
        EXPECT_EQ(reds == inked, destructive)
            << item->text().toStdString() << ": " << reds << " of " << inked;
    }
    // Also guards the loop itself, which would pass without a single check on an empty menu.
    EXPECT_EQ(items, 6);
}

// Goes through the ways to answer the question: the Cancel button, the two keys, and at last the
// confirmation. The file is read after each, so a deletion that ran too early would show.
TEST_F(TemplateSheetsTest, DeleteAsksFirstAndCancelKeepsTheTemplate)
{
    auto& view = library(
        fileStore({makeTemplate(QStringLiteral("Keep"), 0, 1), makeTemplate(QStringLiteral("Drop"), 1, 2)}));
    action(view.rowFor(idNumber(2)), "deleteAction")->trigger();
    ASSERT_TRUE(view.pendingDeletion().has_value());
    VTAlert* box = view.deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Delete Template?"));
    EXPECT_EQ(box->message(),
        QStringLiteral("This removes the template only. Existing and past sessions remain unchanged."));
    // The question is still open here. Triggering the action must have changed nothing in the file
    // yet.
    EXPECT_EQ(stored().size(), 2);
    child<VTButton>(box, "cancelDeleteButton")->click();
    EXPECT_FALSE(view.pendingDeletion().has_value());
    EXPECT_EQ(stored().size(), 2);
    // Return (Cancel is the default) and Escape keep it too.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Each round asks anew, as the key pressed in the round before has closed the question.
        action(view.rowFor(idNumber(2)), "deleteAction")->trigger();
        ASSERT_TRUE(view.deleteConfirmation());
        // The key goes to the alert and not to one of its buttons, so the test covers how the
        // alert itself maps Return and Escape.
        QTest::keyClick(view.deleteConfirmation(), key);
        // Lets events that the key press has queued run before the outcome is read.
        QApplication::processEvents();
        EXPECT_FALSE(view.pendingDeletion().has_value()) << key;
        EXPECT_EQ(stored().size(), 2) << key;
    }

    action(view.rowFor(idNumber(2)), "deleteAction")->trigger();
    child<VTButton>(view.deleteConfirmation(), "confirmDeleteButton")->click();
    EXPECT_FALSE(view.pendingDeletion().has_value());
    const auto left = stored();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.at(0).name, QStringLiteral("Keep"));
    // The row must be gone from the list as well as from the file. rowFor() answers null for an id
    // without a row.
    EXPECT_EQ(view.rowFor(idNumber(2)), nullptr);
}

// Choosing a template hands it to the callback and closes the sheet, but leaves the stored
// last-used date empty: the library does not count the choice as a use.
TEST_F(TemplateSheetsTest, UseHandsTheTemplateOverAndClosesWithoutMarkingIt)
{
    auto& view = library(fileStore({makeTemplate(QStringLiteral("Reading"), 0, 1)}));
    child<VTChipButton>(view.rowFor(idNumber(1)), "useButton")->click();
    ASSERT_EQ(m_used.size(), 1);
    EXPECT_EQ(m_used.at(0).id, idNumber(1));
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(stored().at(0).lastUsedDate, std::nullopt);
}

// One click has to change the file, the symbol and the wording. The name read aloud includes the
// template, as a screen reader user may meet the button without its row, while the tooltip can
// leave it out.
TEST_F(TemplateSheetsTest, FavouriteTogglesInTheFile)
{
    auto& view = library(fileStore({makeTemplate(QStringLiteral("Reading"), 0, 1)}));
    auto* star = child<VTChipButton>(view.rowFor(idNumber(1)), "favoriteButton");
    EXPECT_EQ(star->systemImage(), QStringLiteral("star"));
    EXPECT_EQ(star->accessibleName(), QStringLiteral("Add \u2066Reading\u2069 to favourites"));
    star->click();
    EXPECT_TRUE(stored().at(0).isFavorite);
    // The list was drawn again from the store.
    star = child<VTChipButton>(view.rowFor(idNumber(1)), "favoriteButton");
    // Read from the button just looked up again, not from the one clicked: that one belonged to
    // the row before the list was rebuilt.
    EXPECT_EQ(star->systemImage(), QStringLiteral("star.fill"));
    EXPECT_EQ(star->toolTip(), QStringLiteral("Remove from favourites"));
}

// Uses the repository in memory, whose writes can be switched to fail and back within the test.
TEST_F(TemplateSheetsTest, AFailedSaveShowsTheStoresSentenceUntilTheNextOperation)
{
    auto& store = memoryStore({makeTemplate(QStringLiteral("Reading"), 0, 1)});
    auto& view = library(store);
    // Switched on after the sheet is built, so that the click on the star is the first thing to
    // fail.
    m_memory->setFailWrites(true);
    child<VTChipButton>(view.rowFor(idNumber(1)), "favoriteButton")->click();
    const QString failed = QStringLiteral(
        "Vantorelle could not save the template. Your previous templates were kept unchanged.");
    EXPECT_EQ(view.operationMessage(), failed);
    // This pointer is used again at the end of the test, after a successful save. The message line
    // belongs to the sheet and outlives the rebuilding of the rows.
    auto* line = child<VTTextBlock>(&view, "operationMessage");
    EXPECT_TRUE(line->isVisibleTo(&view));
    EXPECT_EQ(firstLine(line), failed);
    // The store must not run ahead of the file: after a failed write its own copy still has the
    // old value.
    EXPECT_FALSE(store.templates().at(0).isFavorite);
    // Opening the editor leaves the message alone; a successful operation clears it.
    view.openEditor(std::nullopt);
    // Closing the editor without saving is not an operation on the templates, so it has no say in
    // the message either.
    view.editor()->reject();
    EXPECT_EQ(view.operationMessage(), failed);
    m_memory->setFailWrites(false);
    child<VTChipButton>(view.rowFor(idNumber(1)), "favoriteButton")->click();
    EXPECT_EQ(view.operationMessage(), std::nullopt);
    EXPECT_FALSE(line->isVisibleTo(&view));
}

// Fills the store to exactly 250 templates, with positions 0 to 249 and ids 1 to 250. The copy
// would be the 251st, so it is refused with the limit's sentence and the count stays.
TEST_F(TemplateSheetsTest, DuplicatingAtTheLimitShowsTheLimitAndChangesNothing)
{
    QList<SessionTemplate> many;
    for (int i = 0; i < 250; ++i)
        many << makeTemplate(QStringLiteral("Template %1").arg(i), i, i + 1);
    auto& store = memoryStore(many);
    auto& view = library(store);
    action(view.rowFor(idNumber(1)), "duplicateAction")->trigger();
    EXPECT_EQ(view.operationMessage(), QStringLiteral("Vantorelle supports up to 250 session templates."));
    EXPECT_EQ(store.templates().size(), 250);
}

// A file from a later format must not be overwritten. The sheet therefore blocks new templates and
// explains why, instead of treating the file as an empty store.
TEST_F(TemplateSheetsTest, ANewerFileMakesTheSheetReadOnly)
{
    // Opening a file for writing does not create its folders, so they are made first. The path is
    // the one the default repository uses below XDG_DATA_HOME.
    QDir().mkpath(m_home.path() + QStringLiteral("/Vantorelle/Templates"));
    QFile file(m_home.path() + QStringLiteral("/Vantorelle/Templates/session-templates-v1.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"formatVersion":3,"templates":[]})");
    // Flushes the text to disk before the store is built and reads it.
    file.close();
    // Called without templates, so it leaves the file just written alone.
    auto& store = fileStore();
    ASSERT_TRUE(store.isReadOnly());
    auto& view = library(store);
    EXPECT_FALSE(child<VTButton>(&view, "newTemplateButton")->isEnabled());
    auto* load = child<VTTextBlock>(&view, "loadMessage");
    EXPECT_EQ(firstLine(load),
        QStringLiteral("Templates use a newer local format (version 3). Update Vantorelle to edit them."));
    EXPECT_EQ(load->lines().first().systemImage, QStringLiteral("lock.fill"));
    auto* empty = child<QWidget>(&view, "emptyState")->findChild<QuellmarchEmptyState*>();
    // The list is empty here too, but the usual title would invite a template that could not be
    // saved.
    EXPECT_EQ(firstLine(empty->titleText()), QStringLiteral("Templates are unavailable in this version"));
}

// Runs the same edit twice, first rejected and then saved, so that the second half proves the
// typed name could be stored and was held back by the cancel alone.
TEST_F(TemplateSheetsTest, TheEditorChangesARowInPlaceAndCancelChangesNothing)
{
    auto& view = library(fileStore({makeTemplate(QStringLiteral("Reading"), 0, 1)}));
    action(view.rowFor(idNumber(1)), "editAction")->trigger();
    SessionTemplateEditorView* editor = view.editor();
    ASSERT_NE(editor, nullptr);
    child<QLineEdit>(editor, "nameField")->setText(QStringLiteral("Reading & notes"));
    editor->reject();
    EXPECT_EQ(stored().at(0).name, QStringLiteral("Reading"));

    action(view.rowFor(idNumber(1)), "editAction")->trigger();
    // Fetched again for the second opening. The pointer from the first belongs to an editor that
    // was already rejected.
    editor = view.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(child<VTButton>(editor, "saveButton")->text(), QStringLiteral("Save Changes"));
    child<QLineEdit>(editor, "nameField")->setText(QStringLiteral("Reading & notes"));
    // Return in the field has to act as the save button does. The file is read right after it, so
    // the save happens within the key press.
    QTest::keyClick(child<QLineEdit>(editor, "nameField"), Qt::Key_Return);
    EXPECT_EQ(stored().at(0).name, QStringLiteral("Reading & notes"));
    EXPECT_EQ(firstLine(child<VTTextBlock>(view.rowFor(idNumber(1)), "templateName")),
        QStringLiteral("Reading & notes"));
}

// Pins the values of a form opened without a template, and nothing is saved here. The break's 5
// minutes are already filled in while the field is hidden, so switching the break on shows a
// usable value.
TEST_F(TemplateSheetsTest, ANewTemplateStartsFromTheDefaultsWithFocusOnTheName)
{
    auto& store = fileStore();
    SessionTemplateEditorView editor(store, std::nullopt);
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("New Session Template"));
    EXPECT_EQ(child<QLineEdit>(&editor, "durationField")->text(), QStringLiteral("25"));
    EXPECT_EQ(child<QLineEdit>(&editor, "breakField")->text(), QStringLiteral("5"));
    EXPECT_FALSE(child<QCheckBox>(&editor, "includesBreakSwitch")->isChecked());
    EXPECT_FALSE(child<QWidget>(&editor, "breakField")->isVisibleTo(&editor));
    EXPECT_TRUE(child<QCheckBox>(&editor, "enabledSwitch")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&editor, "favoriteSwitch")->isChecked());
    // Index 0 is the timer. The segment at index 1 is the open-ended mode, which the next test
    // clicks.
    EXPECT_EQ(child<VTSegmentedControl>(&editor, "timingModePicker")->currentIndex(), 0);
    // focusWidget() gives the child that would have the focus in this window, so the check holds
    // even when the window system has not made the window active.
    EXPECT_EQ(editor.focusWidget(), child<QLineEdit>(&editor, "nameField"));
    EXPECT_EQ(child<VTButton>(&editor, "saveButton")->text(), QStringLiteral("Create Template"));
}

// First a save that the duration stops, then the same sheet corrected and saved. The spaces around
// the name and the number are there to show that texts stay as typed in the fields and are trimmed
// for the stored template.
TEST_F(TemplateSheetsTest, AFailedSaveKeepsTheSheetAndEveryTypedValue)
{
    auto& store = fileStore();
    SessionTemplateEditorView editor(store, std::nullopt);
    editor.show();
    auto* name = child<QLineEdit>(&editor, "nameField");
    auto* duration = child<QLineEdit>(&editor, "durationField");
    name->setText(QStringLiteral("  Exam revision "));
    child<QLineEdit>(&editor, "subjectField")->setText(QStringLiteral("Mathematics"));
    // A decimal comma is not taken as a number of minutes, neither as 1.5 nor as 1 or 15.
    duration->setText(QStringLiteral("1,5"));
    // Open-ended hides the duration, which is still read.
    QTest::mouseClick(child<VTSegmentedControl>(&editor, "timingModePicker"), Qt::LeftButton, {},
        child<VTSegmentedControl>(&editor, "timingModePicker")->segmentRect(1).center());
    EXPECT_FALSE(duration->isVisibleTo(&editor));
    EXPECT_TRUE(child<QWidget>(&editor, "openEndedNote")->isVisibleTo(&editor));
    child<VTButton>(&editor, "saveButton")->click();
    // The complaint is about a field that is hidden at this point, because the open-ended mode
    // does not excuse an unreadable duration.
    EXPECT_EQ(editor.validationMessage(), QStringLiteral("Choose a duration from 1 minute to 12 hours."));
    auto* message = child<VTTextBlock>(&editor, "validationMessage");
    EXPECT_TRUE(message->isVisibleTo(&editor));
    // The prefix is in the accessible name alone. On screen the message stands without it.
    EXPECT_EQ(message->accessibleName(),
        QStringLiteral("Template error: Choose a duration from 1 minute to 12 hours."));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("  Exam revision "));
    EXPECT_EQ(duration->text(), QStringLiteral("1,5"));
    EXPECT_TRUE(stored().isEmpty());

    // The field holds minutes and the template seconds: " 30 " is read as 30 and stored as 1800.
    duration->setText(QStringLiteral(" 30 "));
    child<VTButton>(&editor, "saveButton")->click();
    EXPECT_EQ(editor.validationMessage(), std::nullopt);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const auto saved = stored();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).name, QStringLiteral("Exam revision"));
    EXPECT_EQ(saved.at(0).duration, 1800);
    // The mode chosen before the failed save is still in force, and is stored as its raw text.
    EXPECT_EQ(saved.at(0).timingModeStorage, QStringLiteral("open_ended"));
}

// The editor on a common laptop's screen (1440x900): with the most it holds
// (a break, and a message of one line or of two) it shows all of it, its
// opening text included, without scrolling, creating a template or changing
// one. Run by its own ctest entry on that screen; skipped elsewhere.
using TemplateEditorOnALaptopScreen = TemplateSheetsTest;

// The alias gives this test a suite name of its own, so that a filter can pick it without the
// other sheet tests, while it keeps their fixture.
TEST_F(TemplateEditorOnALaptopScreen, ShowsAllItHoldsWithABreakAndAnError)
{
    // The available area leaves out panels and docks, so a 1440x900 screen with a panel on it is
    // skipped as well.
    const QRect free = QApplication::primaryScreen()->availableGeometry();
    if (free.size() != QSize(1440, 900))
        GTEST_SKIP() << "run on a 1440x900 screen by its own ctest entry";
    SessionTemplate other = makeTemplate(QStringLiteral("Reading"), 0, 1);
    SessionTemplate existing = makeTemplate(QStringLiteral("Exam revision"), 1, 2);
    existing.subject = QStringLiteral("Mathematics");
    existing.breakDuration = 300;
    auto& store = fileStore({other, existing});
    for (const EditorFitCase& c : editorFitCases()) {
        SCOPED_TRACE(testing::Message() << (c.editing ? "editing" : "creating") << ", name "
                                        << c.name.toStdString() << ", duration " << c.duration.toStdString());
        // A new editor for each case, so no text or message is carried over. An empty optional
        // makes it create a template, a filled one makes it edit.
        SessionTemplateEditorView editor(store, c.editing ? std::optional(existing) : std::nullopt);
        editor.show();
        // Sizes and positions are worth measuring only once the window is really on the screen,
        // hence the wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, qmtest::patientWaitMs));
        // A fatal failure inside the helper only returns from the helper. The wrapper passes it on
        // and ends the test here.
        ASSERT_NO_FATAL_FAILURE(fillAndExpectAllShown(editor, c, free));
        // Rejecting leaves the store as it was, so the next case starts from the same two
        // templates.
        editor.reject();
    }
}

TEST_F(TemplateSheetsTest, EscapeCancelsAndAReadOnlyStoreCannotBeSaved)
{
    m_memory = std::make_shared<InMemorySessionTemplateRepository>(std::nullopt);
    // Has to come before the store is made, as the store takes its read-only state from this load
    // result.
    m_memory->setLoadResultOverride(SessionTemplateRepositoryLoadResult::fromUnsupportedVersion(2));
    SessionTemplateStore readOnly(m_memory, m_clock);
    SessionTemplateEditorView editor(readOnly, std::nullopt);
    editor.show();
    auto* save = child<VTButton>(&editor, "saveButton");
    EXPECT_FALSE(save->isEnabled());
    // Name and subject are filled in and the duration has its default, so the entries give no
    // reason of their own to refuse the save.
    child<QLineEdit>(&editor, "nameField")->setText(QStringLiteral("Exam"));
    child<QLineEdit>(&editor, "subjectField")->setText(QStringLiteral("Maths"));
    QTest::keyClick(child<QLineEdit>(&editor, "nameField"), Qt::Key_Return);
    // Return must not get round the disabled button: the repository has not been asked to save
    // even once.
    EXPECT_EQ(m_memory->saveCount(), 0);
    EXPECT_TRUE(editor.isVisible());
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible());
    // Rejected is also the result a dialog starts with, so the check above, that the editor is no
    // longer visible, is the one that shows Escape worked.
    EXPECT_EQ(editor.result(), QDialog::Rejected);
}

// Cancel at the card's leading edge and the primary button at its trailing
// edge, the room between them.
TEST_F(TemplateSheetsTest, TheEditorsFooterHoldsCancelAtTheLeadingEdgeAndThePrimaryAtTheTrailing)
{
    auto& store = fileStore();
    SessionTemplateEditorView editor(store, std::nullopt);
    // A fixed width leaves plenty of room between the two buttons, which the last check relies on.
    editor.resize(620, 700);
    editor.show();
    // Lets the layout settle, so that the positions read below are final.
    QApplication::processEvents();
    auto* cancel = child<QWidget>(&editor, "cancelButton");
    auto* save = child<QWidget>(&editor, "saveButton");
    const int before = cancel->mapTo(&editor, QPoint(0, 0)).x();
    // The distance from the primary button's right edge to the editor's. If that edge is at 596 of
    // 620, for example, it is 24, and Cancel must then start at 24.
    const int after = editor.width() - save->mapTo(&editor, QPoint(save->width(), 0)).x();
    EXPECT_EQ(before, after);
    // Equal margins alone would also fit two buttons centred side by side. The wide gap rules that
    // out.
    EXPECT_GT(save->mapTo(&editor, QPoint(0, 0)).x() - (before + cancel->width()), 200);
}

} // namespace

// The tooltips that show a user's text (the setup form's chips, History's
// Filter button, a template's actions) show it as typed and on one line
// wherever the screen is wide enough for it, as Qt shows plain text; only a
// line wider than the screen is wrapped, within the screen.
TEST(PlainToolTip, ShowsTheTextAsTypedOnOneLineWhereTheScreenAllows)
{
    // A tooltip needs a widget that is on a screen. The width of that same screen is the limit for
    // the lines below.
    QWidget owner;
    owner.resize(200, 80);
    owner.show();
    QApplication::processEvents();
    const int screenWidth = owner.screen()->geometry().width();
    QString wide;
    // Measured in the tooltip's own font and grown to at least twice the screen's width, so it
    // cannot fit on one line whatever the screen or font.
    while (QFontMetrics(QToolTip::font()).horizontalAdvance(wide) < 2 * screenWidth)
        wide += QStringLiteral("Reading Biology <b>notes</b> ");
    struct Case
    {
        QString text;
        int lines; // 0: more than one, within the screen's width
    };
    const std::vector<Case> cases {
        {QStringLiteral("Use \u2066Reading\u2069: \u2066Biology\u2069, 37m 30s"), 1},
        {QStringLiteral("Use \u2066Reading & notes\u2069: \u2066Biology\u2069, 25m"), 1},
        {QStringLiteral(
             "Actions for \u2066Reading: Biology, chapters 4 to 7 and the practice questions\u2069"),
            1},
        // What Qt would take for markup.
        {QStringLiteral("<b>Notes</b> & more"), 1},
        {QStringLiteral("Use \u2066<i>Reading</i>\u2069: \u2066Biology\u2069, 37m 30s"), 1},
        {QStringLiteral("&lt;p&gt; stays as typed"), 1},
        // A line break typed is kept.
        {QStringLiteral("Classify Terminal\nClassify the current activity"), 2},
        {QStringLiteral("<u>Classify</u> Terminal\nClassify the current activity"), 2},
        {wide, 0},
        {QStringLiteral("Use ") + wide, 0},
    };
    for (const Case& c : cases) {
        // The long texts are cut to 60 characters here to keep a failure readable.
        SCOPED_TRACE(c.text.left(60).toStdString());
        owner.setToolTip(sheetparts::plainToolTip(c.text));
        const auto shown = qmtest::showToolTip(&owner);
        ASSERT_TRUE(shown);
        // Runs of spaces and line breaks count as one space on both sides, so a wrapped text still
        // matches. Texts that must not be wrapped are compared exactly below.
        EXPECT_EQ(shown->text.simplified(), c.text.simplified());
        if (c.lines > 0) {
            EXPECT_EQ(shown->lines, c.lines);
            EXPECT_EQ(shown->text, c.text);
        } else {
            EXPECT_GT(shown->lines, 1);
            EXPECT_LE(shown->size.width(), screenWidth);
        }
    }
}
