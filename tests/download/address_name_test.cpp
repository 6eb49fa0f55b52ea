#include "download/address_name.h"

#include <gtest/gtest.h>

#include "download/partial_record.h"

namespace ovelin::download {
namespace {

// The name an address gives its file, as aria2 1.36 decodes it; nothing where aria2 would invent
// or escape a name (the table of the real aria2c's own choices is in the engine's tests).
TEST(AddressFileName, TheLastSegmentDecodedOrNothing) {
    const struct {
        const char* url;
        std::optional<std::string> name;
    } cases[] = {
        {"http://h/dir/plain.bin", "plain.bin"},
        {"https://h:8443/a/b/c.iso?x=1&y=/z.exe#frag", "c.iso"},
        {"http://h/my%20image.bin", "my image.bin"},
        {"http://h/%E4%B8%AD%E6%96%87.iso", "中文.iso"},
        {"http://h/x%25y.bin", "x%y.bin"},
        {"http://h/a+b.bin", "a+b.bin"},
        {"http://h/a%2.bin", "a%2.bin"},  // an incomplete escape stays as written
        {"http://h/a%zzb", "a%zzb"},
        {"ftp://h/pub/f.tar.gz", "f.tar.gz"},
        {"http://h/dir/", std::nullopt},  // trailing slash: an empty segment
        {"http://h", std::nullopt},
        {"http://h?x=/a.bin", std::nullopt},
        {"http://h/.", std::nullopt},
        {"http://h/..", std::nullopt},
        {"http://h/%2E%2E", std::nullopt},
        {"http://h/a%2Fb.bin", std::nullopt},
        {"http://h/a%2fb.bin", std::nullopt},
        {"http://h/..%2F..%2Fetc", std::nullopt},
        {"http://h/a%5Cb.bin", std::nullopt},
        {"http://h/a%00b.bin", std::nullopt},
        {"http://h/a%0Ab.bin", std::nullopt},
        {"http://h/%C3%28.bin", std::nullopt},     // not UTF-8
        {"http://h/%ED%A0%80.bin", std::nullopt},  // a surrogate
        {"no address", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressFileName(c.url, 255), c.name) << c.url;
    }
    EXPECT_EQ(AddressFileName("http://h/" + std::string(255, 'a'), 255), std::string(255, 'a'));
    EXPECT_EQ(AddressFileName("http://h/" + std::string(256, 'a'), 255), std::nullopt);
    // The limit counts decoded bytes.
    EXPECT_EQ(AddressFileName("http://h/" + std::string(10, 'a') + "%E4%B8%AD", 12), std::nullopt);
    EXPECT_EQ(AddressFileName("http://h/" + std::string(9, 'a') + "%E4%B8%AD", 12),
              std::string(9, 'a') + "中");
}

TEST(PartialRecord, ReadsBackWhatItWroteAndNothingElse) {
    const platform::ServedFile served{12345, "\"5-abc\"", "Sun, 13 Dec 2026 07:00:00 GMT"};
    const std::optional<platform::ServedFile> back = ParsePartialRecord(PartialRecordText(served));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size, served.size);
    EXPECT_EQ(back->etag, served.etag);
    EXPECT_EQ(back->lastModified, served.lastModified);
    const std::optional<platform::ServedFile> none = ParsePartialRecord(PartialRecordText({}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size, std::nullopt);
    for (const char* damaged : {"", "size=1\netag=\n", "size=x\netag=\nlast-modified=\n",
                                "size=1\netag=\nlast-modified=\nmore\n", "etag=\nsize=1\nlast-modified=\n"}) {
        EXPECT_EQ(ParsePartialRecord(damaged), std::nullopt) << damaged;
    }
}

// Continued only when the server names the same file by size and at least one validator.
TEST(PartialRecord, TheSameFileNeedsTheSameSizeAndValidators) {
    const platform::ServedFile both{100, "\"e1\"", "Mon"};
    const struct {
        const char* name;
        platform::ServedFile recorded;
        platform::ServedFile now;
        bool same;
    } cases[] = {
        {"all the same", both, both, true},
        {"ETag only, the same", {100, "\"e1\"", ""}, {100, "\"e1\"", ""}, true},
        {"Last-Modified only, the same", {100, "", "Mon"}, {100, "", "Mon"}, true},
        {"another ETag", both, {100, "\"e2\"", "Mon"}, false},
        {"another date", both, {100, "\"e1\"", "Tue"}, false},
        {"another size", both, {101, "\"e1\"", "Mon"}, false},
        {"the ETag gone", both, {100, "", "Mon"}, false},
        {"no validators either time", {100, "", ""}, {100, "", ""}, false},
        {"no size now", both, {std::nullopt, "\"e1\"", "Mon"}, false},
        {"nothing recorded", {}, both, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSameServedFile(c.recorded, c.now), c.same) << c.name;
    }
}

// What a kept partial is worth, by what the server said when it began and says now: only an answer
// that names another file is evidence against it; no answer leaves it alone; a server that names
// no release leaves the word to the catalogue's checksum.
TEST(PartialRecord, AKeptPartialGoesOnlyOnEvidence) {
    const platform::ServedFile both{100, "\"e1\"", "Mon"};
    const platform::ServedFile bare{100, "", ""};
    const platform::ServedFile none{};
    using K = KeptPartial;
    const struct {
        const char* name;
        std::optional<platform::ServedFile> recorded;
        platform::ServedFile now;
        bool asked;
        K withChecksum;
        K withoutChecksum;
    } cases[] = {
        {"the same file", both, both, true, K::Same, K::Same},
        {"another size", both, {101, "\"e1\"", "Mon"}, true, K::Changed, K::Changed},
        {"another ETag", both, {100, "\"e2\"", "Mon"}, true, K::Changed, K::Changed},
        {"validators gone", both, bare, true, K::Changed, K::Changed},
        {"validators new", bare, both, true, K::Changed, K::Changed},
        {"no validators either time", bare, bare, true, K::Unconfirmed, K::Unconfirmable},
        {"no validators, another size", bare, {101, "", ""}, true, K::Changed, K::Changed},
        {"no answer", both, none, true, K::Unanswered, K::Unanswered},
        {"no answer, without validators", bare, none, true, K::Unanswered, K::Unanswered},
        {"never a size from this server", none, none, true, K::Unconfirmed, K::Unconfirmable},
        {"not asked", bare, none, false, K::Unconfirmed, K::Unconfirmable},
        {"not asked, validators recorded", both, none, false, K::Changed, K::Changed},
        {"no record", std::nullopt, both, true, K::Changed, K::Changed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgeKeptPartial(c.recorded, c.now, c.asked, true), c.withChecksum) << c.name;
        EXPECT_EQ(JudgeKeptPartial(c.recorded, c.now, c.asked, false), c.withoutChecksum) << c.name;
    }
}

}  // namespace
}  // namespace ovelin::download
