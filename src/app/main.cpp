/*
 * Starts the window program straight away, with no command-line handling, after naming the
 * application and setting its identity.
 */
#include <QApplication>

#include "app/app_icon.h"
#include "app/application.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavrun"));
    kavrun::UseProgramIdentity();
    return kavrun::RunProgram();
}
