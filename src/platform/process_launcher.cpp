/*
 * Starts the program detached through Qt, after converting each GBK argument to Unicode in order;
 * the program path is read as UTF-8.
 */
#include "platform/process_launcher.h"

#include <QProcess>
#include <QStringList>

#include "platform/gbk.h"

namespace kavrun {

bool QtProcessLauncher::start(const std::string& program, const std::vector<Text>& arguments) {
    QStringList list;
    for (const Text& argument : arguments) {
        list << gbk::toUnicode(argument);
    }
    return QProcess::startDetached(QString::fromStdString(program), list);
}

}  // namespace kavrun
