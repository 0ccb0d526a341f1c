// The sharing menu's three items against the desktop: the portal's OpenURI
// and the file manager's ShowItems served by the fake desktop on a private
// bus, and stand-ins for xdg-email and xdg-open on PATH.
#include "app/platform/linux/sharing/DesktopFileSharing.h"
#include "app/receipts/preview/ReceiptPreviewViewModel.h"
#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/receipts/PreviewTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QUrl>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>

using namespace qmtest;
using namespace previewtest;

namespace {

QStringList listOf(const QVariant& reply)
{
    return reply.toStringList();
}

// Shares a receipt through a model that uses `sharing`, and triggers the
// menu item `name`; gives the shared file.
QString shareAndTrigger(Services& s, platform::FileSharing& sharing, const QString& name)
{
    ReceiptPreviewServices services = s.services();
    services.sharing = &sharing;
    const auto model = ReceiptPreviewViewModel::make(SessionReceiptSource {finishedInput()}, services);
    QWidget anchor;
    model->share(&anchor);
    EXPECT_TRUE(model->sharingPicker());
    if (!model->sharingPicker())
        return {};
    QAction* action = model->sharingPicker()->findChild<QAction*>(name);
    EXPECT_TRUE(action) << name.toStdString();
    if (action)
        action->trigger();
    const QStringList shares = entries(s.sharingRoot());
    if (shares.isEmpty())
        return {};
    const QString folder = s.sharingRoot() + u'/' + shares.front();
    return folder + u'/' + entries(folder).value(0);
}

// The desktop's sharing, noting when Show in Files has answered: xdg-open's
// process lives until it has ended and reported, which a test waits for
// rather than leave it running when the test program exits.
class AnsweredSharing final : public platform::FileSharing
{
public:
    explicit AnsweredSharing(platform::FileSharing& desktop)
        : m_desktop(desktop)
    { }
    void openWith(const QString& path) override { m_desktop.openWith(path); }
    bool canSendByEmail() const override { return m_desktop.canSendByEmail(); }
    void sendByEmail(const QString& path) override { m_desktop.sendByEmail(path); }
    void showInFiles(const QString& path, std::function<void(bool shown)> finished) override
    {
        m_desktop.showInFiles(path, [this, finished](bool shown) {
            answer = shown;
            if (finished)
                finished(shown);
        });
    }

    std::optional<bool> answer;

private:
    platform::FileSharing& m_desktop;
};

// Share ▸ Show in Files in the model's picker, opened against `anchor`;
// false when the picker or the item is missing.
bool triggerShowInFiles(ReceiptPreviewViewModel& model, QWidget& anchor)
{
    model.share(&anchor);
    QAction* show = model.sharingPicker()
        ? model.sharingPicker()->findChild<QAction*>(u"receiptPreview.share.showInFiles"_qs)
        : nullptr;
    if (show)
        show->trigger();
    return show;
}

} // namespace

TEST(ReceiptSharingDesktop, openWithAsksThePortalsChooserWithTheFileAndShowInFilesSelectsIt)
{
    FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({u"--portal-openuri"_qs, u"--filemanager"_qs}));
    platform::DesktopFileSharing sharing(bus.connection());
    {
        Services s;
        const QString file = shareAndTrigger(s, sharing, u"receiptPreview.share.openWith"_qs);
        ASSERT_FALSE(file.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return !listOf(bus.control(u"OpenedFiles"_qs)).isEmpty(); }));
        EXPECT_EQ(listOf(bus.control(u"OpenedFiles"_qs)), QStringList {u"|"_qs + file + u"|ask=true"_qs});
    }
    {
        Services s;
        const QString file = shareAndTrigger(s, sharing, u"receiptPreview.share.showInFiles"_qs);
        ASSERT_TRUE(waitUntil([&] { return !listOf(bus.control(u"ShownItems"_qs)).isEmpty(); }));
        EXPECT_EQ(listOf(bus.control(u"ShownItems"_qs)), QStringList {QUrl::fromLocalFile(file).toString()});
    }
}

