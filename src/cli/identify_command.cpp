/*
 * Runs --identify. Each file is judged by its content and gets one tab-separated line on standard
 * output with its path, MIME type and description. A warning is added when the content contradicts
 * the name. A file that cannot be judged is reported on standard error and skipped, and the loop
 * goes on.
 */
#include <QFile>

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/console_output.h"
#include "lookup/file_identity.h"
#include "platform/gbk.h"
#include "platform/mime_content_types.h"

namespace kavrun {

namespace {

// At least one file's content contradicts its name.
constexpr int kExitWarned = 1;

}  // namespace

int RunIdentifyCommand(const CommandLine& line) {
    MimeContentTypes types;
    bool warned = false;
    bool unreadable = false;
    for (const QString& file : line.files) {
        // The printed path is these encoded bytes, not the QString.
        const QByteArray path = QFile::encodeName(file);
        const FileJudgement judgement = JudgeFile(types, std::filesystem::path(path.toStdString()));
        if (!judgement.problem.empty()) {
            ReportError(gbk::toUnicode(judgement.problem));
            unreadable = true;
            continue;
        }
        const ContentVerdict& verdict = judgement.verdict;
        std::string output =
            path.toStdString() + '\t' + verdict.type + '\t' + Utf8Of(verdict.description);
        if (verdict.mismatch != Mismatch::None) {
            warned = true;
            output += "\t警告：" + Utf8Of(MismatchWarning(judgement.extension, verdict));
        }
        if (!WriteBytes(stdout, output + '\n')) {
            ReportError(QStringLiteral("无法写入标准输出。"));
            return kExitFile;
        }
    }
    // A file that could not be judged outranks a warning: the status is 4 if any file failed, else
    // 1 if any was warned about, else 0.
    return unreadable ? kExitFile : warned ? kExitWarned : kExitOk;
}

}  // namespace kavrun
