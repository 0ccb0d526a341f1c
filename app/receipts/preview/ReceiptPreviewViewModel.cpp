/*
 * Turns a receipt source into content, the content into a preview image, and either of these into
 * a saved, copied or shared file. Control runs one way: a change of options rebuilds the content
 * and then the image, while a change of style redraws the image alone. The four actions do not
 * reuse the preview but render the content afresh at the export scale, and they do nothing when
 * there is no content. Results reach the window through the private setters, which store a value
 * and then emit its signal. Saves and exports run in two halves, with the saving flag raised at
 * the start and lowered when the outcome is reported.
 */
#include "app/receipts/preview/ReceiptPreviewViewModel.h"

#include "app/design/panels/FileChooser.h"
#include "app/platform/linux/sharing/DesktopFileSharing.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "app/receipts/ReceiptBuilder.h"
#include "app/receipts/preview/ReceiptExportService.h"
#include "app/receipts/preview/ReceiptShareRemovals.h"
#include "app/receipts/view/ReceiptRenderer.h"
#include "common/files/AppPaths.h"
#include "common/time/WallClockProviding.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace {

// Only the on-screen preview uses this scale; save, export, copy and share all render at
// exportScale.
constexpr double previewScale = 1.0;
constexpr double exportScale = 2.0;

// The desktop's own save panel and sharing, made once and removed with the
// application.
class DesktopReceiptPlatform final : public QObject
{
public:
    using QObject::QObject;
    QtFileChooser chooser;
    platform::DesktopFileSharing sharing;

    static DesktopReceiptPlatform& instance()
    {
        // The QPointer turns null when the application object deletes its child, so a later call
        // under a new application makes a fresh instance instead of returning a dangling one.
        static QPointer<DesktopReceiptPlatform> shared;
        if (!shared)
            shared = new DesktopReceiptPlatform(QCoreApplication::instance());
        return *shared;
    }
};

} // namespace

std::shared_ptr<ReceiptPreviewViewModel> ReceiptPreviewViewModel::make(
    ReceiptPreviewSource source, ReceiptPreviewServices services)
{
    // The constructor is private, which rules out std::make_shared. The shared pointer must exist
    // before any export starts, because startExport relies on weak_from_this.
    std::shared_ptr<ReceiptPreviewViewModel> model(
        new ReceiptPreviewViewModel(std::move(source), std::move(services)));
    return model;
}

ReceiptPreviewViewModel::ReceiptPreviewViewModel(ReceiptPreviewSource source, ReceiptPreviewServices services)
    : m_source(std::move(source))
    , m_services(std::move(services))
{
    // Desktop services fill only the gaps. When the caller passes both a chooser and a sharing
    // object, the shared desktop instance is never created from here.
    if (!m_services.fileChooser)
        m_services.fileChooser = &DesktopReceiptPlatform::instance().chooser;
    if (!m_services.sharing)
        m_services.sharing = &DesktopReceiptPlatform::instance().sharing;
    if (!m_services.clipboard)
        m_services.clipboard = QGuiApplication::clipboard();
    if (!m_services.removals)
        m_services.removals = &ReceiptShareRemovals::application(m_services.monotonicClock);
    // Called even though the chooser is already stored, because this also installs the default PNG
    // save operation.
    setFileChooser(m_services.fileChooser);

    m_theme = readTheme(m_services.defaults);
    // A default-constructed set of options supplies the fallback for each key that has no stored
    // value.
    const ReceiptContentOptions defaults;
    m_options.includeStudyGoal = readFlag(m_services.defaults, includeGoalKey, defaults.includeStudyGoal);
    m_options.includeExactTimes
        = readFlag(m_services.defaults, includeExactTimesKey, defaults.includeExactTimes);
    m_options.includeBranding = readFlag(m_services.defaults, includeBrandingKey, defaults.includeBranding);
    m_options.includeSubjectSummary
        = readFlag(m_services.defaults, includeSubjectSummaryKey, defaults.includeSubjectSummary);
    // Comes last because building needs the services, style and options read above. Nobody is
    // connected yet, so callers read the first result from the getters, not from signals.
    rebuildContent();
}

ReceiptPreviewViewModel::~ReceiptPreviewViewModel()
{
    // The menu is a child of its anchor and may already have gone with it; the QPointer is then
    // null and the delete does nothing.
    delete m_sharingPicker.data();
}

