// The restore preview over a real session manager and store: backups of
// version 1 and 2, a long "Created by", the word typed, a session active, a
// failed restore and a restore in progress, in light and dark; and the
// progress of creating, saving and reading a backup.
#include "app/data/QuellmarchBackupService.h"
#include "app/data/view/BackupProgressView.h"
#include "app/data/view/RestorePreviewView.h"
#include "app/design/tokens/VTAppearance.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"
#include "tests/screens/ScreenshotWriter.h"

#include <QBuffer>
#include <QLineEdit>
#include <algorithm>

namespace {

const QString area = QStringLiteral("data");
// Somewhat larger than the sheet's minimum, and shared by all the restore pictures so that they
// can be compared.
const QSize sheetSize(RestorePreviewView::minimumWidth + 40, RestorePreviewView::minimumHeight + 150);

// An engine with a filled store, from which both the backup and the preview are made. Views keep
// working against its manager, so the Stage has to outlive them.
struct Stage
{
    Stage()
    {
        engine.build();
        auto& c = *engine.context;
        // Twelve half-hour sessions a day apart. Steps of 100 keep the numbers apart: the first
        // session uses 100, 101 and 102, the last 1200, 1201 and 1202.
        for (int i = 0; i < 12; ++i) {
            auto s = backuptest::storeSession(c, 100 * (i + 1), i * 86400.0, 1800);
            // Each session is split in the middle. For i = 1 the first segment runs from 86400 to
            // 87300 and the distracting one from 87300 to 88200.
            backuptest::storeSegment(s, 100 * (i + 1) + 1, i * 86400.0, i * 86400.0 + 900);
            backuptest::storeSegment(
                s, 100 * (i + 1) + 2, i * 86400.0 + 900, i * 86400.0 + 1800, QStringLiteral("distracting"));
        }
        c.insert(std::make_shared<AppClassification>(QStringLiteral("com.apple.Notes"),
            QStringLiteral("Notes"), ActivityClassification::focused, backuptest::at(0)));
        c.save();
    }

    // Takes the store through the service's own steps, in memory: document, encoded bytes, then
    // decoding and validation. An error at one step is passed along in place of a value, the later
    // steps are skipped, and the result is a default report.
    BackupValidationReport report()
    {
        // Day 30 lies after the last session, which is on day 11, so the backup is dated later
        // than all it holds.
        auto document = QuellmarchBackupService::makeDocument(*engine.manager, backuptest::at(30 * 86400.0));
        auto bytes = document ? QuellmarchBackupService::encodeVerified(*document)
                              : Result<QByteArray, BackupFailure>(document.error());
        auto report = bytes
            ? QuellmarchBackupService::decodeAndValidate(*bytes, BackupValidationLimits::defaultLimits())
            : Result<BackupValidationReport, BackupFailure>(bytes.error());
        return report ? *report : BackupValidationReport {};
    }

    // Locale and zone are set here whatever the caller passed, so that the pictures do not depend
    // on the machine; the other services are kept.
    std::unique_ptr<RestorePreviewView> view(
        BackupValidationReport report, RestorePreviewView::Services services = {})
    {
        services.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        services.zone = QTimeZone::utc();
        return std::make_unique<RestorePreviewView>(
            std::move(report), *engine.manager, [](const QString&) {}, std::move(services));
    }

