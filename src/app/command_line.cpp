/*
 * Turns the argument list into a CommandLine: the command, its file or files, the database path,
 * the encoding and the duplicate policy, or a usage error with a Chinese message. The checks run
 * in a fixed order: unknown options, repeated options, help and version, one command at most,
 * options that belong to another command, and then values and positional arguments. The first
 * check that fails returns. UsageText is the help that describes the same rules and exit statuses.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace kavrun {

namespace {

// Only command and error are set; every other field keeps its default.
CommandLine UsageError(const QString& message) {
    CommandLine line;
    line.command = Command::UsageError;
    line.error = message;
    return line;
}

// One QCommandLineOption per option. Those built with a third argument take a value. all() feeds
// both the parser and the repeat check, so an option left out of it is neither parsed nor counted.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};
    QCommandLineOption lookup{QStringLiteral("lookup"), {}, QStringLiteral("ext")};
    QCommandLineOption exportAll{QStringLiteral("export")};
    QCommandLineOption readable{QStringLiteral("readable")};
    QCommandLineOption encoding{QStringLiteral("encoding"), {}, QStringLiteral("encoding")};
    QCommandLineOption importFile{QStringLiteral("import"), {}, QStringLiteral("file")};
    QCommandLineOption policy{QStringLiteral("policy"), {}, QStringLiteral("policy")};
    QCommandLineOption database{QStringLiteral("database"), {}, QStringLiteral("path")};
    QCommandLineOption identify{QStringLiteral("identify")};

    QList<QCommandLineOption> all() const {
        return {help,     version,    lookup, exportAll, readable,
                encoding, importFile, policy, database,  identify};
    }
};

// Matches case-insensitively, so "UTF8" gives Utf8. "auto" is accepted only when autoAllowed is
// set, so "--export --encoding auto" fails. On false, encoding is left as it was.
bool ReadEncoding(const QString& name, bool autoAllowed, TextEncoding& encoding) {
    const QString lowered = name.toLower();
    if (lowered == QLatin1String("utf-8") || lowered == QLatin1String("utf8")) {
        encoding = TextEncoding::Utf8;
    } else if (lowered == QLatin1String("gbk")) {
        encoding = TextEncoding::Gbk;
    } else if (autoAllowed && lowered == QLatin1String("auto")) {
        encoding = TextEncoding::Auto;
    } else {
        return false;
    }
    return true;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    const Options options;
    QCommandLineParser parser;
    parser.addOptions(options.all());
    // The names of unknown options are shown in preference to the parser's own error text, joined
    // with the Chinese enumeration comma.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        return UsageError(unknown.isEmpty() ? QStringLiteral("命令行有误：") + parser.errorText()
                                            : QStringLiteral("未知的选项：") +
                                                  unknown.join(QStringLiteral("、")));
    }
    // Each option once: the parser keeps only the last of repeated values.
    const QStringList found = parser.optionNames();
    // Both names of an option are summed, so "-v --version" counts as the option given twice.
    for (const QCommandLineOption& option : options.all()) {
        qsizetype times = 0;
        for (const QString& name : option.names()) {
            times += found.count(name);
        }
        if (times > 1) {
            // The last name is the long one, e.g. "help" for {"h", "help"}.
            return UsageError(QStringLiteral("选项 --") + option.names().constLast() +
                              QStringLiteral(" 只能给出一次。"));
        }
    }
    CommandLine line;
    // Help and version win over every later check, but only after the unknown-option and repeat
    // checks have passed.
    if (parser.isSet(options.help)) {
        line.command = Command::Help;
        return line;
    }
    if (parser.isSet(options.version)) {
        line.command = Command::Version;
        return line;
    }

    // More than one command is an error; none at all selects Window.
    const int commands = int(parser.isSet(options.lookup)) + int(parser.isSet(options.exportAll)) +
                         int(parser.isSet(options.importFile)) +
                         int(parser.isSet(options.identify));
    if (commands > 1) {
        return UsageError(
            QStringLiteral("--lookup、--export、--import 和 --identify 一次只能用一个。"));
    }
    line.command = parser.isSet(options.lookup)       ? Command::Lookup
                   : parser.isSet(options.exportAll)  ? Command::Export
                   : parser.isSet(options.importFile) ? Command::Import
                   : parser.isSet(options.identify)   ? Command::Identify
                                                      : Command::Window;
    // Each of these options is rejected when it is given to a command it does not belong to.
    if (parser.isSet(options.readable) && line.command != Command::Export) {
        return UsageError(QStringLiteral("--readable 只用于 --export。"));
    }
    if (parser.isSet(options.policy) && line.command != Command::Import) {
        return UsageError(QStringLiteral("--policy 只用于 --import。"));
    }
    if (parser.isSet(options.encoding) && line.command != Command::Export &&
        line.command != Command::Import) {
        return UsageError(QStringLiteral("--encoding 只用于 --export 和 --import。"));
    }

    if (parser.isSet(options.database)) {
        const QString database = parser.value(options.database);
        if (database.isEmpty()) {
            return UsageError(QStringLiteral("--database 需要一个数据库文件的路径。"));
        }
        // An empty value is rejected first; any other path is made absolute against the current
        // folder.
        line.databasePath = QFileInfo(database).absoluteFilePath();
    }

    line.readable = parser.isSet(options.readable);
    // The default encoding depends on the command: Auto for Import and Utf8 for every other
    // command.
    line.encoding = line.command == Command::Import ? TextEncoding::Auto : TextEncoding::Utf8;
    // When ReadEncoding refuses the name, the message lists only the choices that the current
    // command allows.
    if (parser.isSet(options.encoding) &&
        !ReadEncoding(parser.value(options.encoding), line.command == Command::Import,
                      line.encoding)) {
        return UsageError(QStringLiteral("无效的编码：") + parser.value(options.encoding) +
                          (line.command == Command::Import
                               ? QStringLiteral("（可用：auto、utf-8、gbk）")
                               : QStringLiteral("（可用：utf-8、gbk）")));
    }
    // The policy is matched case-insensitively. "manual" is refused separately because it would
    // need answers typed one by one. With no --policy, line.policy keeps its default.
    if (parser.isSet(options.policy)) {
        const QString policy = parser.value(options.policy).toLower();
        if (policy == QLatin1String("keep")) {
            line.policy = DuplicatePolicy::Keep;
        } else if (policy == QLatin1String("overwrite")) {
            line.policy = DuplicatePolicy::Overwrite;
        } else if (policy == QLatin1String("auto")) {
            line.policy = DuplicatePolicy::Auto;
        } else if (policy == QLatin1String("manual")) {
            return UsageError(
                QStringLiteral("命令行导入不能手动审查重复记录（手动审查要逐条回答问题），"
                               "请改用 keep、overwrite 或 auto。"));
        } else {
            return UsageError(QStringLiteral("无效的重复处理规则：") +
                              parser.value(options.policy) +
                              QStringLiteral("（可用：keep、overwrite、auto）"));
        }
    }

    const QStringList positional = parser.positionalArguments();
    // Identify takes any number of positional arguments, Window and Export take one, and the rest
    // take none. For example, "--export a b" allows 1, so the error names "b".
    const qsizetype allowed = line.command == Command::Identify ? positional.size()
                              : line.command == Command::Window || line.command == Command::Export
                                  ? 1
                                  : 0;
    if (positional.size() > allowed) {
        return UsageError(QStringLiteral("多余的参数：") +
                          positional.mid(allowed).join(QLatin1Char(' ')));
    }
    switch (line.command) {
        case Command::Lookup:
            line.extension = parser.value(options.lookup);
            break;
        case Command::Import:
            line.file = parser.value(options.importFile);
            if (line.file.isEmpty()) {
                return UsageError(QStringLiteral("--import 需要一个文件。"));
            }
            break;
        case Command::Export:
            // With no positional argument, value(0) gives an empty file name; the help text
            // describes this case as writing to standard output.
            line.file = positional.value(0);
            break;
        case Command::Identify:
            if (positional.isEmpty()) {
                return UsageError(QStringLiteral("--identify 需要至少一个文件。"));
            }
            line.files = positional;
            break;
        case Command::Window:
            // A later start hands the file over to a copy that runs elsewhere.
            if (!positional.isEmpty()) {
                line.file = QFileInfo(positional[0]).absoluteFilePath();
            }
            break;
        default:
            break;
    }
    return line;
}

// The usage lines and exit statuses here must match the checks in ParseCommandLine and the
// callers' return codes.
QString UsageText() {
    return QStringLiteral(
        "用法：\n"
        "  kavrun [--database 路径] [文件]\n"
        "  kavrun [--database 路径] --lookup 扩展名\n"
        "  kavrun [--database 路径] --export [--readable] [--encoding utf-8|gbk] [文件]\n"
        "  kavrun [--database 路径] --import 文件 [--policy keep|overwrite|auto]\n"
        "         [--encoding auto|utf-8|gbk]\n"
        "  kavrun --identify 文件...\n"
        "  kavrun --help | --version\n"
        "\n"
        "澈岚扩展名助手：查询和管理扩展名的注释。不带命令时打开窗口；给出文件时，\n"
        "窗口按内容识别该文件并查询它的扩展名（同一数据库已有窗口在运行时，交给那个窗口）。\n"
        "以下命令不打开窗口，窗口开着时也可以使用：\n"
        "\n"
        "  --lookup 扩展名    打印注释框对该扩展名将显示的内容（UTF-8）\n"
        "  --export [文件]    "
        "把全部记录写到文件（整体替换）或标准输出，默认为可再次导入的交换形式\n"
        "  --readable         （--export）写可读形式，它不能再次导入\n"
        "  --encoding 编码    （--export）utf-8（默认）或 gbk；\n"
        "                     （--import）auto（默认，与文本输入框载入文件的规则相同）、utf-8 或 "
        "gbk\n"
        "  --import 文件      把交换形式的文件合并进数据库，打印导入完毕的信息\n"
        "  --policy 规则      （--import）遇到已有的扩展名时：keep 保留原数据，\n"
        "                     overwrite 覆盖原数据，auto 自动判断（默认）\n"
        "  --identify 文件... 按内容识别每个文件，每个一行，以制表符分隔：路径、内容的 MIME\n"
        "                     类型、说明；内容与扩展名不符时，行末再加以“警告：”开头的警告\n"
        "  --database 路径    使用另一个数据库文件（窗口在它不存在时新建它，命令不会新建）\n"
        "  -h, --help         显示本帮助\n"
        "  -v, --version      显示版本\n"
        "\n"
        "退出状态：0 成功；1 --lookup 的扩展名数据库和系统都不认识，或 --identify\n"
        "有文件得到警告；2 用法错误；\n"
        "3 数据库无法使用（不存在、损坏、被占用或不可写），或导入未能写入；4 "
        "文件无法读取或写入。\n");
}

}  // namespace kavrun