void ReceiptPreviewViewModel::setFileChooser(FileChooser* chooser)
{
    m_services.fileChooser = chooser;
    // Replaces whatever save operation was set before, so a custom one must be set after the
    // chooser. The lambda reads the chooser and the panel parent when it runs, not when it is
    // made.
    m_saveOperation
        = [this](const RenderedReceipt& receipt, const ReceiptContent& content, ReceiptSaveCompletion done) {
              ReceiptExportService::saveWithPanel(
                  *m_services.fileChooser, m_panelParent, receipt, content, std::move(done));
          };
}

ReceiptKind ReceiptPreviewViewModel::kind() const
{
    if (std::holds_alternative<DailyReceiptSource>(m_source))
        return ReceiptKind::daily;
    if (std::holds_alternative<WeeklyReceiptSource>(m_source))
        return ReceiptKind::weekly;
    return ReceiptKind::session;
}

bool ReceiptPreviewViewModel::readFlag(const UserDefaults& defaults, const QString& key, bool fallback)
{
    const std::optional<nlohmann::json> value = defaults.value(key);
    if (!value)
        return fallback;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0.0;
    if (value->is_string()) {
        const QString text = QString::fromStdString(value->get<std::string>()).toLower();
        return text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("1");
    }
    // A stored null, array or object reads as false, not as the fallback, which is only for a
    // missing key. So "YES" gives true, 0.5 gives true, and "on" or an empty list gives false.
    return false;
}

ReceiptTheme ReceiptPreviewViewModel::readTheme(const UserDefaults& defaults)
{
    // Only the exact text "dark" is the dark style; "minimal" reads as paper.
    const std::optional<QString> stored = defaults.stringValue(themeKey);
    return stored == QStringLiteral("dark") ? ReceiptTheme::dark : ReceiptTheme::light;
}

void ReceiptPreviewViewModel::setTheme(ReceiptTheme theme)
{
    // Written even when the style is unchanged, so a choice equal to the default still becomes a
    // stored one.
    m_services.defaults.setString(themeKey, QString::fromLatin1(rawValueView(theme)));
    if (m_theme != theme) {
        m_theme = theme;
        emit themeChanged();
    }
    refreshPreview();
}

void ReceiptPreviewViewModel::setOptions(const ReceiptContentOptions& options)
{
    m_services.defaults.setBool(includeGoalKey, options.includeStudyGoal);
    m_services.defaults.setBool(includeExactTimesKey, options.includeExactTimes);
    m_services.defaults.setBool(includeBrandingKey, options.includeBranding);
    m_services.defaults.setBool(includeSubjectSummaryKey, options.includeSubjectSummary);
    if (!(m_options == options)) {
        m_options = options;
        emit optionsChanged();
    }
    // Runs for equal options too, which lets a daily receipt pick up the current time.
    rebuildContent();
}

void ReceiptPreviewViewModel::rebuildContent()
{
    struct Build
    {
        const ReceiptPreviewViewModel& model;
        Result<ReceiptContent, ReceiptBuildError> operator()(const SessionReceiptSource& s) const
        {
            return ReceiptBuilder::sessionReceipt(s.input, model.m_options);
        }
        Result<ReceiptContent, ReceiptBuildError> operator()(const DailyReceiptSource& s) const
        {
            // "Now" is read at each rebuild.
            return ReceiptBuilder::dailyReceipt(
                s.day, s.inputs, model.m_options, model.m_services.wallClock.now(), s.calendar);
        }
        Result<ReceiptContent, ReceiptBuildError> operator()(const WeeklyReceiptSource& s) const
        {
            return ReceiptBuilder::weeklyReceipt(s.week, model.m_options);
        }
    };
    // The overload is picked by the source's type, so a new kind of source does not compile until
    // Build handles it. kind() gives no such warning: it would report the new source as a session.
    auto built = std::visit(Build {*this}, m_source);
    if (!built) {
        // Dropping the old content also disarms the four actions, so a receipt that no longer
        // matches the options cannot be saved or shared.
        setContent(std::nullopt);
        setPreviewImage(std::nullopt);
        setErrorMessage(errorDescription(built.error()));
        return;
    }
    setContent(built.value());
    // The old error is cleared before rendering; the other way round, this would wipe an error
    // that refreshPreview has just set.
    setErrorMessage(std::nullopt);
    refreshPreview();
}

