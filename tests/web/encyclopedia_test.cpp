/*
 * Checks the encyclopedia lookup against fakes. AskEncyclopedia fills the annotation box and the
 * link from a fetched page or from the one-entry cache, and OpenEncyclopediaLink opens the cached
 * or freshly fetched article through the launcher. ForgetArticleOfOtherExtension empties the link
 * address once the typed text stops matching the cached keyword. The fixture's Fetch answers every
 * request: it records the URL and runs an optional hook mid-request, so tests can change the boxes
 * or read the cursor while a request is in flight. Tables at the end pin URL encoding, tag
 * extraction and which addresses may reach the browser.
 */
#include "web/encyclopedia.h"

#include <gtest/gtest.h>

#include "platform/literal.h"
#include "support/fakes.h"

namespace kavrun::testing {
namespace {

class EncyclopediaTest : public ::testing::Test {
  protected:
    // Records the URL first so failed requests are counted too, and runs the hook before choosing
    // the answer so it sees the state mid-request. A failing fetch returns an empty body, the
    // failure flag and a reason that the warning embeds.
    FetchResult Fetch(const Text& url) {
        urls_.push_back(url);
        if (duringFetch_) {
            duringFetch_();
        }
        if (failing_) {
            return {Text(), true, Gbk("连接超时")};
        }
        return {response_, false, {}};
    }

    FakeTextBox extensionBox_;
    FakeTextBox annotationBox_;
    FakeLinkLabel link_;
    ScriptedMessageBoxes messages_;
    EncyclopediaCache cache_;
    RecordingLauncher launcher_;
    FakeBusyCursor busyCursor_;
    std::vector<Text> urls_;
    // Carries both tags the lookup reads: the article address and the text for the annotation box.
    Text response_ = "<html><link>http://wiki.example/doc</link><text>Word document</text>";
    std::function<void()> duringFetch_;
    bool failing_ = false;
    EncyclopediaContext context_{
        extensionBox_, annotationBox_, link_,
        messages_,     cache_,         [this](const Text& url) { return Fetch(url); },
        launcher_,     busyCursor_,    "wiki.example:8080"};
    const Text viewCaption_ = Gbk("查看网页版百科知识(&W)...");
};

// The first ask fetches and fills box, caption, address and keyword; the second ask with the same
// text comes from the cache, with no new URL, the box refilled and nothing launched.
TEST_F(EncyclopediaTest, OneRequestThenTheCache) {
    extensionBox_.value = "doc";
    AskEncyclopedia(context_);
    EXPECT_EQ(urls_, std::vector<Text>{"http://wiki.example:8080/s?cl=3&wd=doc"});
    EXPECT_EQ(annotationBox_.value, "Word document");
    EXPECT_EQ(link_.currentCaption, viewCaption_);
    EXPECT_EQ(link_.currentAddress, "http://wiki.example/doc");
    EXPECT_EQ(cache_.keyword, "doc");
    annotationBox_.value.clear();
    AskEncyclopedia(context_);
    EXPECT_EQ(urls_.size(), 1u);
    EXPECT_EQ(annotationBox_.value, "Word document");
    EXPECT_TRUE(launcher_.started.empty());

    extensionBox_.value = "DOC";  // ASCII case counts
    AskEncyclopedia(context_);
    EXPECT_EQ(urls_.size(), 2u);
}

// With the article cached, the press fetches nothing and hands the address to xdg-open as its only
// argument; the emptied link address stays empty because only a fetch writes it.
TEST_F(EncyclopediaTest, TheLinkOpensTheCachedArticleWithTheLauncher) {
    extensionBox_.value = "doc";
    AskEncyclopedia(context_);
    link_.currentAddress.clear();  // the lookup emptied it after another extension
    Text captionDuringQuery;
    OpenEncyclopediaLink(context_);
    EXPECT_EQ(urls_.size(), 1u);
    ASSERT_EQ(launcher_.started.size(), 1u);
    EXPECT_EQ(launcher_.started[0].first, "xdg-open");
    EXPECT_EQ(launcher_.started[0].second, std::vector<Text>{"http://wiki.example/doc"});
    EXPECT_EQ(link_.currentAddress, "");  // not restored without a fetch
    EXPECT_EQ(link_.currentCaption, viewCaption_);
}

TEST_F(EncyclopediaTest, CaptionShowsTheQueryWhileTheLinkFetches) {
    extensionBox_.value = "doc";
    Text captionDuringFetch;
    duringFetch_ = [&] { captionDuringFetch = link_.currentCaption; };
    OpenEncyclopediaLink(context_);
    EXPECT_EQ(captionDuringFetch, Gbk("正在进入百科网页..."));
    EXPECT_EQ(launcher_.started.size(), 1u);
}

// An empty box shows one message and writes the cached text, here empty, into the annotation box
// exactly once, with no fetch and the caption untouched.
TEST_F(EncyclopediaTest, EmptyBoxShowsTheInformationAndTheCachedText) {
    AskEncyclopedia(context_);
    EXPECT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].message, Gbk("请先输入扩展名再单击链接或百科知识按钮！"));
    EXPECT_EQ(annotationBox_.changes, 1);
    EXPECT_EQ(annotationBox_.value, "");
    EXPECT_EQ(link_.currentCaption, "");
    EXPECT_TRUE(urls_.empty());
    // Blanks are not empty. (A whole Text: assigning the literal draws GCC 12's false
    // -Wrestrict at -O3.)
    extensionBox_.value = Text(" ");
    AskEncyclopedia(context_);
    EXPECT_EQ(urls_.size(), 1u);
}

