/*
 * Finds, loads and enters the window module. The running executable's path, read from
 * /proc/self/exe, gives the module's place through a fixed relative path; dlopen loads it and
 * dlsym finds its entry. The entry gets the arguments, the database path and the file as C
 * strings. Any failure along the way ends in one error message and kExitNoWindowModule.
 */
#include "startup/window_module.h"

#include <dlfcn.h>

#include <system_error>

#include "cli/console_output.h"
#include "window/window_entry.h"

namespace kavrun {

std::filesystem::path WindowModuleBeside(const std::filesystem::path& executable) {
    // lexically_normal resolves the relative path's . and .. parts without touching the file
    // system.
    return (executable.parent_path() / KAVRUN_WINDOW_MODULE_FROM_PROGRAM).lexically_normal();
}

std::filesystem::path RunningExecutable() {
    std::error_code error;
    // On failure the error is dropped and the path is empty, which the caller reports as not
    // finding the program itself.
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

int RunWindowModule(int argc, char** argv, const std::filesystem::path& databasePath,
                    const QString& file) {
    const std::filesystem::path executable = RunningExecutable();
    const std::filesystem::path module =
        executable.empty() ? std::filesystem::path() : WindowModuleBeside(executable);
    // Never unloaded: the window's objects live until the process ends.
    void* handle = module.empty() ? nullptr : dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = handle != nullptr
                           ? reinterpret_cast<KavrunWindowEntry>(dlsym(handle, KAVRUN_WINDOW_ENTRY))
                           : nullptr;
    if (entry == nullptr) {
        const char* reason = dlerror();
        ReportError(QStringLiteral("无法载入程序的窗口部分（") +
                    (module.empty() ? QStringLiteral("找不到程序自身的位置") : ShownPath(module)) +
                    QStringLiteral("），窗口不能打开；不开窗口的命令仍可使用。请重新安装本程序。") +
                    (reason != nullptr ? QStringLiteral("\n") + QString::fromLocal8Bit(reason)
                                       : QString()));
        return kExitNoWindowModule;
    }
    // The path's native bytes and the file's UTF-8 bytes are kept in locals that outlive the entry
    // call.
    const std::string database = databasePath.native();
    const QByteArray fileUtf8 = file.toUtf8();
    return entry(argc, argv, database.c_str(), fileUtf8.constData());
}

}  // namespace kavrun
