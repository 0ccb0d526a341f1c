// The session setup form, the template library and the template editor in
// light and dark, over a real engine and template file in a temporary folder.
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTPalette.h"
#include "app/session/view/SessionSetupView.h"
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/InMemorySessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SessionTemplateEditorView.h"
#include "app/templates/view/SessionTemplateLibraryView.h"
#include "common/values/Uuid.h"
#include "tests/engine/EngineHarness.h"
#include "tests/screens/ScreenshotWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <functional>

namespace {

// Puts the setup form, the template library and the template editor into chosen states and has the
// ScreenshotWriter take each in light and dark. A Setup joins an engine harness to a template
// store whose file is written before the store is made. writeForm() builds a form on that Setup,
// shows it, lets an optional callback drive it and then takes the pictures. Blocks have their own
// Setup or store, so what one saves or starts does not reach the next.
const QString area = QStringLiteral("setup");

// The form sits on the content colour, as the Today card and the tray panel
// give it.
class Backdrop : public QWidget
{
public:
    // The content becomes a child of the backdrop and is deleted with it. The margin of 24 lies
    // inside the picture's size, so a form in a 380-wide picture gets 332.
    explicit Backdrop(QWidget* content)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::cardBackground.resolved());
    }
};

// Both dates come from the harness's fixed time and are equal, as for a template never edited.
// Only the id differs from run to run.
SessionTemplate makeTemplate(const QString& name, const QString& subject, double duration, std::int64_t order)
{
    SessionTemplate t;
    t.id = uuid::create();
    t.name = name;
    t.subject = subject;
    t.duration = duration;
    t.createdDate = enginetest::wallAt(0);
    t.modifiedDate = t.createdDate;
    t.manualSortOrder = order;
    return t;
}

// Eleven templates from the two lists plus one with a long name make the twelve. The lists are
// read by the same index, so a name added to one needs a subject in the other.
QList<SessionTemplate> dozen()
{
    QList<SessionTemplate> list;
    // The ampersand in "Reading & notes" matters: Qt reads a single one in menu and button text as
    // a shortcut mark, so it shows whether the name is escaped there.
    const QStringList names {QStringLiteral("Exam revision"), QStringLiteral("Reading & notes"),
        QStringLiteral("Lab report"), QStringLiteral("Vocabulary drill"), QStringLiteral("Past papers"),
        QStringLiteral("Problem set"), QStringLiteral("Essay outline"), QStringLiteral("Lecture review"),
        QStringLiteral("Flashcards"), QStringLiteral("Group project"), QStringLiteral("Thesis chapter")};
    const QStringList subjects {QStringLiteral("Mathematics"), QStringLiteral("Biology"),
        QStringLiteral("Chemistry"), QStringLiteral("Spanish"), QStringLiteral("Physics"),
        QStringLiteral("Statistics"), QStringLiteral("History"), QStringLiteral("Economics"),
        QStringLiteral("Japanese"), QStringLiteral("Design"), QStringLiteral("Linguistics")};
    for (int i = 0; i < names.size(); ++i) {
        // Durations run through 900 to 5400 seconds in steps of 900 and start over: index 5 gets
        // 5400, index 6 gets 900 again.
        SessionTemplate t = makeTemplate(names.at(i), subjects.at(i), 900.0 * (1 + i % 6), i);
        // Indexes 0, 3, 6 and 9 get a goal, naming chapters 2, 5, 8 and 11; the others have none.
        if (i % 3 == 0)
            t.defaultGoal
                = QStringLiteral("Finish the practice questions at the end of chapter %1").arg(i + 2);
        list << t;
    }
    // These indexes follow the order of the names above, so reordering them moves the favourite,
    // open-ended, disabled and break cases to other templates.
    list[0].isFavorite = true;
    list[3].isFavorite = true;
    list[2].setTimingMode(SessionTimingMode::openEnded);
    list[5].isEnabled = false;
    list[7].breakDuration = 600;
    // Sort order 11 follows the loop's 0 to 10.
    list << makeTemplate(
        QStringLiteral("An eighty-character template name that fills the whole row of the library ok"),
        QStringLiteral("Comparative literature and the history of ideas"), 5400, 11);
    return list;
}

// An engine and a template store over a temporary data folder.
struct Setup
{
    explicit Setup(const QList<SessionTemplate>& templates)
    {
        auto repository = FileSessionTemplateRepository::makeDefault(engine.wall);
        // With no templates nothing is saved, so the store starts as it would for a new user and
        // not from a saved empty document.
        if (!templates.isEmpty()) {
            SessionTemplateDocument document;
            document.templates = templates;
            repository->save(document);
        }
        store = std::make_unique<SessionTemplateStore>(repository, engine.wall);
    }

    // Builds the engine on first use and returns the same manager afterwards. Preferences set
    // between making a Setup and its first form are therefore in place before the build, and the
    // library and editor pictures, which need only the store, never build one.
    SessionManager& manager() { return engine.manager ? *engine.manager : engine.build(); }

    // Declared before the store, so the clock the store was given outlives it.
    enginetest::EngineHarness engine;
    std::unique_ptr<SessionTemplateStore> store;
};

void writeForm(ScreenshotWriter& writer, const QString& name, Setup& setup, QSize size,
    const std::function<void(SessionSetupView&)>& prepare = {})
{
    auto* form = makeCompactSessionSetupView({setup.manager(), *setup.store, setup.engine.preferences});
    Backdrop backdrop(form);
    backdrop.resize(size);
    // The form is shown and pending events are handled before the callback, so that it acts on a
    // form already laid out, as a user would.
    backdrop.show();
    QCoreApplication::processEvents();
    if (prepare)
        prepare(*form);
    writer.writeLightAndDark(area, name, &backdrop, size);
}

} // namespace