// An answer with neither tag still becomes the cache entry for "doc", so the second ask fetches
// nothing and the link press has no address to launch.
TEST_F(EncyclopediaTest, AWholeAnswerWithoutTagsIsCachedToo) {
    response_.clear();
    extensionBox_.value = "doc";
    AskEncyclopedia(context_);
    AskEncyclopedia(context_);
    EXPECT_EQ(urls_.size(), 1u);
    EXPECT_EQ(annotationBox_.value, "");
    EXPECT_EQ(cache_.keyword, "doc");
    OpenEncyclopediaLink(context_);
    EXPECT_TRUE(launcher_.started.empty());  // nothing to open
}

TEST_F(EncyclopediaTest, OnePressOpensTheArticleOnceAndTheVisitedMarkFollowsIt) {
    struct Case {
        const char* name;
        bool askFirst;        // the button fetched before the press
        bool addressEmptied;  // then the lookup emptied the address
        bool launcherStarts;
        bool visitedBefore;
        bool visitedAfter;
    };
    // The visited mark follows whether the launcher started while the link still holds the
    // address, and is left as it was when the lookup had emptied it: rows three and four keep
    // false and true whatever the launcher did.
    const Case cases[] = {
        {"fetched by the press", false, false, true, false, true},
        {"cached, address set", true, false, true, false, true},
        {"cached, address emptied: the mark stays", true, true, true, false, false},
        {"cached, address emptied: the mark stays set", true, true, false, true, true},
        {"the browser did not start", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left in the cache, the link and the URL record.
        cache_ = {};
        link_ = {};
        urls_.clear();
        extensionBox_.value = "doc";
        if (c.askFirst) {
            AskEncyclopedia(context_);
        }
        if (c.addressEmptied) {
            link_.currentAddress.clear();
        }
        link_.isVisited = c.visitedBefore;
        launcher_.started.clear();
        launcher_.starts = c.launcherStarts;
        OpenEncyclopediaLink(context_);
        EXPECT_EQ(urls_.size(), 1u) << c.name;
        ASSERT_EQ(launcher_.started.size(), 1u) << c.name;
        EXPECT_EQ(launcher_.started[0].second, std::vector<Text>{"http://wiki.example/doc"})
            << c.name;
        EXPECT_EQ(link_.isVisited, c.visitedAfter) << c.name;
        EXPECT_EQ(link_.currentCaption, viewCaption_) << c.name;
    }
}

// A failed request leaves the annotation box unwritten (changes stays 0), keeps the cache entry
// for "doc" and shows one warning embedding the fetch's reason, even though the extension was
// emptied during the wait.
TEST_F(EncyclopediaTest, AFailedRequestKeepsTheBoxEvenWhenTheExtensionWasEmptiedMeanwhile) {
    cache_ = {"http://wiki.example/doc", "Word document", "doc"};
    annotationBox_.value = "typed by hand";
    extensionBox_.value = "xls";
    failing_ = true;
    duringFetch_ = [this] { extensionBox_.value.clear(); };
    AskEncyclopedia(context_);
    EXPECT_EQ(annotationBox_.changes, 0);
    EXPECT_EQ(annotationBox_.value, "typed by hand");
    EXPECT_EQ(cache_.keyword, "doc");
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].message, Gbk("无法连接百科网站（连接超时），请检查网络后重试。"));
}

