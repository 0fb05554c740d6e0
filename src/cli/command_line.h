#pragma once

// The program's command line: the window (with a file to identify), or one
// command that runs without a window and ends.

#include <QString>
#include <QStringList>

#include "exchange/import_records.h"

namespace kavrun {

enum class Command { Window, Help, Version, Lookup, Export, Import, Identify, UsageError };

enum class TextEncoding { Utf8, Gbk, Auto };

// The exit statuses of the commands.
enum ExitStatus : int {
    kExitOk = 0,
    kExitUnknownExtension = 1,  // --lookup: neither the database nor the desktop knows it
    kExitUsage = 2,             // the command line is wrong
    kExitDatabase = 3,          // the database cannot be used, or a change was not written
    kExitFile = 4,  // a file (or standard output) cannot be read or written, the file to
                    // import is not an exchange text, or memory ran out
};

// The largest file --import reads: the merge holds several copies of its text.
constexpr long long kImportFileSizeLimit = 1LL << 30;

struct CommandLine {
    Command command = Command::Window;
    // The database named with --database, made absolute; empty for the usual one.
    QString databasePath;
    // --lookup's extension, as typed.
    QString extension;
    // The window's file (absolute), --export's target, --import's source;
    // empty when none (--export then writes to standard output).
    QString file;
    bool readable = false;
    TextEncoding encoding = TextEncoding::Utf8;
    DuplicatePolicy policy = DuplicatePolicy::Auto;
    // --identify's files, as given.
    QStringList files;
    // What is wrong with a command line of Command::UsageError.
    QString error;
};

// Reads the arguments, the program's name first. The toolkit's own options
// (-style, -platform, ...) are passed over: the window's toolkit takes them.
CommandLine ParseCommandLine(const QStringList& arguments);

// What --help prints.
QString UsageText();

}  // namespace kavrun