void writeSessionSetupScreens(ScreenshotWriter& writer)
{
    {
        Setup fresh({});
        writeForm(writer, QStringLiteral("form-fresh"), fresh, {760, 420});
    }
    {
        Setup remembered(dozen());
        auto& prefs = remembered.engine.preferences;
        // Set before the first writeForm() call, which builds the engine. The default duration of
        // 2250 seconds is 37.5 minutes, not a whole number of minutes.
        prefs.setRememberLastSubject(true);
        prefs.setRememberLastGoal(true);
        prefs.setRememberLastDuration(true);
        prefs.setDefaultSubject(QStringLiteral("Organic chemistry"));
        prefs.setDefaultGoal(QStringLiteral("Chapter 4 practice problems"));
        prefs.setDefaultDuration(2250);
        writeForm(writer, QStringLiteral("form-remembered"), remembered, {760, 460});
        // Each writeForm() call makes a new form, so the template applied here is not carried over
        // by the form itself.
        writeForm(writer, QStringLiteral("form-template-applied"), remembered, {760, 460},
            [&](SessionSetupView& form) { form.applyTemplate(remembered.store->templates().at(1)); });
        writeForm(writer, QStringLiteral("form-narrow-menus"), remembered, {380, 640});
        // A long template's name in the folded menu, shortened with "…".
        writeForm(writer, QStringLiteral("form-narrow-long-template"), remembered, {380, 640},
            [&](SessionSetupView& form) { form.applyTemplate(remembered.store->templates().last()); });
    }
    {
        Setup longSubject({});
        writeForm(
            writer, QStringLiteral("form-long-subject"), longSubject, {760, 420}, [](SessionSetupView& form) {
                auto* subject = form.findChild<QLineEdit*>(QStringLiteral("subjectField"));
                // The ampersand and the tags are there because Qt widgets can take such text as a
                // shortcut mark or as rich text.
                subject->setText(QString(200, u'x').replace(0, 58,
                    QStringLiteral("Advanced topics in quantum field theory & <b>renormalisation</b>")));
                // QLineEdit emits textEdited only for a user's typing, not for setText(), so the
                // signal is sent by hand. The cursor then goes to the start so that the field
                // shows the beginning of the text.
                emit subject->textEdited(subject->text());
                subject->setCursorPosition(0);
            });
    }
    {
        Setup refused({});
        writeForm(writer, QStringLiteral("form-error"), refused, {760, 460}, [](SessionSetupView& form) {
            auto* subject = form.findChild<QLineEdit*>(QStringLiteral("subjectField"));
            subject->setText(QStringLiteral("Physics"));
            emit subject->textEdited(subject->text());
            // The two calls follow each other on the same form, and the picture shows what it says
            // after the second.
            form.startSession();
            form.startSession();
        });
    }
    {
        Setup library(dozen());
        SessionTemplateLibraryView view(*library.store, {});
        writer.writeLightAndDark(area, QStringLiteral("library-dozen"), &view, {720, 1180});
    }
    {
        // "Delete Template?" as the library opens it over itself.
        Setup library(dozen());
        SessionTemplateLibraryView view(*library.store, {});
        view.resize(720, 620);
        view.show();
        // The call must return with the dialog still open, since the dialog is then looked up by
        // its object name among the view's children. A missing one is recorded as a failed
        // picture.
        view.requestDeletion(library.store->templates().constFirst());
        if (auto* alert = view.findChild<QDialog*>(QStringLiteral("deleteConfirmation"))) {
            writer.writeOpenedSheet(area, QStringLiteral("library-delete-alert"), alert);
            alert->close();
        } else {
            writer.fail(area, QStringLiteral("library-delete-alert"), QStringLiteral("no alert"));
        }
        view.hide();
    }
    {
        Setup empty({});
        SessionTemplateLibraryView view(*empty.store, {});
        writer.writeLightAndDark(area, QStringLiteral("library-empty"), &view, {720, 620});
    }
    {
        auto repository = std::make_shared<InMemorySessionTemplateRepository>(std::nullopt);
        // Has to be set before the store is made, so that the store's first load already meets the
        // unsupported version.
        repository->setLoadResultOverride(SessionTemplateRepositoryLoadResult::fromUnsupportedVersion(3));
        FakeWallClock clock(enginetest::wallAt(0));
        SessionTemplateStore store(repository, clock);
        SessionTemplateLibraryView view(store, {});
        writer.writeLightAndDark(area, QStringLiteral("library-read-only"), &view, {720, 620});
    }
    {
        Setup editor({});
        // With no template given, the editor starts on a new one.
        SessionTemplateEditorView create(*editor.store, std::nullopt);
        writer.writeLightAndDark(area, QStringLiteral("editor-create"), &create, {580, 900});
        SessionTemplateEditorView failed(*editor.store, std::nullopt);
        failed.findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Exam revision"));
        failed.findChild<QLineEdit*>(QStringLiteral("subjectField"))->setText(QStringLiteral("Mathematics"));
        // Name and subject are filled in first, which leaves the duration text as the entry in
        // question. This picture is 60 taller than the one before.
        failed.findChild<QLineEdit*>(QStringLiteral("durationField"))->setText(QStringLiteral("1,5"));
        failed.save();
        writer.writeLightAndDark(area, QStringLiteral("editor-failed-save"), &failed, {580, 960});
    }
}
