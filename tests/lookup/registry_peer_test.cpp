// The registry's answers held against the shared-mime-info package files
// installed on this machine, read on their own.

#include <gtest/gtest.h>

#include <QByteArray>
#include <map>
#include <set>
#include <utility>

#include "lookup/registry_description.h"
#include "lookup/shared_mime_packages.h"
#include "platform/gbk.h"
#include "platform/literal.h"
#include "platform/mime_registry.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

// The directory that ReadMimePackages reads in SetUpTestSuite. It is the packages folder of the
// /usr/share database that the registry is limited to, so the test's own reading and the registry
// look at the same files.
const QString kPackages = QStringLiteral("/usr/share/mime/packages");

// Lowers only A–Z and leaves every other character as it is, so the result does not depend on a
// locale. For example, "KvCn" becomes "kvcn". The argument is taken by value, so the caller's text
// is unchanged.
QString AsciiLower(QString text) {
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() - u'A' + u'a');
        }
    }
    return text;
}

// The mirror of AsciiLower for a–z. It builds the upper-case spelling a user might type and also
// the fallback description, so "Xyz" gives "XYZ".
QString AsciiUpper(QString text) {
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - u'a' + u'A');
        }
    }
    return text;
}

// One simple glob of one type.
struct Candidate {
    // The type whose package file lists the glob, and a key of types_.
    QString type;
    // The glob as it was read; ExpectedClass checks its pattern, weight and caseSensitive flag.
    MimeGlob glob;
};

// Works out from the package files, without the registry, what each lookup should return. It then
// compares that with registry_, which is built fresh for each test.
class RegistryPeerTest : public ::testing::Test {
  protected:
    // Runs once, before any test's registry_ is constructed, so the environment set here is
    // already in place when a registry reads the database.
    static void SetUpTestSuite() {
        // The registry sees the database under /usr/share and nothing else, so
        // that it holds exactly the types read here.
        static TempDir noUserData;
        // Points at an existing empty directory instead of leaving the variable unset. Per the XDG
        // rules, an unset variable would fall back to the user's home data folder and let its
        // types in.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(noUserData.path().string()));
        qputenv("XDG_DATA_DIRS", "/usr/share");
        QString error;
        // ReadMimePackages reports problems through error. An empty map counts as failure, and the
        // assertion prints that message.
        types_ = new QMap<QString, MimeTypeEntry>(ReadMimePackages(kPackages, &error));
        ASSERT_FALSE(types_->isEmpty()) << error.toStdString();
        // Indexes candidates by lower-cased extension, so "*.C" and "*.c" land in the same vector.
        // Case-sensitivity is sorted out later, in ExpectedClass.
        byExtension_ = new std::map<QString, std::vector<Candidate>>;
        for (auto it = types_->cbegin(); it != types_->cend(); ++it) {
            for (const MimeGlob& glob : it->globs) {
                // Patterns that are not simple give an empty extension and are left out, so only
                // globs matched by an extension alone are indexed.
                const QString extension = SimpleGlobExtension(glob.pattern);
                if (!extension.isEmpty()) {
                    (*byExtension_)[AsciiLower(extension)].push_back({it.key(), glob});
                }
            }
        }
    }

    // Frees the two shared maps once every test has run.
    static void TearDownTestSuite() {
        delete types_;
        delete byExtension_;
    }

