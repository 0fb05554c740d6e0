/*
 * Turns the program's arguments into a CommandLine. The toolkit's options are taken out first,
 * then QCommandLineParser reads the rest against the Options set, and the result is checked step
 * by step. Each failed check returns a UsageError with a message in the program's language. The
 * checks run in a fixed order: parser failures (explained by ParserErrorText, which walks the
 * arguments again), repeated options, help and version, at most one command, options that belong
 * to another command, and finally the values and positional arguments.
 */
#include "cli/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace kavrun {

namespace {

// Every field other than command and error keeps its default.
CommandLine UsageError(const QString& message) {
    CommandLine line;
    line.command = Command::UsageError;
    line.error = message;
    return line;
}

// The options the parser knows. all() hands the same list to the parser and to the checks that
// walk it.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};
    // The value names are what a missing value is called in the messages.
    QCommandLineOption lookup{QStringLiteral("lookup"), {}, QStringLiteral("扩展名")};
    QCommandLineOption exportAll{QStringLiteral("export")};
    QCommandLineOption readable{QStringLiteral("readable")};
    QCommandLineOption encoding{QStringLiteral("encoding"), {}, QStringLiteral("编码")};
    QCommandLineOption importFile{QStringLiteral("import"), {}, QStringLiteral("文件")};
    QCommandLineOption policy{QStringLiteral("policy"), {}, QStringLiteral("规则")};
    QCommandLineOption database{QStringLiteral("database"), {}, QStringLiteral("路径")};
    QCommandLineOption identify{QStringLiteral("identify")};

    QList<QCommandLineOption> all() const {
        return {help,     version,    lookup, exportAll, readable,
                encoding, importFile, policy, database,  identify};
    }
};

// Matches without regard to case; "auto" counts only where autoAllowed is true. On false, encoding
// is left as it was, so "auto" for --export fails while "UTF8" gives Utf8.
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

// The toolkit's own options, which the window's toolkit takes before the
// program reads the rest (-style Fusion, -platform xcb, -reverse, ...): one
// dash or two, the value as the next argument; "=" only where Qt reads it.
struct ToolkitOption {
    const char* name;
    bool takesValue;
    bool valueAfterEquals;
};
// Each name is matched after one or two dashes are removed. takesValue makes the next argument the
// option's value, and valueAfterEquals also lets name=value match.
constexpr ToolkitOption kToolkitOptions[] = {
    {"style", true, true},
    {"stylesheet", true, true},
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowtitle", true, false},
    {"qwindowicon", true, false},
    {"session", true, false},
    {"display", true, false},
    {"geometry", true, false},
    {"title", true, false},
    {"icon", true, false},
    {"name", true, false},
    {"visual", true, false},
    {"qmljsdebugger", false, true},
    {"reverse", false, false},
    {"widgetcount", false, false},
    {"testability", false, false},
    {"nograb", false, false},
    {"dograb", false, false},
};

// The arguments without the toolkit's options (up to "--", after which every
// argument is a file); an error when one of them lacks its value.
QStringList WithoutToolkitOptions(const QStringList& arguments, QString& error) {
    QStringList kept;
    // The program's name at index 0 is always kept.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // At the first "--", it and everything after it are copied unchanged and the scan ends.
        if (i == 0 || argument == QLatin1String("--")) {
            kept += argument;
            if (i > 0) {
                kept += arguments.mid(i + 1);
                break;
            }
            continue;
        }
        // An argument without a dash gives an empty name, which matches no entry and is kept.
        const QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2)
                             : argument.startsWith(QLatin1Char('-'))  ? argument.mid(1)
                                                                      : QString();
        const ToolkitOption* taken = nullptr;
        for (const ToolkitOption& option : kToolkitOptions) {
            const QLatin1String optionName(option.name);
            // For "-style=Fusion" the name "style=Fusion" matches only because style allows "=".
            // The argument "-platform=xcb" matches nothing here and is kept for the parser.
            if (name == optionName ||
                (option.valueAfterEquals && name.startsWith(optionName + QLatin1Char('=')))) {
                taken = &option;
                break;
            }
        }
        if (taken == nullptr) {
            kept += argument;
            continue;
        }
        // A value option given without "=" also drops the next argument, so {prog, -style, Fusion,
        // a.txt} keeps {prog, a.txt}. A value option in last place fails the whole parse.
        if (taken->takesValue && !name.contains(QLatin1Char('='))) {
            if (i + 1 == arguments.size()) {
                error = QStringLiteral("选项 ") + argument + QStringLiteral(" 后面缺少它的值。");
                return {};
            }
            ++i;
        }
    }
    return kept;
}