    enginetest::EngineHarness engine;
};

QByteArray grabbed(QWidget* widget)
{
    // Inside a restore: drawn as it is, without running the event loop.
    const QPixmap pixmap = widget->grab();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the pixmap can be saved into it.
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void writeDataScreens(ScreenshotWriter& writer)
{
    // Creating a backup half way through its sessions, writing the file
    // (no count), and reading a chosen file part way through its bytes.
    // At the size the sheet gives it.
    const auto progressSize = [](QWidget& v) {
        // A view without height-for-width answers -1, which selects the height of its size hint.
        // The height is asked for at the minimum width even if the hint makes the picture wider.
        return QSize(std::max(BackupProgressView::minimumWidth, v.sizeHint().width()),
            v.heightForWidth(BackupProgressView::minimumWidth) > 0
                ? v.heightForWidth(BackupProgressView::minimumWidth)
                : v.sizeHint().height());
    };
    {
        BackupProgressView v {QString(BackupProgressView::creatingTitle)};
        v.showProgress({DataOperationPhase::encodingBackup, 2500, 5000});
        writer.writeLightAndDark(area, QStringLiteral("backup-progress-creating"), &v, progressSize(v));
    }
    {
        BackupProgressView v {QString(BackupProgressView::savingTitle)};
        v.showProgress({DataOperationPhase::writingBackupFile, 0, 0});
        writer.writeLightAndDark(area, QStringLiteral("backup-progress-saving"), &v, progressSize(v));
    }
    {
        BackupProgressView v {QString(BackupProgressView::readingTitle)};
        // 31 of 118 million bytes, about 26 percent.
        v.showProgress({DataOperationPhase::decodingBackup, 31'000'000, 118'000'000});
        writer.writeLightAndDark(area, QStringLiteral("backup-progress-reading"), &v, progressSize(v));
    }

    Stage stage;
    // Taken once, before a session is started below, and copied into each view, so the pictures
    // differ in the sheet's state and not in the backup.
    const BackupValidationReport current = stage.report();
    {
        auto v = stage.view(current);
        writer.writeLightAndDark(area, QStringLiteral("restore-preview-v2"), v.get(), sheetSize);
    }
    {
        auto one = QuellmarchBackupService::readBackup(
            QStringLiteral(QM_SOURCE_DIR_FOR_SCREENS "/tests/data/golden/version-1.quellmarchbackup"));
        if (one) {
            auto v = stage.view(*one);
            writer.writeLightAndDark(area, QStringLiteral("restore-preview-v1"), v.get(), sheetSize);
        } else {
            // A file that cannot be read is recorded as a failure under the picture's name, and
            // the remaining pictures are still made.
            writer.fail(area, QStringLiteral("restore-preview-v1"), one.error().description());
        }
    }
    {
        // A copy, so the later pictures keep the ordinary name. The middle part is 17 characters
        // long, so 128 + 17 + 111 makes 256; its tags would show as bold text if the label read
        // markup.
        BackupValidationReport longName = current;
        // 256 bytes, the most a file may give, as one word and with spaces.
        longName.document.appVersion
            = QString(128, u'W') + QStringLiteral(" <b>not bold</b> ") + QString(256 - 128 - 17, u'x');
        auto v = stage.view(longName);
        writer.writeLightAndDark(area, QStringLiteral("restore-preview-long-created-by"), v.get(), sheetSize);
    }
    {
        auto v = stage.view(current);
        // The field is found by its object name, so renaming it in the view means changing it here
        // too.
        v->findChild<QLineEdit*>(QStringLiteral("restorePreview.confirmation"))
            ->setText(QStringLiteral("RESTORE"));
        writer.writeLightAndDark(area, QStringLiteral("restore-preview-word-typed"), v.get(), sheetSize);
    }
    {
        // The session stays active for this picture and the next one.
        stage.engine.manager->startSession(enginetest::timerRequest(1800));
        auto v = stage.view(current);
        v->findChild<QLineEdit*>(QStringLiteral("restorePreview.confirmation"))
            ->setText(QStringLiteral("RESTORE"));
        writer.writeLightAndDark(area, QStringLiteral("restore-preview-session-active"), v.get(), sheetSize);
        // Tried while the session is still running; the picture that follows shows the sheet after
        // this attempt.
        v->restore(false);
        writer.writeLightAndDark(area, QStringLiteral("restore-preview-error"), v.get(), sheetSize);
        // Ended here so that the restore below does not start with a session active.
        stage.engine.manager->endSession();
    }
    {
        // The services are needed to construct the view, so the hook captures this pointer by
        // reference and it is filled in afterwards, before restore() is called.
        RestorePreviewView* shown = nullptr;
        RestorePreviewView::Services services;
        // Called from inside restore(), before that returns. The modes are switched by hand here
        // because each picture has to be grabbed at this very moment.
        services.saveOperation = [&](ModelContext&) -> Result<void, StoreSaveFailure> {
            // The sheet as the restore holds the thread at its save.
            VTAppearance& appearance = VTAppearance::instance();
            for (const auto mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
                appearance.setMode(mode);
                writer.write(area,
                    QStringLiteral("restore-preview-in-progress-")
                        + (mode == VTAppearance::Mode::light ? QStringLiteral("light")
                                                             : QStringLiteral("dark")),
                    grabbed(shown));
            }
            // The appearance is shared by the whole process, so it is put back before the restore
            // goes on.
            appearance.setMode(VTAppearance::Mode::light);
            // The hook never saves the context; it reports a failure, which ends the restore
            // without a successful save.
            return StoreSaveFailure {QStringLiteral("disk full"), false};
        };
        auto v = stage.view(current, services);
        shown = v.get();
        // The hook grabs the widget as it stands and passes no size to the writer, so the size is
        // set beforehand.
        v->resize(sheetSize);
        v->show();
        v->findChild<QLineEdit*>(QStringLiteral("restorePreview.confirmation"))
            ->setText(QStringLiteral("RESTORE"));
        v->restore(true);
        v->hide();
    }
}