    // The class for an extension by the registry's rule: of the simple globs
    // equal to "*." + the lower-case extension (a case-sensitive one only as
    // it is spelt), the heaviest; of equally heavy ones the first type name.
    static QString ExpectedClass(const QString& extension) {
        // The map lookup ignores case; whether the case of a glob matters is decided per candidate
        // below.
        const QString lowered = AsciiLower(extension);
        const auto found = byExtension_->find(lowered);
        if (found == byExtension_->end()) {
            return {};
        }
        const Candidate* best = nullptr;
        // Take "asc": the three pgp types weigh 10 and text/plain weighs 50, so text/plain wins.
        // For "pgp", all three weigh 50 and the name comparison picks application/pgp-encrypted.
        for (const Candidate& candidate : found->second) {
            // A case-sensitive glob survives only if its own extension is already lower case. It
            // is compared with lowered, not with the typed text. For "c", the "*.C" glob of
            // text/x-c++src is dropped and "*.c" of text/x-csrc is kept, whatever case was typed.
            if (candidate.glob.caseSensitive &&
                SimpleGlobExtension(candidate.glob.pattern) != lowered) {
                continue;
            }
            // A heavier candidate always replaces the current best; an equally heavy one replaces
            // it only if its type name is smaller. The result therefore does not depend on the
            // order in which candidates were pushed.
            if (best == nullptr || candidate.glob.weight > best->glob.weight ||
                (candidate.glob.weight == best->glob.weight && candidate.type < best->type)) {
                best = &candidate;
            }
        }
        // best stays null when every candidate was a case-sensitive glob spelt in upper case. The
        // empty QString then means that no class is expected.
        return best == nullptr ? QString() : best->type;
    }

    // The default type, application/octet-stream, says nothing about a file,
    // so it is no answer either.
    static QString ExpectedComment(const QString& type) {
        // An empty type, as returned by ExpectedClass when nothing matched, is not a key, so it
        // also yields no comment.
        const auto found = types_->find(type);
        if (found == types_->end() || type == u"application/octet-stream") {
            return {};
        }
        // The zh_CN comment comes first. The default comment is the fallback, and it may itself be
        // empty.
        return found->zhCnComment.isEmpty() ? found->defaultComment : found->zhCnComment;
    }

    // Set in SetUpTestSuite and deleted in TearDownTestSuite. Between those, every test and the
    // static helpers only read it.
    static QMap<QString, MimeTypeEntry>* types_;
    static std::map<QString, std::vector<Candidate>>* byExtension_;
    // Constructed anew for each test, after SetUpTestSuite has set the environment.
    MimeFileTypeRegistry registry_;
};

// Null until SetUpTestSuite runs.
QMap<QString, MimeTypeEntry>* RegistryPeerTest::types_ = nullptr;
std::map<QString, std::vector<Candidate>>* RegistryPeerTest::byExtension_ = nullptr;

// Lists at most a screenful of disagreements and counts them all.
class Disagreements {
  public:
    // Only the first 40 entries are kept for the failure message. The count keeps going, so the
    // assertion still reports the full number.
    void add(const std::string& what) {
        if (count_ < 40) {
            listed_ += what + "\n";
        }
        ++count_;
    }
    int count() const { return count_; }
    const std::string& listed() const { return listed_; }

  private:
    std::string listed_;
    int count_ = 0;
};

TEST_F(RegistryPeerTest, EverySimpleGlobGivesTheTypeItNamesAndThatTypesComment) {
    Disagreements disagreements;
    // Counts every lookup made, to show that the loops really ran over a full-sized database.
    int asked = 0;
    for (auto it = types_->cbegin(); it != types_->cend(); ++it) {
        for (const MimeGlob& glob : it->globs) {
            const QString extension = SimpleGlobExtension(glob.pattern);
            if (extension.isEmpty()) {
                continue;
            }
            // As the glob spells it, and in either case.
            const std::set<QString> spellings = {extension, AsciiUpper(extension),
                                                 AsciiLower(extension)};
            for (const QString& typed : spellings) {
                // The registry takes GBK keys. The typed extension goes through the same encoder
                // as the expected values, so both sides are compared as bytes.
                const Text key = gbk::fromUnicode(typed);
                const QString expectedClass = ExpectedClass(typed);
                const QString expectedComment = ExpectedComment(expectedClass);
                // With no comment, the expected answer is the upper-cased typed extension followed
                // by " 文件". Typing "Xyz" therefore expects "XYZ 文件".
                const Text expectedDescription =
                    expectedComment.isEmpty() ? gbk::fromUnicode(AsciiUpper(typed)) + Gbk(" 文件")
                                              : gbk::fromUnicode(expectedComment);
                // The class is looked up under the dotted extension, while RegistryDescription is
                // given the bare one.
                const Text fileClass = registry_.defaultValue("." + key);
                const Text description = RegistryDescription(registry_, key);
                ++asked;
                // A mismatch in either answer records a single line. It holds the typed spelling,
                // the glob and its type, and both the actual and expected values decoded back from
                // GBK.
                if (fileClass != gbk::fromUnicode(expectedClass) ||
                    description != expectedDescription) {
                    disagreements.add(
                        "." + typed.toStdString() + " (" + glob.pattern.toStdString() + " of " +
                        it.key().toStdString() + "): class \"" +
                        gbk::toUnicode(fileClass).toStdString() + "\", expected \"" +
                        expectedClass.toStdString() + "\"; description \"" +
                        gbk::toUnicode(description).toStdString() + "\", expected \"" +
                        gbk::toUnicode(expectedDescription).toStdString() + "\"");
                }
            }
        }
    }
    // A lower bound on lookups, which include up to three spellings per glob, not on types.
    EXPECT_GT(asked, 1000) << "the database is smaller than any shared-mime-info release";
    EXPECT_EQ(disagreements.count(), 0) << disagreements.listed();
}