void ReceiptPreviewViewModel::refreshPreview()
{
    if (!m_content) {
        setPreviewImage(std::nullopt);
        return;
    }
    const auto rendered = ReceiptRenderer::render(*m_content, m_theme, previewScale);
    QImage image;
    // A failed decode is reset to a null image, so the check below covers both kinds of failure.
    // The renderer's own error is reported if there is one, otherwise invalidPNG. The content
    // stays in either case.
    if (rendered && !image.loadFromData(rendered.value().pngData, "png"))
        image = QImage();
    if (!rendered || image.isNull()) {
        setPreviewImage(std::nullopt);
        setErrorMessage(errorDescription(rendered ? ReceiptRenderError::invalidPNG : rendered.error()));
        return;
    }
    setPreviewImage(std::move(image));
}

void ReceiptPreviewViewModel::savePNG()
{
    startExport(Export::png);
}

void ReceiptPreviewViewModel::exportPDF()
{
    startExport(Export::pdf);
}

void ReceiptPreviewViewModel::startExport(Export kind)
{
    // A second save or export during the first is dropped, not queued.
    if (!m_content || m_isSaving)
        return;
    setSaving(true);
    // What is saved is fixed now; later changes of style or options do not reach it.
    const ReceiptContent content = *m_content;
    const ReceiptTheme theme = m_theme;
    std::weak_ptr<ReceiptPreviewViewModel> weak = weak_from_this();
    // The work waits for the next turn of the event loop, so the caller returns first with the
    // saving flag already up. Until then only a weak pointer is held: if the model goes away
    // before the turn comes, nothing is rendered and no panel opens.
    QTimer::singleShot(0, QCoreApplication::instance(), [weak, kind, content, theme] {
        const std::shared_ptr<ReceiptPreviewViewModel> self = weak.lock();
        if (!self)
            return;
        const auto rendered = ReceiptRenderer::render(content, theme, exportScale);
        if (!rendered) {
            self->setErrorMessage(errorDescription(rendered.error()));
            self->setSaving(false);
            return;
        }
        // The completion holds the model until the export ends.
        auto done = [self, kind](const ReceiptSaveResult& result) { self->finishExport(kind, result); };
        // Only the PNG path goes through the replaceable save operation; PDF export always asks
        // the file chooser.
        if (kind == Export::png)
            self->m_saveOperation(rendered.value(), content, std::move(done));
        else
            ReceiptExportService::savePDFWithPanel(*self->m_services.fileChooser, self->m_panelParent,
                rendered.value(), content, std::move(done));
    });
}

void ReceiptPreviewViewModel::finishExport(Export kind, const ReceiptSaveResult& result)
{
    // A failure leaves the earlier feedback text in place and changes only the error.
    if (!result) {
        setErrorMessage(result.error());
        setSaving(false);
        return;
    }
    // An outcome other than saved is not an error: both texts are cleared. The saving flag drops
    // last, so listeners to isSavingChanged already see the final texts.
    if (result.value().kind == ReceiptSaveOutcome::Kind::saved)
        setFeedbackMessage(kind == Export::png ? pngSavedMessage : pdfExportedMessage);
    else
        setFeedbackMessage(std::nullopt);
    setErrorMessage(std::nullopt);
    setSaving(false);
}

void ReceiptPreviewViewModel::copyImage()
{
    if (!m_content)
        return;
    const auto rendered = ReceiptRenderer::render(*m_content, m_theme, exportScale);
    if (!rendered) {
        setErrorMessage(errorDescription(rendered.error()));
        return;
    }
    if (!m_services.clipboard) {
        setErrorMessage(errorDescription(ReceiptRenderError::clipboardFailed));
        return;
    }
    // A returned value here means failure; an empty one means the image was copied.
    if (const auto failure
        = ReceiptExportService::copyToPasteboard(rendered.value(), *m_services.clipboard)) {
        setErrorMessage(errorDescription(*failure));
        return;
    }
    setFeedbackMessage(copiedMessage);
    setErrorMessage(std::nullopt);
}

