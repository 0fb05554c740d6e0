// The "what is this file?" judgement over every file under the folders
// given, as the window and `kavrun --identify` make it, to measure its
// false-alarm rate on a machine's own files (which are, nearly all, named
// as what they are):
//
//   kavrun_identify_survey /usr /etc [--list N]
//
// prints how many files with an extension were judged, how many got a
// warning, the time per file, and the warnings by kind (extension → content
// type) with a count and one example each, most frequent first.

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lookup/file_identity.h"
#include "platform/file_head.h"
#include "platform/gbk.h"
#include "platform/mime_content_types.h"

namespace {

struct Kind {
    long long count = 0;
    std::string example;
};

struct Survey {
    long long judged = 0;
    long long warned = 0;
    long long unreadable = 0;
    std::chrono::nanoseconds spent{0};
    // The floor: reading the same first bytes, which every judgement does.
    std::chrono::nanoseconds reading{0};
    std::map<std::string, Kind> kinds;
};

const char* KindOf(kavrun::Mismatch mismatch) {
    switch (mismatch) {
        case kavrun::Mismatch::Renamed:
            return "renamed";
        case kavrun::Mismatch::NotThatFormat:
            return "not that format";
        case kavrun::Mismatch::NoneOfItsMeanings:
            return "none of its meanings";
        case kavrun::Mismatch::None:
            break;
    }
    return "";
}

void SurveyFile(kavrun::ContentTypes& types, const std::filesystem::path& file, Survey& survey) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const kavrun::FileJudgement judgement = kavrun::JudgeFile(types, file);
    const auto judged = std::chrono::steady_clock::now();
    const kavrun::FileHead head = kavrun::ReadFileHead(file, kavrun::kContentHeadBytes);
    survey.reading += std::chrono::steady_clock::now() - judged;
    survey.spent += judged - start;
    static_cast<void>(head);
    if (!judgement.problem.empty()) {
        ++survey.unreadable;
        return;
    }
    ++survey.judged;
    const kavrun::ContentVerdict& verdict = judgement.verdict;
    if (verdict.mismatch == kavrun::Mismatch::None) {
        return;
    }
    ++survey.warned;
    Kind& kind = survey.kinds["." + kavrun::gbk::toUnicode(judgement.extension).toStdString() +
                              " → " + verdict.type + " (" + KindOf(verdict.mismatch) + ")"];
    if (kind.count++ == 0) {
        kind.example = file.string();
    }
}

void SurveyTree(kavrun::ContentTypes& types, const std::filesystem::path& root, Survey& survey) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        root, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && walk != std::filesystem::recursive_directory_iterator();
         walk.increment(error)) {
        // Links are judged where they lead, once: the walk does not follow
        // them, and the files they name are in the tree or outside it.
        if (walk->is_symlink(error) || !walk->is_regular_file(error)) {
            continue;
        }
        SurveyFile(types, walk->path(), survey);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::vector<std::filesystem::path> roots;
    std::size_t listed = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--list" && i + 1 < argc) {
            listed = static_cast<std::size_t>(std::stoul(argv[++i]));
        } else {
            roots.emplace_back(argument);
        }
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: %s FOLDER... [--list N]\n", argv[0]);
        return 2;
    }
    kavrun::MimeContentTypes types;
    Survey survey;
    for (const auto& root : roots) {
        SurveyTree(types, root, survey);
    }
    const double rate =
        survey.judged == 0 ? 0.0 : 100.0 * double(survey.warned) / double(survey.judged);
    const double files = std::max(1.0, double(survey.judged + survey.unreadable));
    const double perFile = double(survey.spent.count()) / 1000.0 / files;
    const double readPerFile = double(survey.reading.count()) / 1000.0 / files;
    std::printf(
        "files with an extension: %lld; warned: %lld (%.3f %%); unreadable: %lld\n"
        "time per file: %.1f µs; reading its first bytes alone: %.1f µs (ratio %.2f)\n",
        survey.judged, survey.warned, rate, survey.unreadable, perFile, readPerFile,
        readPerFile > 0 ? perFile / readPerFile : 0.0);
    std::vector<std::pair<std::string, Kind>> kinds(survey.kinds.begin(), survey.kinds.end());
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto& a, const auto& b) { return a.second.count > b.second.count; });
    for (std::size_t i = 0; i < kinds.size() && i < listed; ++i) {
        std::printf("%6lld  %s  e.g. %s\n", kinds[i].second.count, kinds[i].first.c_str(),
                    kinds[i].second.example.c_str());
    }
    return 0;
}