TEST_F(RegistryPeerTest, EveryTypeIsDescribedByItsChineseElseItsDefaultComment) {
    Disagreements disagreements;
    int withoutChinese = 0;
    for (auto it = types_->cbegin(); it != types_->cend(); ++it) {
        // application/octet-stream and types without any comment expect an empty answer.
        const QString expected = ExpectedComment(it.key());
        // Counts the types without a zh_CN comment, so the two checks below can confirm that both
        // branches of ExpectedComment were reached.
        withoutChinese += it->zhCnComment.isEmpty() ? 1 : 0;
        // Here the key is the type name itself, not a dotted extension, and its value is expected
        // to be the type's comment.
        const Text description = registry_.defaultValue(gbk::fromUnicode(it.key()));
        if (description != gbk::fromUnicode(expected)) {
            disagreements.add(it.key().toStdString() + ": \"" +
                              gbk::toUnicode(description).toStdString() + "\", expected \"" +
                              expected.toStdString() + "\"");
        }
    }
    // Both kinds of comment are exercised.
    EXPECT_GT(withoutChinese, 0);
    EXPECT_GT(types_->size() - withoutChinese, 0);
    EXPECT_EQ(disagreements.count(), 0) << disagreements.listed();
}

// The expected (type, weight) claims on one extension and the type that should win among them.
struct Tie {
    const char* extension;
    std::set<std::pair<QString, int>> globs;  // type and glob weight
    const char* winner;
};

