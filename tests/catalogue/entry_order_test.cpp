/*
 * Checks the two parsers that let catalogue size and date texts sort as numbers. SizeInBytes turns
 * a number with an optional B, KB, MB, GB or TB unit into bytes, and DateOrder packs a year, month
 * and day into one integer.
 */
#include "catalogue/entry_order.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ovelin::catalogue {
namespace {

TEST(EntryOrderTest, SizeTextsAsTheNumberTheyName) {
    // Units step by 1024, not 1000: 800MB is 800 * 1024 * 1024 = 838,860,800 bytes. Units are
    // accepted in upper or lower case, and blanks around the text are allowed.
    constexpr double kKb = 1024;
    const struct {
        const char* text;
        std::optional<double> bytes;
    } cases[] = {
        {"4.5GB", 4.5 * kKb * kKb * kKb},
        {"800MB", 800 * kKb * kKb},
        {"800mb", 800 * kKb * kKb},
        {" 1.25 Gb ", 1.25 * kKb * kKb * kKb},
        {"2TB", 2 * kKb * kKb * kKb * kKb},
        {"512KB", 512 * kKb},
        {"17B", 17},
        {"17", 17},
        {".5MB", 0.5 * kKb * kKb},
        {"0GB", 0},
        {"", std::nullopt},
        {"GB", std::nullopt},
        {"4.5.1GB", std::nullopt},
        {"4,5GB", std::nullopt},
        {"-3MB", std::nullopt},
        {"4.5 GiB", std::nullopt},
        {"约4GB", std::nullopt},
        {"4GB+", std::nullopt},
        {"未知", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SizeInBytes(c.text), c.bytes) << c.text;
    // The order the check list shows.
    EXPECT_GT(*SizeInBytes("4.5GB"), *SizeInBytes("800MB"));
    EXPECT_GT(*SizeInBytes("1TB"), *SizeInBytes("1023GB"));
    EXPECT_LT(*SizeInBytes("999KB"), *SizeInBytes("1MB"));
}

TEST(EntryOrderTest, DatesAsYearMonthDay) {
    const struct {
        const char* text;
        // The packed order is year * 10000 + month * 100 + day, so 2024/5/1 gives 20240501 and a
        // later date gives a larger number.
        std::optional<long> order;
    } cases[] = {
        {"2024-05-01", 20240501},          {"2024/5/1", 20240501},
        {"2024.12.31", 20241231},          {" 2023-1-9 10:30", 20230109},
        {"2024-13-01", std::nullopt},      {"2024-00-10", std::nullopt},
        {"2024-05", std::nullopt},         {"2024-05-01x", std::nullopt},
        {"2024年5月1日", std::nullopt},    {"", std::nullopt},
        {"99999999999-1-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DateOrder(c.text), c.order) << c.text;
    EXPECT_LT(*DateOrder("2023-12-31"), *DateOrder("2024-1-1"));
}

}  // namespace
}  // namespace ovelin::catalogue