// The pointer points into options and is valid only while that list lives.
const QCommandLineOption* FindOption(const QList<QCommandLineOption>& options,
                                     const QString& name) {
    for (const QCommandLineOption& option : options) {
        if (option.names().contains(name)) {
            return &option;
        }
    }
    return nullptr;
}

// Says in the program's words what the parser refused: it walks the
// arguments as the parser does (long options, bundled short ones, "--").
QString ParserErrorText(const QStringList& arguments, const QList<QCommandLineOption>& options) {
    // Starts at 1 to skip the program's name and stops at "--", after which the parser takes
    // everything as positional. If no fault is found this way, the generic text at the end is
    // returned.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            break;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            // For "--encoding=gbk", equals is 10, so mid(2, 8) gives "encoding". Without "=",
            // mid(2, -1) gives the rest.
            const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const QCommandLineOption* option = FindOption(options, name);
            if (option == nullptr) {
                return QStringLiteral("未知的选项：") + argument;
            }
            // An option that takes no value was given one after "=".
            if (option->valueName().isEmpty() && equals >= 0) {
                return QStringLiteral("选项 --") + name + QStringLiteral(" 不带值：") + argument;
            }
            // A value option without "=" takes the next argument, which must exist.
            if (!option->valueName().isEmpty() && equals < 0) {
                if (i + 1 == arguments.size()) {
                    return QStringLiteral("选项 --") + name + QStringLiteral(" 后面缺少") +
                           option->valueName() + QStringLiteral("。");
                }
                ++i;
            }
            continue;
        }
        // A single-dash argument is read as one-letter options run together; a lone "-" is
        // skipped. For "-vz", v is found and z is not, so the whole "-vz" is named as unknown.
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            for (qsizetype c = 1; c < argument.size(); ++c) {
                const QCommandLineOption* option = FindOption(options, argument.mid(c, 1));
                if (option == nullptr) {
                    return QStringLiteral("未知的选项：") + argument;
                }
                // A value option ends the run of letters. Its value is the rest of the argument,
                // or the next argument when it is the last letter.
                if (!option->valueName().isEmpty()) {
                    if (c + 1 == argument.size() && i + 1 == arguments.size()) {
                        return QStringLiteral("选项 -") + argument.mid(c, 1) +
                               QStringLiteral(" 后面缺少") + option->valueName() +
                               QStringLiteral("。");
                    }
                    // Skips the next argument only when that argument is the value.
                    i += c + 1 == argument.size() ? 1 : 0;
                    break;
                }
            }
        }
    }
    return QStringLiteral("命令行有误。");
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& givenArguments) {
    QString toolkitError;
    const QStringList arguments = WithoutToolkitOptions(givenArguments, toolkitError);
    if (!toolkitError.isEmpty()) {
        return UsageError(toolkitError);
    }
    const Options options;
    QCommandLineParser parser;
    parser.addOptions(options.all());
    // The parser refuses unknown options and values that are missing or not expected.
    if (!parser.parse(arguments)) {
        // The parser's own texts are English.
        return UsageError(ParserErrorText(arguments, options.all()));
    }
    // Each option once: the parser keeps only the last of repeated values.
    const QStringList found = parser.optionNames();
    // "-h --help" counts as twice. The message uses the last name in names(), which is "help" for
    // that option.
    for (const QCommandLineOption& option : options.all()) {
        qsizetype times = 0;
        for (const QString& name : option.names()) {
            times += found.count(name);
        }
        if (times > 1) {
            return UsageError(QStringLiteral("选项 --") + option.names().constLast() +
                              QStringLiteral(" 只能给出一次。"));
        }
    }
    CommandLine line;
    // Help and version win over every check after the repetition check, so "--help --lookup x
    // --export" prints help.
    if (parser.isSet(options.help)) {
        line.command = Command::Help;
        return line;
    }
    if (parser.isSet(options.version)) {
        line.command = Command::Version;
        return line;
    }

    // Counts the command options given; the next check allows at most one.
    const int commands = int(parser.isSet(options.lookup)) + int(parser.isSet(options.exportAll)) +
                         int(parser.isSet(options.importFile)) +
                         int(parser.isSet(options.identify));
    if (commands > 1) {
        return UsageError(
            QStringLiteral("--lookup、--export、--import 和 --identify 一次只能用一个。"));
    }
    // With no command option, the window is opened.
    line.command = parser.isSet(options.lookup)       ? Command::Lookup
                   : parser.isSet(options.exportAll)  ? Command::Export
                   : parser.isSet(options.importFile) ? Command::Import
                   : parser.isSet(options.identify)   ? Command::Identify
                                                      : Command::Window;
    // Each of these options is refused outside the command it belongs to.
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
        // Made absolute against the current folder.
        line.databasePath = QFileInfo(database).absoluteFilePath();
    }

    line.readable = parser.isSet(options.readable);
    // Default encodings: --import reads Auto and --export writes UTF-8. ReadEncoding overwrites
    // this only on success.
    line.encoding = line.command == Command::Import ? TextEncoding::Auto : TextEncoding::Utf8;
    if (parser.isSet(options.encoding) &&
        !ReadEncoding(parser.value(options.encoding), line.command == Command::Import,
                      line.encoding)) {
        return UsageError(QStringLiteral("无效的编码：") + parser.value(options.encoding) +
                          (line.command == Command::Import
                               ? QStringLiteral("（可用：auto、utf-8、gbk）")
                               : QStringLiteral("（可用：utf-8、gbk）")));
    }
    // Matched without regard to case. "manual" is handled apart so its message can say why it is
    // refused. Without --policy, the CommandLine default stays.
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
    // --identify takes any number of positional arguments, the window and --export at most one,
    // and --lookup and --import none. So "--export a b" reports "b" as surplus.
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
            // The parser has already made sure a value is present; it is kept exactly as typed.
            line.extension = parser.value(options.lookup);
            break;
        case Command::Import:
            line.file = parser.value(options.importFile);
            // An empty value, as in "--import=", gets past the parser and is caught here.
            if (line.file.isEmpty()) {
                return UsageError(QStringLiteral("--import 需要一个文件。"));
            }
            break;
        case Command::Export:
            // value(0) is empty when no file was given, and the export then goes to standard
            // output.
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
                // Made absolute here, while the current folder is still the one the path was typed
                // in.
                line.file = QFileInfo(positional[0]).absoluteFilePath();
            }
            break;
        default:
            break;
    }
    return line;
}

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
        "  --import 文件      把交换形式的文件（最大 1 GB）合并进数据库，打印导入完毕的信息；\n"
        "                     数据库不存在时先新建它（与窗口第一次启动时相同）\n"
        "  --policy 规则      （--import）遇到已有的扩展名时：keep 保留原数据，\n"
        "                     overwrite 覆盖原数据，auto 自动判断（默认）\n"
        "  --identify 文件... 按内容识别每个文件，每个一行，以制表符分隔：路径、内容的 MIME\n"
        "                     类型、说明；内容与扩展名不符时，行末再加以“警告：”开头的警告\n"
        "  --database 路径    使用另一个数据库文件（窗口和 --import 在它不存在时新建它，\n"
        "                     --lookup 和 --export 不会新建）\n"
        "  -h, --help         显示本帮助\n"
        "  -v, --version      显示版本\n"
        "\n"
        "退出状态：0 成功；1 --lookup 的扩展名数据库和系统都不认识，或 --identify\n"
        "有文件得到警告；2 用法错误；\n"
        "3 数据库无法使用（不存在、损坏、被占用或不可写），或导入未能写入；\n"
        "4 文件无法读取或写入、不是交换形式、超过 1 GB，或内存不足。\n"
        "5 窗口的模块缺失或无法载入（不开窗口的命令不受影响）。\n"
        "窗口还接受 Qt 自己的选项（如 -style Fusion、-platform xcb、-reverse）。\n");
}

}  // namespace kavrun
