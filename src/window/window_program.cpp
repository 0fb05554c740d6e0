#include "window/window_program.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "platform/gbk.h"
#include "platform/literal.h"
#include "platform/qt/message_box_dialogs.h"
#include "window/app_globals.h"
#include "window/application.h"
#include "window/qt_translations.h"
#include "window/single_instance.h"

namespace kavrun {

void EndProgram(int exitCode) {
    ReleaseGlobals();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void ServeLaterStarts(SingleInstance& instance, Application& application) {
    // A request may come in any wait of the program: the window comes to the
    // front at once (that opens no box), the file is identified at rest.
    instance.onRequest = [&application](const QStringList& request) {
        application.ShowAndRaise();
        if (request.size() == 2 && request[0] == QLatin1String("open")) {
            application.OpenFile(request[1]);
        }
    };
}

int RunProgram(const WindowStart& start) {
    LoadQtTranslations();
    AllocateGlobals();
    Globals()->databasePath = start.databasePath;
    SingleInstance instance(Globals()->databasePath, SingleInstance::RuntimeFolder());
    const SingleInstance::Role role =
        instance.claim(start.file.isEmpty() ? QStringList{QStringLiteral("show")}
                                            : QStringList{QStringLiteral("open"), start.file});
    if (role == SingleInstance::Role::Unreachable) {
        QtMessageBoxes().show(MessageKind::Warning,
                              Gbk("本程序已有一个副本正在使用该数据库，但它没有响应。"
                                  "请先结束那个副本再试。"));
    }
    if (role == SingleInstance::Role::Running || role == SingleInstance::Role::Alone) {
        ApplicationOptions options;
        options.databasePath = Globals()->databasePath;
        Application application(options, *Globals());
        ServeLaterStarts(instance, application);
        // It waits for the window; a file handed over meanwhile is newer.
        if (!start.file.isEmpty()) {
            application.OpenFile(start.file);
        }
        if (application.Start()) {
            QApplication::exec();
        }
    }
    ReleaseGlobals();
    return 0;  // on every path
}

}  // namespace kavrun