// The busy cursor is on inside Fetch and off afterwards, is not shown for a cache hit (shows stays
// 1), and is taken down before a failure's warning appears.
TEST_F(EncyclopediaTest, TheBusyCursorCoversTheRequestOnly) {
    extensionBox_.value = "doc";
    bool busyDuringFetch = false;
    duringFetch_ = [&] { busyDuringFetch = busyCursor_.busy(); };
    AskEncyclopedia(context_);
    EXPECT_TRUE(busyDuringFetch);
    EXPECT_FALSE(busyCursor_.busy());
    AskEncyclopedia(context_);  // from the cache: no wait, no busy cursor
    EXPECT_EQ(busyCursor_.shows, 1);

    failing_ = true;
    extensionBox_.value = "xls";
    bool busyWhileWarning = true;
    messages_.whileShown = [&] { busyWhileWarning = busyCursor_.busy(); };
    AskEncyclopedia(context_);
    EXPECT_FALSE(busyWhileWarning);
    EXPECT_EQ(busyCursor_.shows, 2);
    EXPECT_FALSE(busyCursor_.busy());
}

// The keyword is read from the box after the answer arrives, so "docx", typed during the request,
// becomes the key.
TEST_F(EncyclopediaTest, TheKeywordIsTheBoxTextWhenTheAnswerArrives) {
    extensionBox_.value = "doc";
    duringFetch_ = [this] { extensionBox_.value = "docx"; };
    AskEncyclopedia(context_);
    EXPECT_EQ(cache_.keyword, "docx");
}

// Only an exact byte match with the cached keyword keeps the address: a longer text, another case
// or a trailing space empties it.
TEST_F(EncyclopediaTest, TheLinkAddressIsEmptiedUnlessTheTextIsTheCachedKeyword) {
    cache_.keyword = "doc";
    struct Case {
        Text typed;
        bool kept;
    };
    const Case cases[] = {{"doc", true}, {"docx", false}, {"DOC", false}, {"doc ", false}};
    for (const Case& c : cases) {
        link_.currentAddress = "http://article";
        extensionBox_.value = c.typed;
        ForgetArticleOfOtherExtension(context_);
        EXPECT_EQ(link_.currentAddress, c.kept ? "http://article" : "") << c.typed;
    }
}

// Reserved characters and high bytes each become one upper-case %XX per byte, so a double-byte
// character yields two escapes, while the sample A-z_0.~ passes unchanged.
TEST_F(EncyclopediaTest, TheExtensionIsPercentEncodedByteByByte) {
    struct Case {
        Text extension;
        Text query;
    };
    const Case cases[] = {
        {"a&b", "a%26b"}, {"#x", "%23x"},         {"d oc", "d%20oc"},
        {"?", "%3F"},     {"\xD6\xD0", "%D6%D0"}, {"A-z_0.~", "A-z_0.~"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncyclopediaUrl("h", c.extension), "http://h/s?cl=3&wd=" + c.query);
    }
}

// With only the end tag found, "abc</link>" ends before index 4 and gives nothing. Tags match in
// any ASCII case and only the first pair counts. In "a\xE4\xB8\xAD<link>x</link>" the "<" is index
// 4, so the value runs from there: "<link>x".
TEST(TagValue, TheRuleTable) {
    struct Case {
        Text response;
        Text value;
    };
    const Case cases[] = {
        {"x<link>addr</link>y", "addr"},
        {"<link></link>", ""},
        {"<link>only start", ""},
        {"neither", ""},
        {"abcdefgh</link>", "efgh"},  // end tag only: from position 5
        {"abc</link>", ""},
        {"</link>x<link>", ""},  // end before start
        {"<link>1</link><link>2</link>", "1"},
        {"<LINK>odd case</Link>", "odd case"},
        // The start tag's "<" pairs with a lead byte, so only the end tag is found.
        {"a\xE4\xB8\xAD<link>x</link>", "<link>x"},
        {"\xD6\xD0<link>x</link>", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TagValue(c.response, "<link>", "</link>"), c.value) << c.response;
    }
}

// Only http or https addresses with a host reach the launcher, as one argument left as given,
// spaces and query included; the refused texts return false and start nothing.
TEST(OpenInBrowser, OnlyWebAddressesAsOneArgument) {
    RecordingLauncher launcher;
    EXPECT_TRUE(OpenInBrowser(launcher, "https://wiki.example/a b?c=1&d"));
    for (const Text& refused : {Text("file:///etc/passwd"), Text("-x"), Text(""),
                                Text("javascript:alert(1)"), Text("http://")}) {
        EXPECT_FALSE(OpenInBrowser(launcher, refused)) << refused;
    }
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].second, std::vector<Text>{"https://wiki.example/a b?c=1&d"});
}

}  // namespace
}  // namespace kavrun::testing
