#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/curl/curl_file_size_probe.h"
#include "tests/support/small_volume.h"
#include "tests/support/test_server.h"

namespace ovelin::platform {
namespace {

using testing::ClosedPort;

TEST(FileSizeProbe, LearnsTheSizeFromARangeOrTheWholeAnswerAndNothingFromBadAnswers) {
    testing::TestServer server({}, {"file.bin:3M"});
    ClosedPort closed;
    CurlFileSizeProbe probe;
    struct Case {
        std::string url;
        std::optional<std::uint64_t> size;
    };
    const Case cases[] = {
        {server.url("file.bin"), 3u << 20},            // 206 with Content-Range
        {server.url("file.bin?norange=1"), 3u << 20},  // the range ignored: 200 and its length
        {server.url("file.bin?range_total=9223372036854775807"), 9223372036854775807u},
        {server.url("file.bin?range_total=9223372036854775808"), std::nullopt},  // more than 63 bits
        {server.url("file.bin?range_total=184467440737095516160"), std::nullopt},
        {server.url("file.bin?range_total=*"), std::nullopt},
        {server.url("file.bin?range_total=12abc"), std::nullopt},
        {server.url("file.bin?chunked=1&norange=1"), std::nullopt},  // no length at all
        {server.url("missing.bin"), std::nullopt},
        {server.url("file.bin?status=500"), std::nullopt},
        {"http://127.0.0.1:" + std::to_string(closed.port()) + "/file.bin", std::nullopt},
        {"ftp://127.0.0.1/file.bin", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(probe.fileSize(c.url), c.size);
    }
}

// The validators of the answer that gave the size come with it, as the server sent them; an answer
// without them, or one that gives no size, brings none.
TEST(FileSizeProbe, BringsTheETagAndLastModifiedOfTheSameAnswer) {
    testing::TestServer server({}, {"file.bin:64K"});
    CurlFileSizeProbe probe;
    const ServedFile plain = probe.servedFile(server.url("file.bin"));
    EXPECT_EQ(plain.size, 64u << 10);
    EXPECT_EQ(plain.etag, "");
    EXPECT_EQ(plain.lastModified, "");
    for (const char* query : {"?validators=1", "?validators=1&norange=1"}) {
        SCOPED_TRACE(query);
        const ServedFile named = probe.servedFile(server.url(std::string("file.bin") + query));
        EXPECT_EQ(named.size, 64u << 10);
        EXPECT_TRUE(named.etag.starts_with("\"65536-")) << named.etag;
        EXPECT_TRUE(named.lastModified.ends_with(" GMT")) << named.lastModified;
    }
    const ServedFile failed = probe.servedFile(server.url("file.bin?validators=1&status=500"));
    EXPECT_EQ(failed.size, std::nullopt);
    EXPECT_EQ(failed.etag, "");
}

TEST(FileSizeProbe, AServerThatDoesNotAnswerIsLeftAtOnceWhenStopped) {
    testing::TestServer server({}, {"file.bin:1K"});
    CurlFileSizeProbe probe;
    std::stop_source stop;
    auto answer = std::async(std::launch::async, [&] {
        return probe.fileSize(server.url("file.bin?delay_ms=600000"), stop.get_token());
    });
    // The question is on its way (the server holds it) until it is stopped.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    stop.request_stop();
    // Far below the probe's own time limit: the stop ended it, not a time-out.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(CurlFileSizeProbe::kTimeLimitSeconds - 5)),
              std::future_status::ready);
    EXPECT_EQ(answer.get(), std::nullopt);
}

}  // namespace
}  // namespace ovelin::platform
