#pragma once

// The real program started as a desktop user would, with a test's own data
// and runtime folders, offscreen. For tests built with KAVRUN_PROGRAM, the
// path of the program.

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>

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

}  // namespace kavrun::testing