TEST(ReceiptSharingDesktop, withoutThePortalOrAFileManagerTheDefaultApplicationOpensTheFileOrItsFolder)
{
    FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({u"--notifications"_qs}));
    TemporaryFolder bin;
    ASSERT_TRUE(writeArgumentRecorder(bin.path(), u"xdg-open"_qs));
    ScopedEnv path("PATH", bin.path());
    platform::DesktopFileSharing sharing(bus.connection());
    {
        Services s;
        const QString file = shareAndTrigger(s, sharing, u"receiptPreview.share.openWith"_qs);
        EXPECT_EQ(recordedArguments(bin.path(), u"xdg-open"_qs), QStringList {file});
    }
    ASSERT_TRUE(QFile::remove(bin.filePath(u"xdg-open.args"_qs)));
    {
        Services s;
        AnsweredSharing answered(sharing);
        const QString file = shareAndTrigger(s, answered, u"receiptPreview.share.showInFiles"_qs);
        EXPECT_EQ(
            recordedArguments(bin.path(), u"xdg-open"_qs), QStringList {QFileInfo(file).absolutePath()});
        ASSERT_TRUE(waitUntil([&] { return answered.answer.has_value(); }));
        EXPECT_TRUE(*answered.answer);
        // The ended process is deleted later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(ReceiptSharingDesktop, sendByEmailAttachesTheFileOnlyWhereAComposerCanBeStarted)
{
    TemporaryFolder bin;
    ScopedEnv path("PATH", bin.path());
    platform::DesktopFileSharing sharing(QDBusConnection(u"none"_qs));
    EXPECT_FALSE(sharing.canSendByEmail());
    {
        Services s;
        ReceiptPreviewServices services = s.services();
        services.sharing = &sharing;
        const auto model = ReceiptPreviewViewModel::make(SessionReceiptSource {finishedInput()}, services);
        QWidget anchor;
        model->share(&anchor);
        ASSERT_TRUE(model->sharingPicker());
        EXPECT_FALSE(model->sharingPicker()->findChild<QAction*>(u"receiptPreview.share.email"_qs));
    }
    ASSERT_TRUE(writeArgumentRecorder(bin.path(), u"xdg-email"_qs));
    EXPECT_TRUE(sharing.canSendByEmail());
    Services s;
    // The name, spaces and all, reaches the program as one argument.
    const QString file = shareAndTrigger(s, sharing, u"receiptPreview.share.email"_qs);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(recordedArguments(bin.path(), u"xdg-email"_qs), (QStringList {u"--attach"_qs, file}));
}

TEST(ReceiptSharingDesktop, showInFilesTellsTheUserWhenNothingOpenedTheFolder)
{
    // `xdg-open` is missing, or a stand-in that ends with the given status.
    struct Case
    {
        const char* name;
        bool fileManager;
        std::optional<int> xdgOpenStatus;
        bool shown;
    };
    const std::vector<Case> cases {
        {"a file manager answers", true, std::nullopt, true},
        {"no file manager, no xdg-open", false, std::nullopt, false},
        {"no file manager, xdg-open finds no handler", false, 3, false},
        {"no file manager, xdg-open opens the folder", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktopBus bus;
        ASSERT_TRUE(bus.start(
            c.fileManager ? QStringList {u"--filemanager"_qs} : QStringList {u"--notifications"_qs}));
        TemporaryFolder bin;
        if (c.xdgOpenStatus) {
            ASSERT_TRUE(writeArgumentRecorder(bin.path(), u"xdg-open"_qs, *c.xdgOpenStatus));
        }
        ScopedEnv path("PATH", bin.path());
        platform::DesktopFileSharing sharing(bus.connection());

        Services s;
        ReceiptPreviewServices services = s.services();
        services.sharing = &sharing;
        const auto model = ReceiptPreviewViewModel::make(SessionReceiptSource {finishedInput()}, services);
        QWidget anchor;
        ASSERT_TRUE(triggerShowInFiles(*model, anchor));

        if (c.shown) {
            // Something answered: wait for it, then for any late word.
            if (c.fileManager)
                ASSERT_TRUE(waitUntil([&] { return !listOf(bus.control(u"ShownItems"_qs)).isEmpty(); }));
            else
                EXPECT_FALSE(recordedArguments(bin.path(), u"xdg-open"_qs).isEmpty());
            EXPECT_TRUE(waitUntil(
                [&] { return model->feedbackMessage().has_value() || model->errorMessage().has_value(); }));
            // No other word comes later (a short look: it only passes more
            // often on a busy machine).
            waitUntil([] { return false; }, 400);
            EXPECT_EQ(model->feedbackMessage(), ReceiptPreviewViewModel::shareOpenedMessage);
            EXPECT_EQ(model->errorMessage(), std::nullopt);
        } else {
            EXPECT_TRUE(waitUntil([&] { return model->errorMessage().has_value(); }));
            EXPECT_EQ(model->errorMessage(), ReceiptPreviewViewModel::folderNotOpenedMessage);
            EXPECT_EQ(model->feedbackMessage(), std::nullopt);
        }
    }
}

TEST(ReceiptSharingDesktop, anOpenerThatFailsAfterItsGraceReplacesTheSuccessNoticeWithTheFailure)
{
    TemporaryFolder bin;
    ASSERT_TRUE(writeHeldArgumentRecorder(bin.path(), u"xdg-open"_qs, 4));
    ScopedEnv path("PATH", bin.path());
    platform::DesktopFileSharing sharing(QDBusConnection(u"none"_qs), std::chrono::milliseconds {100});
    AnsweredSharing answered(sharing);
    Services s;
    ReceiptPreviewServices services = s.services();
    services.sharing = &answered;
    const auto model = ReceiptPreviewViewModel::make(SessionReceiptSource {finishedInput()}, services);
    QWidget anchor;
    ASSERT_TRUE(triggerShowInFiles(*model, anchor));

    // Still running after its grace: counted as shown for now.
    ASSERT_TRUE(waitUntil([&] { return answered.answer.has_value(); }));
    EXPECT_EQ(answered.answer, true);
    EXPECT_EQ(model->feedbackMessage(), ReceiptPreviewViewModel::shareOpenedMessage);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // Then it gives up: nothing opened after all.
    ASSERT_TRUE(releaseArgumentRecorder(bin.path(), u"xdg-open"_qs));
    ASSERT_TRUE(waitUntil([&] { return model->errorMessage().has_value(); }));
    EXPECT_EQ(model->errorMessage(), ReceiptPreviewViewModel::folderNotOpenedMessage);
    EXPECT_EQ(model->feedbackMessage(), std::nullopt);
    EXPECT_EQ(answered.answer, false);
}

TEST(ReceiptSharingDesktop, withoutASessionBusShowInFilesStillAnswers)
{
    TemporaryFolder bin;
    ScopedEnv path("PATH", bin.path());
    platform::DesktopFileSharing sharing(QDBusConnection(u"none"_qs));
    std::optional<bool> shown;
    sharing.showInFiles(bin.filePath(u"receipt.png"_qs), [&](bool answer) { shown = answer; });
    // Never answered inside the call: callers set up what follows first.
    EXPECT_EQ(shown, std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return shown.has_value(); }));
    EXPECT_EQ(shown, false);
}
