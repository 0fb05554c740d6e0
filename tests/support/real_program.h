#pragma once

// The real program started as a desktop user would, with a test's own data
// and runtime folders, offscreen; or as a script runs it, without any display,
// its output collected. For tests built with KAVRUN_PROGRAM, the path of the
// program.

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <string>

namespace kavrun::testing {

inline QProcessEnvironment RealProgramEnvironment(const std::filesystem::path& dataHome,
                                                  const QString& runtimeFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome.string()));
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// Runs the program to its end while this process goes on dispatching its
// events (the test may be the running copy that it hands over to). Its exit
// status, or -1 when it crashed or did not end within 20 s.
inline int RunRealProgram(QProcess& program, const QStringList& arguments) {
    QEventLoop loop;
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    program.start(QStringLiteral(KAVRUN_PROGRAM), arguments);
    loop.exec();
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// What a run of the real program left: its exit status (-1 when it crashed or
// did not end in time) and what it wrote.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A script's environment with the test's own data folder and no display of
// any kind: a command that tried to open a window would fail in it.
inline QProcessEnvironment HeadlessEnvironment(const std::filesystem::path& dataHome) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome.string()));
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    return environment;
}

// Runs the program, set up by the caller, to its end with nothing on its
// input, and collects its exit status and output; kills it after `timeoutMs`.
inline Outcome RunToEnd(QProcess& program, const QStringList& arguments, int timeoutMs) {
    program.start(QStringLiteral(KAVRUN_PROGRAM), arguments);
    program.closeWriteChannel();
    Outcome run;
    if (!program.waitForFinished(timeoutMs)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.out = program.readAllStandardOutput().toStdString();
    run.err = program.readAllStandardError().toStdString();
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return run;
}

}  // namespace kavrun::testing
