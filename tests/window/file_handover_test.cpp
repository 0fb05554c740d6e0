// `kavrun FILE` while a copy runs on the same database, with two real
// processes: the test is the running copy, the real program the later start.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "platform/literal.h"
#include "support/application_fixture.h"
#include "support/fakes.h"
#include "support/real_program.h"
#include "support/temp_dir.h"
#include "window/application.h"
#include "window/single_instance.h"
#include "window/window_program.h"

namespace kavrun::testing {
namespace {

const QString kFixtures = QStringLiteral(KAVRUN_FILE_FIXTURES);

class FileHandoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "run");
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
        ASSERT_EQ(running_.claim({"show"}), SingleInstance::Role::Running);
        ASSERT_TRUE(app_.Start());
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
        if (status < 0) {
            return status;
        }
        DispatchEventsFor(500);
        return status;
    }

    TempDir dir_;
    QString runtime_ = QString::fromStdString((dir_ / "run").string());
    std::filesystem::path database_ = dir_ / "extensions.edb";
    QString databaseArgument_ = QString::fromStdString(database_.string());
    SingleInstance running_{database_, runtime_};
    ScriptedMessageBoxes messages_;
    std::vector<QStringList> requests_;
    AppGlobals records_;
    Application app_{TestApplicationOptions(database_, &messages_), records_};
};

TEST_F(FileHandoverTest, ALaterStartHandsItsFileToTheRunningCopy) {
    // Named relative to the later start's own folder: the running copy,
    // elsewhere, gets it as an absolute path.
    EXPECT_EQ(StartProgram(kFixtures, {"--database", databaseArgument_, "document.jpg"}), 0);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0],
              (QStringList{"open", QDir(kFixtures).absoluteFilePath("document.jpg")}));

    EXPECT_EQ(gbk::fromUnicode(app_.window().extensionBox->text()), "jpg");
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].message,
              Gbk("该文件的扩展名是“jpg”（JPEG 图像），但内容实际上是：PDF 文档 "
                  "(application/pdf)。它可能被改过名字，请谨慎打开。"));
}

TEST_F(FileHandoverTest, AMissingFileIsNamedByTheRunningCopy) {
    const QString folder = QString::fromStdString(dir_.path().string());
    EXPECT_EQ(StartProgram(folder, {"--database", databaseArgument_, "gone.pdf"}), 0);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].message,
              Gbk("无法识别文件“") + gbk::fromUnicode(folder) + Gbk("/gone.pdf”：文件不存在。"));
    EXPECT_EQ(app_.window().extensionBox->text(), QString());
}

TEST_F(FileHandoverTest, AStartWithoutAFileOnlyShowsTheWindow) {
    EXPECT_EQ(StartProgram(kFixtures, {"--database", databaseArgument_}), 0);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0], QStringList{"show"});
    EXPECT_TRUE(messages_.shown.empty());
}

