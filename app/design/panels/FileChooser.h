#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// What a save panel shows. Every field but the title may stay empty: the
// accept button then keeps the platform's own label, no filter is set and the
// panel starts in the folder it last used.
struct FileChooserRequest
{
    QString title;
    // The confirm button ("Save PNG"); empty keeps the platform's label.
    QString acceptLabel;
    // The name field's preset, for example "Vantorelle Sessions.json".
    QString suggestedName;
    // One filter in QFileDialog's syntax, for example "JSON (*.json)".
    QString nameFilter;
    // Added to a chosen name that has no suffix of its own, without the dot.
    QString defaultSuffix;
    QString startDirectory;
};

// Where the panels start: the folder of the file last saved or opened through
// one of them, else the request's own start folder, else the home folder; a
// folder that is gone, that this user cannot list, or that is one of the
// kernel's pseudo-file folders (/proc, /sys, /dev) is passed over. The app
// keeps that folder across launches through `recall` and `keep`; without them
// it is kept while the program runs.
struct FileChooserFolderMemory
{
    std::function<QString()> recall;
    std::function<void(const QString& folder)> keep;
};
void setFileChooserFolderMemory(FileChooserFolderMemory memory);
QString fileChooserStartFolder(const FileChooserRequest& request);
// Called by a panel's caller once the file it was given was written, or read
// as what it should be: only then is its folder where later panels start. A
// panel's answer alone keeps nothing, as the save there may still fail.
void keepFileChooserFolderOf(const QString& file);

// Chooses where a file goes. It only asks: the caller writes the file, so the
// write's own error reaches the caller's message unchanged.
class FileChooser
{
public:
    using Completion = std::function<void(std::optional<QString> path)>;

    virtual ~FileChooser() = default;

    // Shows a save panel that does not block the rest of the app and returns
    // at once. `done` runs exactly once on the main thread: with the chosen
    // absolute path, or with nothing when the user cancelled or the panel was
    // closed another way.
    virtual void chooseSaveLocation(const FileChooserRequest& request, QWidget* parent, Completion done) = 0;

    // Shows an open panel the same way for one existing file (no folders,
    // no several files); `done` as above. The request's name fields are
    // unused.
    virtual void chooseExistingFile(const FileChooserRequest& request, QWidget* parent, Completion done) = 0;
};

// Qt's own save dialog, free-standing (not window-modal), asking before it
// replaces an existing file; deleted once answered. It lists folders without
// opening any file in them: types and icons come from the names. The
// completion is posted to the event loop, so it runs after the dialog has
// finished handling the key or click that closed it: the caller may show
// sheets and spin the event loop there.
class QtFileChooser final : public FileChooser
{
public:
    void chooseSaveLocation(const FileChooserRequest& request, QWidget* parent, Completion done) override;
    void chooseExistingFile(const FileChooserRequest& request, QWidget* parent, Completion done) override;
};

// A chooser that answers when the test says so: the pending request and its
// completion stay here until `answer` or `cancel`.
class FakeFileChooser final : public FileChooser
{
public:
    void chooseSaveLocation(const FileChooserRequest& request, QWidget* parent, Completion done) override;
    void chooseExistingFile(const FileChooserRequest& request, QWidget* parent, Completion done) override;

    enum class Panel { save, open };

    bool isOpen() const { return static_cast<bool>(m_pending); }
    // Which kind of panel the last request asked for.
    Panel lastPanel() const { return m_lastPanel; }
    const FileChooserRequest& lastRequest() const { return m_lastRequest; }
    QWidget* lastParent() const { return m_lastParent; }
    int requestCount() const { return m_requestCount; }

    // Once set, every request is answered at once with this path (an empty
    // optional inside: cancelled) instead of staying open.
    void setImmediateAnswer(std::optional<std::optional<QString>> answer) { m_immediate = std::move(answer); }

    // Answers the open request; returns false when none is open.
    bool answer(const QString& path);
    bool cancel();

private:
    bool finish(std::optional<QString> path);
    void request(Panel panel, const FileChooserRequest& request, QWidget* parent, Completion done);

    FileChooserRequest m_lastRequest;
    Panel m_lastPanel = Panel::save;
    QPointer<QWidget> m_lastParent;
    Completion m_pending;
    int m_requestCount = 0;
    std::optional<std::optional<QString>> m_immediate;
};