// Every extension that more than one type of shared-mime-info 2.2 claims, and
// the type the registry answers: the heaviest glob, then the first name.
const Tie kTies[] = {
    {"pgp",
     {{"application/pgp-encrypted", 50},
      {"application/pgp-keys", 50},
      {"application/pgp-signature", 50}},
     "application/pgp-encrypted"},
    {"gpg",
     {{"application/pgp-encrypted", 50},
      {"application/pgp-keys", 50},
      {"application/pgp-signature", 50}},
     "application/pgp-encrypted"},
    {"asc",
     {{"application/pgp-encrypted", 10},
      {"application/pgp-keys", 10},
      {"application/pgp-signature", 10},
      {"text/plain", 50}},
     "text/plain"},
    {"key",
     {{"application/pgp-keys", 50}, {"application/vnd.apple.keynote", 80}},
     "application/vnd.apple.keynote"},
    {"smi", {{"application/smil+xml", 50}, {"application/x-sami", 50}}, "application/smil+xml"},
    {"spx",
     {{"application/x-apple-systemprofiler+xml", 40},
      {"audio/x-speex", 50},
      {"audio/x-speex+ogg", 50}},
     "audio/x-speex"},
    {"wks",
     {{"application/vnd.lotus-1-2-3", 50}, {"application/vnd.ms-works", 50}},
     "application/vnd.lotus-1-2-3"},
    {"pot",
     {{"application/vnd.ms-powerpoint", 50}, {"text/x-gettext-translation-template", 50}},
     "application/vnd.ms-powerpoint"},
    {"vst", {{"application/vnd.visio", 50}, {"image/x-tga", 50}}, "application/vnd.visio"},
    {"dot",
     {{"application/msword-template", 50}, {"text/vnd.graphviz", 50}},
     "application/msword-template"},
    {"sdp",
     {{"application/sdp", 50}, {"application/vnd.stardivision.impress", 50}},
     "application/sdp"},
    {"smd",
     {{"application/vnd.stardivision.mail", 50}, {"application/x-genesis-rom", 50}},
     "application/vnd.stardivision.mail"},
    {"otf",
     {{"application/vnd.oasis.opendocument.formula-template", 50}, {"font/otf", 50}},
     "application/vnd.oasis.opendocument.formula-template"},
    {"pdb",
     {{"application/vnd.palm", 50}, {"application/x-aportisdoc", 50}},
     "application/vnd.palm"},
    {"iso",
     {{"application/x-cd-image", 80},
      {"application/x-dreamcast-rom", 50},
      {"application/x-gamecube-rom", 50},
      {"application/x-saturn-rom", 50},
      {"application/x-sega-cd-rom", 50},
      {"application/x-sega-pico-rom", 50},
      {"application/x-wii-rom", 50}},
     "application/x-cd-image"},
    {"appimage",
     {{"application/vnd.appimage", 60}, {"application/x-iso9660-appimage", 50}},
     "application/vnd.appimage"},
    {"3ds",
     {{"application/x-nintendo-3ds-rom", 50}, {"image/x-3ds", 50}},
     "application/x-nintendo-3ds-rom"},
    {"wad",
     {{"application/x-doom-wad", 80}, {"application/x-wii-wad", 50}},
     "application/x-doom-wad"},
    {"ui",
     {{"application/x-designer", 50}, {"application/x-gtk-builder", 50}},
     "application/x-designer"},
    {"psf",
     {{"application/x-font-linux-psf", 50}, {"audio/x-psf", 50}},
     "application/x-font-linux-psf"},
    {"pcf",
     {{"application/x-cisco-vpn-settings", 50}, {"application/x-font-pcf", 50}},
     "application/x-cisco-vpn-settings"},
    {"mo",
     {{"application/x-gettext-translation", 50}, {"text/x-modelica", 50}},
     "application/x-gettext-translation"},
    {"json", {{"application/json", 50}, {"application/schema+json", 50}}, "application/json"},
    {"jpx",
     {{"application/x-jbuilder-project", 50}, {"image/jpx", 50}},
     "application/x-jbuilder-project"},
    {"kexi",
     {{"application/x-kexiproject-sqlite2", 50}, {"application/x-kexiproject-sqlite3", 50}},
     "application/x-kexiproject-sqlite2"},
    {"ts",
     {{"text/vnd.trolltech.linguist", 50}, {"video/mp2t", 50}},
     "text/vnd.trolltech.linguist"},
    {"prc",
     {{"application/vnd.palm", 50}, {"application/x-mobipocket-ebook", 50}},
     "application/vnd.palm"},
    {"mod", {{"application/x-object", 40}, {"audio/x-mod", 50}}, "audio/x-mod"},
    {"oga",
     {{"audio/ogg", 50},
      {"audio/x-flac+ogg", 50},
      {"audio/x-speex+ogg", 50},
      {"audio/x-vorbis+ogg", 50}},
     "audio/ogg"},
    {"ogg",
     {{"audio/ogg", 50},
      {"audio/x-flac+ogg", 50},
      {"audio/x-speex+ogg", 50},
      {"audio/x-vorbis+ogg", 50},
      {"video/ogg", 50},
      {"video/x-theora+ogg", 50}},
     "audio/ogg"},
    {"opus", {{"audio/ogg", 50}, {"audio/x-opus+ogg", 50}}, "audio/ogg"},
    {"pm",
     {{"application/x-pagemaker", 50}, {"application/x-perl", 50}},
     "application/x-pagemaker"},
    {"t", {{"application/x-perl", 10}, {"text/troff", 10}}, "application/x-perl"},
    {"qif", {{"application/x-qw", 50}, {"image/x-quicktime", 50}}, "application/x-qw"},
    {"sub",
     {{"text/x-microdvd", 50}, {"text/x-mpsub", 50}, {"text/x-subviewer", 50}},
     "text/x-microdvd"},
    {"mpl", {{"text/x-mpl2", 50}, {"video/mp2t", 50}}, "text/x-mpl2"},
    {"ass", {{"audio/aac", 10}, {"text/x-ssa", 50}}, "text/x-ssa"},
    {"obj", {{"application/x-tgif", 50}, {"model/obj", 50}}, "application/x-tgif"},
    {"html", {{"application/xhtml+xml", 50}, {"text/html", 80}}, "text/html"},
    {"htm", {{"application/xhtml+xml", 50}, {"text/html", 80}}, "text/html"},
    {"mp2", {{"audio/mp2", 50}, {"video/mpeg", 50}}, "audio/mp2"},
    {"m3u",
     {{"application/vnd.apple.mpegurl", 50}, {"audio/x-mpegurl", 50}},
     "application/vnd.apple.mpegurl"},
    {"m3u8",
     {{"application/vnd.apple.mpegurl", 50}, {"audio/x-mpegurl", 50}},
     "application/vnd.apple.mpegurl"},
    {"djvu", {{"image/vnd.djvu", 50}, {"image/vnd.djvu+multipage", 50}}, "image/vnd.djvu"},
    {"djv", {{"image/vnd.djvu", 50}, {"image/vnd.djvu+multipage", 50}}, "image/vnd.djvu"},
    {"vhd", {{"application/x-vhd-disk", 50}, {"text/x-vhdl", 50}}, "application/x-vhd-disk"},
    // Both globs are case-sensitive ("*.C" and "*.c"): only the lower-case
    // spelling counts, whatever case is typed.
    {"c", {{"text/x-c++src", 50}, {"text/x-csrc", 50}}, "text/x-csrc"},
    {"m", {{"text/x-matlab", 50}, {"text/x-objcsrc", 50}}, "text/x-matlab"},
    {"mm", {{"text/x-objc++src", 50}, {"text/x-troff-mm", 50}}, "text/x-objc++src"},
    {"py", {{"text/x-python", 60}, {"text/x-python3", 50}}, "text/x-python"},
    {"service", {{"text/x-dbus-service", 50}, {"text/x-systemd-unit", 50}}, "text/x-dbus-service"},
};

// Checks each entry twice: against the database, to confirm that exactly these claims exist, and
// against the registry, to confirm the winner.
TEST_F(RegistryPeerTest, EqualGlobsGoToTheHeaviestThenToTheFirstTypeName) {
    for (const Tie& tie : kTies) {
        const QString extension = QString::fromLatin1(tie.extension);
        // The tie is the database's own: exactly these types claim the glob.
        std::set<std::pair<QString, int>> claimed;
        // kTies spells every extension in lower case, which matches byExtension_'s keys. A missing
        // extension leaves claimed empty, so the set comparison fails and names it.
        const auto found = byExtension_->find(extension);
        if (found != byExtension_->end()) {
            for (const Candidate& candidate : found->second) {
                claimed.insert({candidate.type, candidate.glob.weight});
            }
        }
        EXPECT_EQ(claimed, tie.globs) << tie.extension;
        // Both the lower-case and upper-case spellings must give the winner. For "c", both give
        // text/x-csrc, because only the lower-case glob counts.
        for (const QString& typed : {extension, AsciiUpper(extension)}) {
            EXPECT_EQ(registry_.defaultValue("." + typed.toStdString()), tie.winner)
                << typed.toStdString();
        }
    }
}

}  // namespace
}  // namespace kavrun::testing