QString ReceiptPreviewViewModel::sharingRoot() const
{
    // Picks the base folder in the same order as share(), a given folder first and the private one
    // otherwise. The two must stay alike for this to name the place where shares go.
    const std::optional<QString> base
        = m_services.temporaryFolder ? m_services.temporaryFolder : paths::privateTemporaryDirectory();
    return base ? ReceiptExportService::sharingRoot(*base) : QString();
}

void ReceiptPreviewViewModel::share(QWidget* anchor)
{
    if (!m_content)
        return;
    const auto rendered = ReceiptRenderer::render(*m_content, m_theme, exportScale);
    if (!rendered) {
        setErrorMessage(errorDescription(rendered.error()));
        return;
    }
    const std::optional<QString> base
        = m_services.temporaryFolder ? m_services.temporaryFolder : paths::privateTemporaryDirectory();
    if (!base) {
        setErrorMessage(errorDescription(ReceiptRenderError::temporaryFileFailed));
        return;
    }
    const auto file = ReceiptExportService::temporaryShareFile(
        rendered.value(), *m_content, *base, m_services.wallClock.now());
    if (!file) {
        setErrorMessage(file.error());
        return;
    }
    const QString path = file.value();
    // Removal works on the file's folder, not the file: for "/a/b/r.png" it is "/a/b" that is
    // scheduled.
    const QString folder = QFileInfo(path).absolutePath();
    // The folder goes after its time whether or not the menu ever opens.
    m_services.removals->removeLater(folder, ReceiptExportService::shareLifetime);
    if (!anchor) {
        setErrorMessage(errorDescription(ReceiptRenderError::temporaryFileFailed));
        return;
    }

    auto* menu = new QMenu(anchor);
    menu->setObjectName(QStringLiteral("receiptPreview.sharingPicker"));
    // Closing the menu only hides it, so sharingPicker() still returns it until the next share, or
    // until the anchor or the model is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    // Copied to a local so that the menu's actions capture the sharing object and not the model.
    // That object must therefore outlive the menu.
    platform::FileSharing* sharing = m_services.sharing;
    QAction* openWith = menu->addAction(QStringLiteral("Open With\u2026"));
    openWith->setObjectName(QStringLiteral("receiptPreview.share.openWith"));
    connect(openWith, &QAction::triggered, menu, [sharing, path] { sharing->openWith(path); });
    if (sharing->canSendByEmail()) {
        QAction* email = menu->addAction(QStringLiteral("Send by Email\u2026"));
        email->setObjectName(QStringLiteral("receiptPreview.share.email"));
        connect(email, &QAction::triggered, menu, [sharing, path] { sharing->sendByEmail(path); });
    }
    QAction* show = menu->addAction(QStringLiteral("Show in Files"));
    show->setObjectName(QStringLiteral("receiptPreview.share.showInFiles"));
    // The answer may come after the model is gone, hence the guarded pointer, which is tested
    // before any message is set.
    connect(show, &QAction::triggered, menu, [model = QPointer(this), sharing, path] {
        sharing->showInFiles(path, [model](bool shown) {
            // Success changes nothing: the folder is in front of the user.
            if (!model || shown)
                return;
            model->setFeedbackMessage(std::nullopt);
            model->setErrorMessage(folderNotOpenedMessage);
        });
    });

    if (m_sharingPicker)
        m_sharingPicker->deleteLater();
    m_sharingPicker = menu;
    // popup() returns at once, so the messages below are set while the menu is open. The point is
    // the anchor's lower left corner: for a button 30 high, (0, 30) in its own coordinates.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));

    setFeedbackMessage(shareOpenedMessage);
    setErrorMessage(std::nullopt);
}

void ReceiptPreviewViewModel::setContent(std::optional<ReceiptContent> content)
{
    if (m_content == content)
        return;
    m_content = std::move(content);
    emit contentChanged();
}

// Unlike the other setters this one does not compare, so each render emits the signal, even when
// no image follows no image.
void ReceiptPreviewViewModel::setPreviewImage(std::optional<QImage> image)
{
    m_previewImage = std::move(image);
    emit previewImageChanged();
}

void ReceiptPreviewViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void ReceiptPreviewViewModel::setFeedbackMessage(std::optional<QString> message)
{
    if (m_feedbackMessage == message)
        return;
    m_feedbackMessage = std::move(message);
    emit feedbackMessageChanged();
}

void ReceiptPreviewViewModel::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit isSavingChanged();
}
