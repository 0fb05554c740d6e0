#include "cli/commands.h"

#include <cstdio>

#include "cli/command_database.h"
#include "cli/console_output.h"
#include "cli/detached_controls.h"
#include "lookup/extension_lookup.h"
#include "platform/gbk.h"
#include "platform/mime_registry.h"

namespace kavrun {

int RunLookupCommand(const CommandLine& line, const std::filesystem::path& databasePath) {
    ExtensionDatabase database;
    // A database not created yet is left closed: a closed store finds
    // nothing, as an empty one would.
    if (OpenForCommand(database, databasePath, {WhenMissing::ReadAsEmpty, /*withIndex=*/true}) ==
        CommandDatabase::Failed) {
        return kExitDatabase;
    }
    DetachedTextBox extensionBox(gbk::fromUnicode(line.extension));
    DetachedTextBox annotationBox;
    MimeFileTypeRegistry registry;
    LookupContext context{database, extensionBox, annotationBox, registry};
    const LookupOutcome outcome = ExtensionLookup(context);
    if (!PrintLine(stdout, annotationBox.text())) {
        ReportError(QStringLiteral("无法写入标准输出。"));
        return kExitFile;
    }
    return outcome == LookupOutcome::Unknown ? kExitUnknownExtension : kExitOk;
}

}  // namespace kavrun
