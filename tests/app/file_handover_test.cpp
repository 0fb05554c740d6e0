// `kavrun FILE` while a copy runs on the same database, with two real
// processes: the test is the running copy, the real program the later start.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/single_instance.h"
#include "platform/gbk.h"
#include "platform/literal.h"
#include "support/fakes.h"
#include "support/real_program.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

// The folder the build passes as KAVRUN_FILE_FIXTURES, used as the later start's working
// directory.
const QString kFixtures = QStringLiteral(KAVRUN_FILE_FIXTURES);

class FileHandoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "run");
        // The run folder is limited to its owner before any claim, as in the other single-instance
        // tests.
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
        // The test must hold the role of the running copy before the real program starts, or that
        // program would run on its own.
        ASSERT_EQ(running_.claim({"show"}), SingleInstance::Role::Running);
        ASSERT_TRUE(app_.Start());
        // ServeLaterStarts sets onRequest, so the wrapper has to come after it. The wrapper
        // records each request and then passes it to the real handler.
        ServeLaterStarts(running_, app_);
        const auto serve = running_.onRequest;
        running_.onRequest = [this, serve](const QStringList& request) {
            requests_.push_back(request);
            serve(request);
        };
    }

    // Starts the real program in `folder` with these arguments and waits,
    // dispatching events, until it has ended and the running copy has
    // handled what it was given.
    int StartProgram(const QString& folder, const QStringList& arguments) {
        QProcess program;
        program.setProcessEnvironment(RealProgramEnvironment(dir_ / "data", runtime_));
        program.setWorkingDirectory(folder);
        const int status = RunRealProgram(program, arguments);
        // A negative status means the program did not run properly. It is returned at once,
        // without waiting for events.
        if (status < 0) {
            return status;
        }
        QElapsedTimer waited;
        waited.start();
        // Requests reach the running copy through its event loop. For a fixed 500 ms, events are
        // processed in slices of up to 50 ms, so the handover and any message it causes have been
        // handled before the checks.
        while (waited.elapsed() < 500) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return status;
    }

    TempDir dir_;
    // Declared after dir_, which it is built from; running_ below needs both this and database_ to
    // exist first.
    QString runtime_ = QString::fromStdString((dir_ / "run").string());
    std::filesystem::path database_ = dir_ / "extensions.edb";
    QString databaseArgument_ = QString::fromStdString(database_.string());
    SingleInstance running_{database_, runtime_};
    ScriptedMessageBoxes messages_;
    std::vector<QStringList> requests_;
    static ApplicationOptions Options(const std::filesystem::path& database,
                                      MessageBoxes& messages) {
        ApplicationOptions options;
        options.databasePath = database;
        options.messages = &messages;
        // No tray, so the test's window stays a plain window.
        options.useTray = false;
        return options;
    }
    AppGlobals records_;
    // Built after records_ and messages_, which it takes by reference.
    Application app_{Options(database_, messages_), records_};
};

// The later start gets a relative name, resolved against its own working directory. The request
// must carry that name as an absolute path.
TEST_F(FileHandoverTest, ALaterStartHandsItsFileToTheRunningCopy) {
    // Named relative to the later start's own folder: the running copy,
    // elsewhere, gets it as an absolute path.
    EXPECT_EQ(StartProgram(kFixtures, {"--database", databaseArgument_, "document.jpg"}), 0);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0],
              (QStringList{"open", QDir(kFixtures).absoluteFilePath("document.jpg")}));

    // The fixture's content does not match its .jpg name, so the running copy fills in the
    // extension box and shows exactly one message about it.
    EXPECT_EQ(gbk::fromUnicode(app_.window().extensionBox->text()), "jpg");
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].message,
              Gbk("该文件的扩展名是“jpg”（JPEG 图像），但内容实际上是：PDF 文档 "
                  "(application/pdf)。它可能被改过名字，请谨慎打开。"));
}

TEST_F(FileHandoverTest, AMissingFileIsNamedByTheRunningCopy) {
    const QString folder = QString::fromStdString(dir_.path().string());
    // gone.pdf does not exist in the temporary folder. The running copy's message names it by the
    // absolute path the later start built.
    EXPECT_EQ(StartProgram(folder, {"--database", databaseArgument_, "gone.pdf"}), 0);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].message,
              Gbk("无法识别文件“") + gbk::fromUnicode(folder) + Gbk("/gone.pdf”：文件不存在。"));
    // A file that cannot be read leaves the extension box empty.
    EXPECT_EQ(app_.window().extensionBox->text(), QString());
}

TEST_F(FileHandoverTest, AStartWithoutAFileOnlyShowsTheWindow) {
    EXPECT_EQ(StartProgram(kFixtures, {"--database", databaseArgument_}), 0);
    ASSERT_EQ(requests_.size(), 1u);
    // With no file the later start sends {"show"}, and nothing is identified, so no message
    // appears.
    EXPECT_EQ(requests_[0], QStringList{"show"});
    EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
}  // namespace kavrun::testing