// Events dispatched for a while from inside a handler, as its waits do (the
// title status, the text input dialog, a page being fetched).
void PumpFor(int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

// Events handled in an event loop of its own for a while, as a modal box does.
void LoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A later start's request, sent from another thread while this one goes on
// dispatching events (it is the running copy that answers).
std::thread HandOver(const std::filesystem::path& database, const QString& runtime,
                     const QStringList& request, std::atomic<int>& handedOver) {
    return std::thread([=, &handedOver] {
        SingleInstance later(database, runtime);
        if (later.claim(request) == SingleInstance::Role::HandedOver) {
            ++handedOver;
        }
    });
}

// A file handed over while another handler waits (here the record count's
// box) is identified when that wait has ended, never inside it.
TEST_F(FileHandoverTest, AFileHandedOverDuringAnotherHandlersWaitIsTakenUpWhenItEnds) {
    const struct {
        const char* name;
        void (*wait)(int);
    } waits[] = {{"pumping events", PumpFor}, {"in an event loop", LoopFor}};
    for (const auto& kind : waits) {
        SCOPED_TRACE(kind.name);
        app_.window().extensionBox->clear();
        messages_.shown.clear();
        std::atomic<int> handedOver{0};
        QString extensionDuringTheWait;
        bool waited = false;
        messages_.whileShown = [&] {
            std::thread later =
                HandOver(database_, runtime_, {"open", kFixtures + QStringLiteral("/picture.png")},
                         handedOver);
            kind.wait(400);
            later.join();
            extensionDuringTheWait = app_.window().extensionBox->text();
            waited = true;
        };
        // Clicked as a user's click comes: an event that the loop delivers.
        QTimer::singleShot(0, app_.window().countButton, &QPushButton::click);
        for (int i = 0; i < 500 && !waited; ++i) {
            PumpFor(10);
        }
        messages_.whileShown = nullptr;
        ASSERT_TRUE(waited);

        EXPECT_EQ(handedOver, 1);
        EXPECT_EQ(extensionDuringTheWait, QString());
        PumpFor(300);
        EXPECT_EQ(app_.window().extensionBox->text(), QStringLiteral("png"));
        EXPECT_EQ(messages_.shown.size(), 1u);  // the count's box alone
    }
}

// The text input dialog runs its own wait (the import asks for the text): a
// file handed over meanwhile is identified once the dialog is closed.
TEST_F(FileHandoverTest, AFileHandedOverWhileTheTextInputDialogIsOpenWaitsUntilItCloses) {
    std::atomic<int> handedOver{0};
    std::thread later;
    QString extensionWhileOpen = QStringLiteral("not looked at");
    bool closed = false;
    QTimer::singleShot(0, app_.window().importButton, &QPushButton::click);
    QTimer::singleShot(200, [&] {
        later = HandOver(database_, runtime_, {"open", kFixtures + QStringLiteral("/picture.png")},
                         handedOver);
    });
    QTimer::singleShot(900, [&] {
        later.join();
        extensionWhileOpen = app_.window().extensionBox->text();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) {
                dialog->reject();
                closed = true;
            }
        }
    });
    QElapsedTimer waited;
    waited.start();
    while ((!closed || app_.window().extensionBox->text() != QLatin1String("png")) &&
           waited.elapsed() < 10000) {
        PumpFor(10);
    }

    EXPECT_TRUE(closed);
    EXPECT_EQ(handedOver, 1);
    EXPECT_EQ(extensionWhileOpen, QString());
    EXPECT_EQ(app_.window().extensionBox->text(), QStringLiteral("png"));
}

// The desktop opening hundreds of files with the program at once: one box at
// a time, never one inside another, and the window ends on the file named
// last (a file still waiting is replaced by a newer one).
TEST_F(FileHandoverTest, AFloodOfHandOversShowsOneBoxAtATimeAndEndsOnTheLastFile) {
    int open = 0;
    int mostOpen = 0;
    messages_.whileShown = [&] {
        mostOpen = std::max(mostOpen, ++open);
        LoopFor(50);
        --open;
    };
    constexpr int kFlood = 200;
    std::atomic<int> handedOver{0};
    std::atomic<bool> done{false};
    // Renamed PDFs (each warned about), then an archive last.
    std::thread flood([&] {
        for (int i = 0; i < kFlood; ++i) {
            const char* file = i + 1 < kFlood ? "/document.jpg" : "/archive.zip";
            std::atomic<int> one{0};
            HandOver(database_, runtime_, {"open", kFixtures + QLatin1String(file)}, one).join();
            handedOver += one;
        }
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done) {  // every request is answered or given up within seconds
        PumpFor(10);
    }
    flood.join();
    const qint64 floodMs = waited.elapsed();
    // The last file is taken up once the identification under way is over.
    while (app_.window().extensionBox->text() != QLatin1String("zip") &&
           waited.elapsed() < floodMs + 10000) {
        PumpFor(10);
    }

    EXPECT_EQ(handedOver, kFlood);
    EXPECT_EQ(requests_.size(), static_cast<std::size_t>(kFlood));
    EXPECT_EQ(mostOpen, 1);
    EXPECT_EQ(app_.window().extensionBox->text(), QStringLiteral("zip"));
    // Not one box per request: the files that waited were replaced, so an
    // identification began at most once per two-second title status.
    EXPECT_GE(messages_.shown.size(), 1u);
    EXPECT_LE(messages_.shown.size(), static_cast<std::size_t>(2 + floodMs / 2000));
}

}  // namespace
}  // namespace kavrun::testing
