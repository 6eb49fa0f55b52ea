#include "catalogue/catalogue_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "assets/embedded_assets.h"
#include "catalogue/fetch_failure_cause.h"
#include "platform/curl/curl_http_client.h"
#include "tests/support/small_volume.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace ovelin::catalogue {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string asset(std::string_view name) {
    return std::string(assets::assetBytes(name));
}

// Bytes that start as a PNG file, told apart by `tag`: what the icon rules take for a picture.
std::string picture(const std::string& tag) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + tag;
}

std::string stateName(PanelState s) {
    switch (s) {
        case PanelState::Loading:
            return "Loading";
        case PanelState::Maintenance:
            return "Maintenance";
        case PanelState::Withdrawn:
            return "Withdrawn";
        case PanelState::Failed:
            return "Failed";
        case PanelState::Empty:
            return "Empty";
        case PanelState::NoMatch:
            return "NoMatch";
        case PanelState::Hidden:
            return "Hidden";
    }
    return "?";
}

// Records every call of the loader in order, as the window would receive them.
class RecordingView : public CatalogueView {
  public:
    void setPanelGeometry(PanelGeometry g) override { record(g == PanelGeometry::Full ? "Full" : "Right"); }
    void setPanelState(PanelState s) override { record(stateName(s)); }
    void showCataloguePage() override { record("page"); }
    void setCategories(const std::vector<std::string>& names) override {
        std::lock_guard lock(m_mutex);
        categories = names;
        recordLocked("tree" + std::to_string(names.size()));
    }
    void showTiles(const std::vector<EntryTile>& t) override {
        std::lock_guard lock(m_mutex);
        tiles = t;
        tileShows.push_back(t);
        recordLocked("tiles" + std::to_string(t.size()));
    }
    void showRows(const std::vector<EntryRow>& r) override {
        std::lock_guard lock(m_mutex);
        rows = r;
        recordLocked("rows" + std::to_string(r.size()));
    }
    // Icon arrivals are recorded apart from the other calls, so that the panel sequences stay
    // what they were; `iconEvents` tells which came first.
    void showTileIcon(std::size_t index, const std::string& icon) override {
        std::lock_guard lock(m_mutex);
        tiles.at(index).icon = icon;
        iconArrivals.push_back({index, m_events.size()});
        m_changed.notify_all();
    }
    void showRowIcon(std::size_t index, const std::string& iconFile) override {
        std::lock_guard lock(m_mutex);
        rows.at(index).iconFile = iconFile;
        iconArrivals.push_back({index, m_events.size()});
        m_changed.notify_all();
    }
    struct Arrival {
        std::size_t index;
        std::size_t eventsBefore;  // how many other calls came before it
    };
    std::vector<Arrival> arrivals() const {
        std::lock_guard lock(m_mutex);
        return iconArrivals;
    }

    std::vector<std::string> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void waitFor(const std::string& event) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock,
                       [&] { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); });
    }

    std::vector<std::string> categories;
    std::vector<EntryTile> tiles;
    std::vector<EntryRow> rows;
    std::vector<Arrival> iconArrivals;
    std::vector<std::vector<EntryTile>> tileShows;  // every showTiles, as handed over

  private:
    void record(const std::string& e) {
        std::lock_guard lock(m_mutex);
        recordLocked(e);
    }
    void recordLocked(const std::string& e) {
        m_events.push_back(e);
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// A work folder, a real server for the catalogue and icons, and a loader on them.
class LoaderTest : public ::testing::Test {
  protected:
    LoaderTest() { fs::create_directory(m_workDir); }

    CatalogueLoader& loader() {
        if (!m_loader) {
            m_loader = std::make_unique<CatalogueLoader>(
                m_workDir, m_http, [this] { ++m_downloadDirSettled; }, [this] { return m_source; },
                [this] { return m_mode.load(); }, m_view, m_ini);
        }
        return *m_loader;
    }
    // Serves `content` as the catalogue.
    void serve(const std::string& content, const std::string& query = "") {
        writeFile(fs::path(m_server.root()) / "Softv2.html", content);
        m_source = m_server.url("Softv2.html" + query);
    }
    void serveFile(const std::string& name, const std::string& bytes) {
        writeFile(fs::path(m_server.root()) / name, bytes);
    }

    ovelin::testing::TempDir m_temp;
    fs::path m_workDir = fs::path(m_temp.path()) / "work";
    ovelin::testing::TestServer m_server;
    platform::CurlHttpClient m_http;
    IniFile m_ini;
    RecordingView m_view;
    std::string m_source;
    std::atomic<int> m_mode{1};
    int m_downloadDirSettled = 0;
    std::unique_ptr<CatalogueLoader> m_loader;
};

const std::string kCatalogue =
    "[Config]\r\nstate=1\r\n"
    "[Type]\r\n1=系统\r\n2=工具\r\n3=空的\r\n"
    "[Windows 10]\r\nType=系统\r\nSoftUrl=http://x/10.iso\r\nIcon=10\r\nTime=2024-01-02\r\nBit=5GB\r\n"
    "describe=最新版\r\n"
    "[公告]\r\ntype=系统\r\nIcon=info\r\ndescribe=欢迎\r\ndescribe1=第二行\r\n"
    "[Tool]\r\nType=工具\r\nSoftUrl=http://x/t.exe\r\nIcon=XP\r\n"
    "[config]\r\nType=系统\r\nSoftUrl=http://x/c\r\n"
    "[Legacy]\r\nType=系统\r\nSoftUrl=  \r\nIcon=7 "
    "\r\nTime=2001\r\nBit=600MB\r\ndescribe=旧\r\ndescribe1=只看\r\n";

struct OutcomeCase {
    const char* label;
    std::string content;  // served as the catalogue
    std::string query;    // switches of the test server
    std::vector<std::string> events;
};

const std::vector<std::string> kStart = {"Full", "Loading", "page", "tree0"};

std::vector<std::string> startThen(std::vector<std::string> rest) {
    std::vector<std::string> all = kStart;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

class LoadOutcome : public LoaderTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(LoadOutcome, PanelSequence) {
    const OutcomeCase& c = GetParam();
    serve(c.content, c.query);
    const LoadResult result = loader().LoadCatalogue();
    EXPECT_EQ(m_view.events(), c.events) << c.label;
    EXPECT_EQ(m_view.events().back(), stateName(result.state));
    EXPECT_EQ(m_downloadDirSettled, 1);
    // Only a catalogue becomes the copy; a failed load writes none.
    EXPECT_EQ(fs::exists(m_workDir / "dir.dll"), result.state != PanelState::Failed) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LoadOutcome,
    ::testing::Values(
        OutcomeCase{"entries", kCatalogue, "", startThen({"tree3", "tiles0", "Right", "tiles3", "Hidden"})},
        OutcomeCase{"empty first category", "[Config]\nstate = 1\n[Type]\na=空的\nb=工具\n[T]\nType=工具\n",
                    "", startThen({"tree2", "tiles0", "Right", "tiles0", "Empty"})},
        OutcomeCase{"no category list", "[Config]\nstate=1\n[NoType]\nSoftUrl=u\n[Typed]\nType=x\n", "",
                    startThen({"tree0", "tiles0", "Right", "tiles1", "Hidden"})},
        OutcomeCase{"maintenance", "[Config]\nstate=0\n[Type]\n1=a\n", "", startThen({"Maintenance"})},
        OutcomeCase{"withdrawn", "[config]\nSTATE=\"2\"\n", "", startThen({"Withdrawn"})},
        OutcomeCase{"state 01", "[Config]\nstate=01\n", "", startThen({"Failed"})},
        OutcomeCase{"error page", "[Config]\nstate=1\n[Type]\n1=a\n", "?status=404", startThen({"Failed"})},
        OutcomeCase{"html page", "<html><body>Bad gateway</body></html>", "", startThen({"Failed"})}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) {
        std::string name = info.param.label;
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(LoaderTest, UnreachableServerFails) {
    ovelin::testing::TestServer gone;
    m_source = gone.url("Softv2.html");
    gone.stop();
    EXPECT_EQ(loader().LoadCatalogue().state, PanelState::Failed);
    EXPECT_EQ(m_view.events(), startThen({"Failed"}));
}

TEST_F(LoaderTest, EmptySourceFailsAndKeepsTheCopy) {
    writeFile(m_workDir / "dir.dll", "[Config]\nstate=1\n");  // from an earlier run
    m_source = "";
    const LoadResult result = loader().LoadCatalogue();
    EXPECT_EQ(result.state, PanelState::Failed);
    EXPECT_EQ(result.failureCause, kNoSourceCause);
    EXPECT_EQ(m_view.events(), startThen({"Failed"}));
    EXPECT_EQ(readFile(m_workDir / "dir.dll"), "[Config]\nstate=1\n");
}

TEST_F(LoaderTest, LocalFileSourceIsCopied) {
    m_source = m_temp.file("Soft.html");
    writeFile(m_source, kCatalogue);
    EXPECT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    EXPECT_EQ(readFile(m_workDir / "dir.dll"), kCatalogue);
}

TEST_F(LoaderTest, TilesOfTheFirstCategory) {
    serve(kCatalogue);
    loader().LoadCatalogue();
    EXPECT_EQ(m_view.categories, (std::vector<std::string>{"系统", "工具", "空的"}));
    ASSERT_EQ(m_view.tiles.size(), 3u);  // "config" is never an entry
    EXPECT_EQ(m_view.tiles[0].title, "Windows 10");
    EXPECT_EQ(m_view.tiles[0].kind, 4);
    EXPECT_EQ(m_view.tiles[0].detail, "最新版\r\n更新日期:2024-01-02  大小:5GB");
    EXPECT_EQ(m_view.tiles[0].icon, asset("icon_10.png"));
    EXPECT_EQ(m_view.tiles[1].title, "公告");
    EXPECT_EQ(m_view.tiles[1].kind, 3);
    EXPECT_EQ(m_view.tiles[1].detail, "欢迎\r\n第二行");
    EXPECT_EQ(m_view.tiles[1].icon, asset("icon_info.png"));
    EXPECT_EQ(m_view.tiles[2].title, "Legacy");
    EXPECT_EQ(m_view.tiles[2].kind, 3);  // a blank "SoftUrl"
    EXPECT_EQ(m_view.tiles[2].detail, "旧\r\n只看");
    EXPECT_EQ(m_view.tiles[2].icon, asset("icon_7.png"));
}

TEST_F(LoaderTest, RowsOfTheSameCatalogueLeaveAnnouncementsOut) {
    serve(kCatalogue);
    m_mode = 2;
    loader().LoadCatalogue();
    ASSERT_EQ(m_view.rows.size(), 2u);
    EXPECT_EQ(m_view.rows[0].name, "Windows 10");
    EXPECT_EQ(m_view.rows[0].time, "2024-01-02");
    EXPECT_EQ(m_view.rows[0].size, "5GB");
    EXPECT_EQ(m_view.rows[0].describe, "最新版");
    EXPECT_EQ(m_view.rows[1].name, "Legacy");
    // The list writes the default icon into each missing cache file.
    EXPECT_EQ(m_view.rows[0].iconFile, (m_workDir / "Windows 10.ico").string());
    EXPECT_EQ(readFile(m_workDir / "Windows 10.ico"), asset("default_icon.png"));
    EXPECT_FALSE(fs::exists(m_workDir / "公告.ico"));
}

TEST_F(LoaderTest, CategoryPickFillsTheRightGeometry) {
    serve(kCatalogue);
    loader().LoadCatalogue();
    const CategoryFill fill = loader().ShowCategory("工具");
    ASSERT_EQ(fill.tiles.size(), 1u);
    EXPECT_EQ(fill.tiles[0].icon, asset("icon_xp.png"));
    loader().ShowCategory("空的");
    const auto events = m_view.events();
    const std::vector<std::string> tail(events.end() - 8, events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"tiles0", "Right", "tiles1", "Hidden", "tiles0", "Right",
                                              "tiles0", "Empty"}));
}

struct IconCase {
    const char* label;
    std::string keys;  // of the entry "E"
    int mode;
    std::string expected;  // asset name, or "served" for the served picture
    bool cached;
};

class IconRules : public LoaderTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconRules, PictureAndCache) {
    const IconCase& c = GetParam();
    serveFile("e.png", picture("remote"));
    serveFile("empty.png", "");
    serveFile("page.png", "<html>not a picture</html>");
    std::string keys = c.keys;
    for (std::string::size_type at; (at = keys.find("HOST/")) != std::string::npos;) {
        keys.replace(at, 5, m_server.url(""));
    }
    serve("[Config]\nstate=1\n[Type]\n1=A\n[E]\nType=A\n" + keys);
    m_mode = c.mode;
    loader().LoadCatalogue();
    const std::string expected = c.expected == "served" ? picture("remote") : asset(c.expected);
    if (c.mode == 1) {
        ASSERT_EQ(m_view.tiles.size(), 1u);
        EXPECT_EQ(m_view.tiles[0].icon, expected) << c.label;
    }
    EXPECT_EQ(fs::exists(m_workDir / "E.ico"), c.cached) << c.label;
    if (c.cached) {
        EXPECT_EQ(readFile(m_workDir / "E.ico"), expected) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Icons, IconRules,
    ::testing::Values(
        IconCase{"xp any case", "Icon=xP\nSoftUrl=u\n", 1, "icon_xp.png", false},
        IconCase{"11 exactly", "Icon=11\n", 1, "icon_11.png", false},
        IconCase{"unknown value", "Icon=8\nICONUrl=HOST/e.png\n", 1, "default_icon.png", false},
        IconCase{"no icon and no url", "SoftUrl=u\n", 1, "default_icon.png", false},
        IconCase{"remote icon cached", "SoftUrl=u\nICONUrl=HOST/e.png\n", 1, "served", true},
        IconCase{"empty fetch downloadable", "SoftUrl=u\nICONUrl=HOST/empty.png\n", 1, "unavailable_icon.png",
                 false},
        IconCase{"empty fetch information", "ICONUrl=HOST/empty.png\n", 1, "default_icon.png", false},
        IconCase{"empty fetch in the list", "SoftUrl=u\nICONUrl=HOST/empty.png\n", 2, "default_icon.png",
                 false},
        IconCase{"no picture", "SoftUrl=u\nICONUrl=HOST/page.png\n", 1, "unavailable_icon.png", false},
        IconCase{"no picture in the list", "SoftUrl=u\nICONUrl=HOST/page.png\n", 2, "default_icon.png",
                 false},
        IconCase{"error status", "ICONUrl=HOST/e.png?status=503\n", 1, "default_icon.png", false},
        IconCase{"remote icon in the list", "SoftUrl=u\nICONUrl=HOST/e.png\n", 2, "served", true},
        IconCase{"built-in icon in the list", "SoftUrl=u\nIcon=10\n", 2, "default_icon.png", true}),
    [](const ::testing::TestParamInfo<IconCase>& info) {
        std::string name = info.param.label;
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(LoaderTest, CachedIconIsNotFetchedAgainWithinADay) {
    serveFile("a.png", picture("first"));
    serveFile("b.png", picture("second"));
    serve("[Config]\nstate=1\n[Type]\n1=A\n[E]\nType=A\nSoftUrl=u\nICONUrl=" + m_server.url("a.png") + "\n");
    loader().LoadCatalogue();
    ASSERT_EQ(m_view.tiles.at(0).icon, picture("first"));
    serveFile("a.png", picture("changed"));
    serve("[Config]\nstate=1\n[Type]\n1=A\n[E]\nType=A\nSoftUrl=u\nICONUrl=" + m_server.url("b.png") + "\n");
    loader().LoadCatalogue();
    EXPECT_EQ(m_view.tiles.at(0).icon, picture("first"));
}

// Names that are no plain file names get no cache file, and nothing lands outside the folder.
TEST_F(LoaderTest, UnsafeEntryNamesGetNoCacheFile) {
    serveFile("e.png", picture("remote"));
    const std::string url = m_server.url("e.png");
    const std::vector<std::string> names = {
        "../evil", "..", ".", "a/b", "a\\b", "bell\x07", std::string(300, 'n')};
    std::string content = "[Config]\nstate=1\n[Type]\n1=A\n";
    for (const std::string& n : names) content += "[" + n + "]\nType=A\nSoftUrl=u\nICONUrl=" + url + "\n";
    content += "[ok]\nType=A\nSoftUrl=u\nICONUrl=" + url + "\n";
    serve(content);

    loader().LoadCatalogue();
    ASSERT_EQ(m_view.tiles.size(), names.size() + 1);
    for (const EntryTile& t : m_view.tiles) EXPECT_EQ(t.icon, picture("remote")) << t.title;  // still shown
    m_mode = 2;
    loader().LoadCatalogue();
    ASSERT_EQ(m_view.rows.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(m_view.rows[i].iconFile, "") << names[i];
    EXPECT_EQ(m_view.rows.back().iconFile, (m_workDir / "ok.ico").string());

    std::vector<std::string> inWork, inTemp;
    for (const auto& e : fs::directory_iterator(m_workDir)) inWork.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(m_temp.path()))
        inTemp.push_back(e.path().filename().string());
    std::sort(inWork.begin(), inWork.end());
    // The cache file of "ok" and the record of its check, nothing else.
    EXPECT_EQ(inWork, (std::vector<std::string>{loader().icons().checkFile("ok").filename().string(),
                                                "dir.dll", "ok.ico"}));
    EXPECT_EQ(inTemp, (std::vector<std::string>{"work"}));
}

// Without pictures (the commands) only the catalogue itself is fetched: no icon is fetched,
// read from or written to the cache, in either mode, and the tiles carry no picture bytes.
TEST_F(LoaderTest, WithoutIconsNothingButTheCatalogueIsFetchedOrCached) {
    struct CountingHttp : platform::HttpClient {
        explicit CountingHttp(platform::HttpClient& real) : m_real(real) {}
        void fetchAll(const std::vector<platform::HttpRequest>& requests, const Done& done,
                      std::stop_token stop) override {
            {
                std::lock_guard lock(m_mutex);
                for (const auto& r : requests) urls.push_back(r.url);
            }
            m_real.fetchAll(requests, done, stop);
        }
        platform::HttpClient& m_real;
        std::mutex m_mutex;
        std::vector<std::string> urls;
    } http(m_http);
    serveFile("e.png", picture("remote"));
    writeFile(m_workDir / "Cached.ico", picture("an earlier cache file"));
    serve("[Config]\nstate=1\n[Type]\n1=A\n[Remote]\nType=A\nSoftUrl=u\nICONUrl=" + m_server.url("e.png") +
          "\n[Cached]\nType=A\nSoftUrl=u\nICONUrl=" + m_server.url("e.png") +
          "\n[Builtin]\nType=A\nSoftUrl=u\nIcon=10\n[Note]\nType=A\nIcon=Info\n");
    CatalogueLoader quiet(
        m_workDir, http, {}, [this] { return m_source; }, [this] { return m_mode.load(); }, m_view, m_ini);
    quiet.SetIconsWanted(false);

    ASSERT_EQ(quiet.LoadCatalogue().state, PanelState::Hidden);
    ASSERT_EQ(m_view.tiles.size(), 4u);
    for (const EntryTile& t : m_view.tiles) EXPECT_EQ(t.icon, "") << t.title;
    EXPECT_EQ(m_view.tiles[0].kind, 4);
    EXPECT_EQ(m_view.tiles[3].kind, 3);
    m_mode = 2;
    ASSERT_EQ(quiet.LoadCatalogue().state, PanelState::Hidden);
    ASSERT_EQ(m_view.rows.size(), 3u);
    for (const EntryRow& r : m_view.rows) EXPECT_EQ(r.iconFile, "") << r.name;

    EXPECT_EQ(http.urls, (std::vector<std::string>{m_source, m_source}));
    std::vector<std::string> inWork;
    for (const auto& e : fs::directory_iterator(m_workDir)) inWork.push_back(e.path().filename().string());
    std::sort(inWork.begin(), inWork.end());
    EXPECT_EQ(inWork, (std::vector<std::string>{"Cached.ico", "dir.dll"}));
    EXPECT_EQ(readFile(m_workDir / "Cached.ico"), picture("an earlier cache file"));

    // The window's default is unchanged: the same loader with pictures fetches and caches.
    quiet.SetIconsWanted(true);
    m_mode = 1;
    quiet.LoadCatalogue();
    EXPECT_EQ(m_view.tiles.at(0).icon, picture("remote"));
    // A cache file without the record of a check is checked at once.
    EXPECT_EQ(m_view.tiles.at(1).icon, picture("remote"));
    EXPECT_TRUE(fs::exists(m_workDir / "Remote.ico"));
}

// Documents that are no catalogue at all end in a panel state.
TEST_F(LoaderTest, HugeAndBinaryDocumentsFail) {
    ovelin::testing::TestServer big({}, {"big.bin:50M", "junk.bin:300K"});
    m_source = big.url("big.bin");
    const LoadResult result = loader().LoadCatalogue();
    EXPECT_EQ(result.state, PanelState::Failed);
    EXPECT_EQ(result.failureCause, kNotACatalogueCause);
    EXPECT_FALSE(fs::exists(m_workDir / "dir.dll"));  // no catalogue, no copy
    m_source = big.url("junk.bin");
    EXPECT_EQ(loader().LoadCatalogue().state, PanelState::Failed);
    EXPECT_EQ(m_view.events().back(), "Failed");
}

TEST_F(LoaderTest, RetryIsIgnoredWhileALoadRuns) {
    serve(kCatalogue, "?delay_ms=300");
    loader().StartLoad();
    loader().StartLoad();
    loader().StartLoad();
    loader().waitIdle();
    const auto events = m_view.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Loading"), 1);
    EXPECT_EQ(events.back(), "Hidden");
}

TEST_F(LoaderTest, ModeSwitchReloadsThroughTheWorker) {
    serve(kCatalogue, "?delay_ms=200");
    loader().StartLoad();
    m_view.waitFor("Loading");
    m_mode = 2;
    loader().ReloadForModeSwitch();
    loader().waitIdle();
    const auto events = m_view.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Loading"), 2);
    const std::vector<std::string> tail(events.end() - 4, events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"rows0", "Right", "rows2", "Hidden"}));
}

TEST_F(LoaderTest, CategoryPicksRunAfterTheLoad) {
    serve(kCatalogue);
    loader().StartLoad();
    loader().waitIdle();
    loader().ShowCategoryAsync("空的");
    loader().ShowCategoryAsync("工具");
    loader().waitIdle();
    EXPECT_EQ(m_view.events().back(), "Hidden");
    ASSERT_EQ(m_view.tiles.size(), 1u);
    EXPECT_EQ(m_view.tiles[0].title, "Tool");
}

// Stopping during a fetch that would take minutes returns at once and leaves the view alone.
TEST_F(LoaderTest, StopAbortsARunningFetch) {
    struct EnteringHttp : platform::HttpClient {
        explicit EnteringHttp(platform::HttpClient& real) : m_real(real) {}
        void fetchAll(const std::vector<platform::HttpRequest>& requests, const Done& done,
                      std::stop_token stop) override {
            entered = true;
            m_real.fetchAll(requests, done, stop);
        }
        platform::HttpClient& m_real;
        std::atomic<bool> entered{false};
    } http(m_http);
    serve(kCatalogue, "?delay_ms=600000");
    m_loader = std::make_unique<CatalogueLoader>(
        m_workDir, http, [] {}, [this] { return m_source; }, [this] { return m_mode.load(); }, m_view, m_ini);
    m_loader->StartLoad();
    for (int i = 0; i < 12000 && !http.entered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(http.entered);
    m_loader.reset();  // stops and joins
    EXPECT_EQ(m_view.events(), kStart);
    EXPECT_FALSE(fs::exists(m_workDir / "dir.dll"));
}

}  // namespace
}  // namespace ovelin::catalogue

namespace ovelin::catalogue {
namespace {

// Polls the test server's request log until `count` lines start with `prefix` and contain
// `part`; the log as it stands then (or after a generous limit).
std::string waitForLog(ovelin::testing::TestServer& server, platform::HttpClient& http,
                       const std::string& prefix, const std::string& part, int count) {
    std::string log;
    for (int round = 0; round < 6000; ++round) {
        log = http.get(server.url("__log"));
        int seen = 0;
        std::size_t at = 0;
        while (at < log.size()) {
            const std::size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end - at);
            if (line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos) ++seen;
            at = end == std::string::npos ? log.size() : end + 1;
        }
        if (seen >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return log;
}

int countLines(const std::string& log, const std::string& prefix, const std::string& part) {
    int seen = 0;
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos) ++seen;
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return seen;
}

// The tiles appear with the default icon before any remote icon has arrived; each icon then
// replaces its tile's picture alone, and the end is what fetching one after another gave:
// the same pictures in the same order, the same cache files, nothing cached for a failure.
TEST_F(LoaderTest, TilesFirstThenEachRemoteIcon) {
    std::string catalogue = "[Config]\nstate=1\n[Type]\n1=A\n[Built]\nType=A\nSoftUrl=u\nIcon=10\n";
    for (int i = 0; i < 12; ++i) {
        const std::string name = "R" + std::to_string(i);
        serveFile(name + ".png", picture(name));
        catalogue += "[" + name + "]\nType=A\nSoftUrl=u\nICONUrl=" +
                     m_server.url(name + ".png?delay_ms=" + std::to_string(100 + 20 * i)) + "\n";
    }
    catalogue += "[Missing]\nType=A\nSoftUrl=u\nICONUrl=" + m_server.url("none.png") + "\n";
    catalogue += "[Gone]\nType=A\nICONUrl=" + m_server.url("empty.png") + "\n";
    serveFile("empty.png", "");
    serve(catalogue);
    for (const int mode : {1, 2}) {
        for (int i = 0; i < 12; ++i) fs::remove(m_workDir / ("R" + std::to_string(i) + ".ico"));
        fs::remove(m_workDir / "Missing.ico");
        fs::remove(m_workDir / "Gone.ico");
        m_mode = mode;
        const std::size_t arrivalsBefore = m_view.arrivals().size();
        const LoadResult result = loader().LoadCatalogue();
        ASSERT_EQ(result.state, PanelState::Hidden);
        const std::vector<std::string> events = m_view.events();
        // Every icon arrived after the entries were shown and the panel hidden.
        const auto arrivals = m_view.arrivals();
        ASSERT_EQ(arrivals.size() - arrivalsBefore, 14u) << mode;
        for (std::size_t a = arrivalsBefore; a < arrivals.size(); ++a) {
            EXPECT_EQ(arrivals[a].eventsBefore, events.size()) << mode;
        }
        EXPECT_EQ(events.back(), "Hidden");
        if (mode == 1) {
            const std::vector<EntryTile>& shown = m_view.tileShows.back();
            ASSERT_EQ(shown.size(), 15u);
            EXPECT_EQ(shown[0].icon, asset("icon_10.png"));
            for (std::size_t t = 1; t < shown.size(); ++t)
                EXPECT_EQ(shown[t].icon, asset("default_icon.png")) << t;
            ASSERT_EQ(m_view.tiles.size(), 15u);
            for (int i = 0; i < 12; ++i) {
                EXPECT_EQ(m_view.tiles[1 + i].title, "R" + std::to_string(i));
                EXPECT_EQ(m_view.tiles[1 + i].icon, picture("R" + std::to_string(i)));
            }
            // A 404 page is no picture, and an empty body none either: both fall back.
            EXPECT_EQ(m_view.tiles[13].icon, asset("unavailable_icon.png"));
            EXPECT_FALSE(fs::exists(m_workDir / "Missing.ico"));
            EXPECT_EQ(m_view.tiles[14].icon, asset("default_icon.png"));
            EXPECT_FALSE(fs::exists(m_workDir / "Gone.ico"));
            EXPECT_EQ(result.firstCategory.tiles.size(), 15u);
            EXPECT_EQ(result.firstCategory.tiles[5].icon, picture("R4"));
        } else {
            ASSERT_EQ(m_view.rows.size(), 15u);
            for (std::size_t r = 1; r < 13; ++r)
                EXPECT_EQ(m_view.rows[r].iconFile, (m_workDir / (m_view.rows[r].name + ".ico")).string());
            // A failed fetch caches nothing, in the list too: the row shows no picture.
            EXPECT_EQ(m_view.rows[13].iconFile, "");
            EXPECT_EQ(m_view.rows[14].iconFile, "");
            EXPECT_FALSE(fs::exists(m_workDir / "Gone.ico"));
            EXPECT_FALSE(fs::exists(m_workDir / "Missing.ico"));
        }
        for (int i = 0; i < 12; ++i) {
            const std::string name = "R" + std::to_string(i);
            EXPECT_EQ(readFile(m_workDir / (name + ".ico")), picture(name)) << mode;
        }
    }
}

// A category whose icons come slowly is left as soon as the user picks another one: its
// outstanding fetches end at once (the server sees the clients go), nothing of them is cached,
// and the new pick shows its own entries only.
TEST_F(LoaderTest, ANewerPickCancelsTheIconFetches) {
    serveFile("slow.png", asset("icon_10.png"));
    std::string catalogue =
        "[Config]\nstate=1\n[Type]\n1=Fast\n2=Slow\n[Quick]\nType=Fast\nSoftUrl=http://x/q\nIcon=10\n";
    for (const char* name : {"S1", "S2", "S3"}) {
        catalogue += std::string("[") + name + "]\nType=Slow\nSoftUrl=http://x/s\nICONUrl=" +
                     m_server.url(std::string("slow.png?hold_ms=600000&n=") + name) + "\n";
    }
    serve(catalogue);
    loader().StartLoad();
    loader().waitIdle();
    ASSERT_EQ(m_view.tiles.size(), 1u);

    loader().ShowCategoryAsync("Slow");
    m_view.waitFor("tiles3");  // the slow category is on screen at once
    waitForLog(m_server, m_http, "begin", "hold_ms", 3);
    loader().ShowCategoryAsync("Fast");
    loader().waitIdle();

    ASSERT_EQ(m_view.tiles.size(), 1u);
    EXPECT_EQ(m_view.tiles[0].title, "Quick");
    EXPECT_EQ(m_view.events().back(), "Hidden");
    EXPECT_TRUE(m_view.arrivals().empty());
    const std::string log = waitForLog(m_server, m_http, "gone", "hold_ms", 3);
    EXPECT_EQ(countLines(log, "gone", "hold_ms"), 3) << log;
    for (const char* name : {"S1", "S2", "S3"})
        EXPECT_FALSE(fs::exists(m_workDir / (std::string(name) + ".ico")));
}

// The same during a load: a pick while the first category's icons are outstanding ends them.
TEST_F(LoaderTest, APickDuringTheLoadsIconFetchesEndsThem) {
    serveFile("slow.png", asset("icon_10.png"));
    std::string catalogue =
        "[Config]\nstate=1\n[Type]\n1=Slow\n2=Fast\n[Quick]\nType=Fast\nSoftUrl=u\nIcon=10\n";
    for (const char* name : {"S1", "S2"}) {
        catalogue += std::string("[") + name + "]\nType=Slow\nSoftUrl=u\nICONUrl=" +
                     m_server.url(std::string("slow.png?hold_ms=600000&n=") + name) + "\n";
    }
    serve(catalogue);
    loader().StartLoad();
    m_view.waitFor("tiles2");
    waitForLog(m_server, m_http, "begin", "hold_ms", 2);
    loader().ShowCategoryAsync("Fast");
    loader().waitIdle();
    ASSERT_EQ(m_view.tiles.size(), 1u);
    EXPECT_EQ(m_view.tiles[0].title, "Quick");
    const std::string log = waitForLog(m_server, m_http, "gone", "hold_ms", 2);
    EXPECT_EQ(countLines(log, "gone", "hold_ms"), 2) << log;
    EXPECT_FALSE(fs::exists(m_workDir / "S1.ico"));
}

// An unchanged catalogue comes back as a bodiless 304 and the copy stays; a changed one is
// fetched whole. Validators the server sends with control characters are never kept.
TEST_F(LoaderTest, ConditionalCatalogueFetch) {
    serve(kCatalogue, "?validators=1");
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    ASSERT_TRUE(fs::exists(m_workDir / "dir.dll.validators"));
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    std::string log = waitForLog(m_server, m_http, "end", "validators=1 304", 1);
    EXPECT_EQ(countLines(log, "end", "validators=1 304"), 1) << log;
    EXPECT_EQ(readFile(m_workDir / "dir.dll"), kCatalogue);
    EXPECT_EQ(m_view.tiles.size(), 3u);

    const std::string changed = kCatalogue + "[New]\r\nType=系统\r\nSoftUrl=http://x/n\r\n";
    serve(changed, "?validators=1");
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    EXPECT_EQ(readFile(m_workDir / "dir.dll"), changed);
    EXPECT_EQ(m_view.tiles.size(), 4u);
    log = m_http.get(m_server.url("__log"));
    EXPECT_EQ(countLines(log, "end", "validators=1 304"), 1) << log;

    // A copy changed behind the loader's back is never taken for the validated one.
    writeFile(m_workDir / "dir.dll", "[Config]\nstate=0\n");
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    EXPECT_EQ(readFile(m_workDir / "dir.dll"), changed);

    serve(kCatalogue, "?etag=%22a%01b%22");
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    EXPECT_FALSE(fs::exists(m_workDir / "dir.dll.validators"));
}

// Answers that cannot be trusted are failed fetches: the panel fails and the copy stays.
TEST_F(LoaderTest, BadCatalogueAnswersFail) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"corrupt gzip body", "?encoding=gzip"},
        {"unknown encoding", "?encoding=x-unheard-of"},
        {"304 without a stored copy", "?status=304"},
        {"redirect to a local file", "?redirect=file:///etc/hostname"},
        {"redirect to another scheme", "?redirect=gopher://127.0.0.1/x"},
    };
    writeFile(m_workDir / "dir.dll", "an earlier copy");
    for (const auto& [label, query] : cases) {
        serve(kCatalogue, query);
        EXPECT_EQ(loader().LoadCatalogue().state, PanelState::Failed) << label;
        EXPECT_EQ(readFile(m_workDir / "dir.dll"), "an earlier copy") << label;
    }
    serve(kCatalogue, "?gzip=1");
    EXPECT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    EXPECT_EQ(readFile(m_workDir / "dir.dll"), kCatalogue);
}

// A damaged network never leaves a cut or foreign copy behind: every damaged answer is a failed
// load (the cause named) or the entries with the fallback icon, the last good copy and its
// validators stay as they were, and no icon is cached. The healthy server then gives every
// entry and the real icon.
TEST_F(LoaderTest, NetworkDamageKeepsTheLastGoodCopy) {
    serveFile("e.png", picture("the real icon"));
    std::string catalogue = "[Config]\nstate=1\n[Type]\n1=A\n";
    for (int i = 0; i < 40; ++i) {
        catalogue += "[Entry " + std::to_string(i) + "]\nType=A\nSoftUrl=http://x/" + std::to_string(i) +
                     "\nSHA256=" + std::string(64, 'a') + "\nICONUrl=" + m_server.url("e.png") + "\n";
    }
    ASSERT_GT(catalogue.size(), 5000u);
    // The last good copy, an older catalogue, with its validators.
    const std::string older = "[Config]\nstate=1\n[Type]\n1=A\n[Old]\nType=A\nSoftUrl=u\nIcon=10\n";
    serve(older, "?validators=1");
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    const std::string validators = readFile(m_workDir / "dir.dll.validators");
    ASSERT_FALSE(validators.empty());

    writeFile(fs::path(m_server.root()) / "Softv2.html", catalogue);
    ovelin::testing::ClosedPort closed;
    struct Damage {
        const char* label;
        std::string source;  // the catalogue's address
        std::string icon;    // the icon's address, for the icon cases
        const char* cause;   // expected in the cause line of a failed load
    };
    const std::string plain = m_server.url("Softv2.html");
    const std::vector<Damage> damages = {
        {"chunked, dropped after 3000 bytes", plain + "?chunked=1&drop_after=3000", "", "传输中断"},
        {"declared length not delivered", plain + "?short=3000", "", "传输中断"},
        {"dropped after 3000 bytes", plain + "?drop_after=3000", "", "传输中断"},
        {"503", plain + "?status=503", "", "HTTP 503"},
        {"404", m_server.url("gone.html"), "", "HTTP 404"},
        {"closed port", "http://127.0.0.1:" + std::to_string(closed.port()) + "/Softv2.html", "", "拒绝连接"},
        {"error page with 200", m_server.url("e.png"), "", "不是软件列表"},
        {"icon 503", "", m_server.url("e.png?status=503"), nullptr},
        {"icon dropped", "", m_server.url("e.png?drop_after=4"), nullptr},
        {"icon chunked and dropped", "", m_server.url("e.png?chunked=1&drop_after=4"), nullptr},
    };
    for (const Damage& d : damages) {
        if (!d.icon.empty()) {
            const std::string withIcon =
                "[Config]\nstate=1\n[Type]\n1=A\n[E]\nType=A\nSoftUrl=u\nICONUrl=" + d.icon + "\n";
            serve(withIcon, "?n=icon");
            const LoadResult result = loader().LoadCatalogue();
            ASSERT_EQ(result.state, PanelState::Hidden) << d.label;
            ASSERT_EQ(m_view.tiles.size(), 1u) << d.label;
            EXPECT_EQ(m_view.tiles[0].icon, asset("unavailable_icon.png")) << d.label;
            EXPECT_FALSE(fs::exists(m_workDir / "E.ico")) << d.label;
            EXPECT_FALSE(fs::exists(loader().icons().checkFile("E"))) << d.label;
            continue;
        }
        m_source = d.source;
        const LoadResult result = loader().LoadCatalogue();
        EXPECT_EQ(result.state, PanelState::Failed) << d.label;
        EXPECT_NE(result.failureCause.find(d.cause), std::string::npos)
            << d.label << ": " << result.failureCause;
        EXPECT_EQ(m_view.events().back(), "Failed") << d.label;
        EXPECT_TRUE(result.categories.empty()) << d.label;
        EXPECT_EQ(readFile(m_workDir / "dir.dll"), older) << d.label;
        EXPECT_EQ(readFile(m_workDir / "dir.dll.validators"), validators) << d.label;
    }
    fs::remove(m_workDir / "dir.dll.validators");
    serve(catalogue, "?validators=1");
    for (int load = 0; load < 2; ++load) {  // fetched whole, then confirmed by 304
        ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
        ASSERT_EQ(m_view.tiles.size(), 40u);
        EXPECT_EQ(readFile(m_workDir / "dir.dll"), catalogue);
        for (const EntryTile& t : m_view.tiles) EXPECT_EQ(t.icon, picture("the real icon")) << t.title;
        EXPECT_EQ(readFile(m_workDir / "Entry 39.ico"), picture("the real icon"));
    }
    const std::string log = m_http.get(m_server.url("__log"));
    EXPECT_EQ(countLines(log, "end", "Softv2.html?validators=1 304"), 1) << log;
}

// Validators go only to the address they came from: another address whose server uses the same
// ETag is fetched in full, and so is the first one again once the stored validators are the
// second's.
TEST_F(LoaderTest, ValidatorsBelongToTheirAddress) {
    const std::string first = "[Config]\nstate=1\n[Type]\n1=A\n[First]\nType=A\nSoftUrl=u\nIcon=10\n";
    const std::string second = "[Config]\nstate=1\n[Type]\n1=A\n[Second]\nType=A\nSoftUrl=u\nIcon=10\n";
    serveFile("first.html", first);
    serveFile("second.html", second);
    const std::string query = "?validators=1&etag=%22same%22";
    for (const auto& [file, content] :
         {std::pair{"first.html", first}, std::pair{"second.html", second}, std::pair{"first.html", first}}) {
        m_source = m_server.url(std::string(file) + query);
        ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden) << file;
        EXPECT_EQ(readFile(m_workDir / "dir.dll"), content) << file;
        ASSERT_EQ(m_view.tiles.size(), 1u);
        EXPECT_EQ(m_view.tiles[0].title, content == first ? "First" : "Second");
    }
    // The same address again: the server confirms the copy.
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    const std::string log = waitForLog(m_server, m_http, "end", " 304", 1);
    EXPECT_EQ(countLines(log, "end", " 304"), 1) << log;
    EXPECT_EQ(countLines(log, "end", "first.html" + query + " 304"), 1) << log;
}

// A validators file that is corrupt, empty, cut or in an older version's shape is ignored: the
// catalogue is fetched in full, and the copy is the served one.
TEST_F(LoaderTest, UnusableValidatorsFileMeansAFullFetch) {
    serve(kCatalogue, "?validators=1");
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    const std::string current = readFile(m_workDir / "dir.dll.validators");
    // Version line, address, then the three lines an older version stored alone.
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = current.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(current.substr(at, end - at));
    ASSERT_EQ(lines.size(), 5u) << current;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"corrupt", "\x01\x02garbage\n\n"},
        {"older version", lines[2] + "\n" + lines[3] + "\n" + lines[4] + "\n"},
        {"cut", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n"},
        {"unchanged (control)", current},
    };
    int confirmed = 0;
    for (const auto& [label, content] : cases) {
        writeFile(m_workDir / "dir.dll.validators", content);
        ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden) << label;
        EXPECT_EQ(readFile(m_workDir / "dir.dll"), kCatalogue) << label;
        const bool control = std::string(label) == "unchanged (control)";
        confirmed += control ? 1 : 0;
        const std::string log = waitForLog(m_server, m_http, "end", "validators=1 304", confirmed);
        EXPECT_EQ(countLines(log, "end", "validators=1 304"), confirmed) << label << "\n" << log;
        EXPECT_EQ(readFile(m_workDir / "dir.dll.validators"), current) << label;
    }
}

// A cached icon is checked at most once a day, after its entries are shown: unchanged (304) it
// stays, a new picture replaces it, a failed check keeps it.
TEST_F(LoaderTest, CachedIconsAreCheckedOnceADay) {
    serveFile("i.png", picture("one"));
    const std::string icon = m_server.url("i.png?validators=1");
    m_source = m_temp.file("catalogue.ini");  // a local catalogue: the server may go away
    writeFile(m_source, "[Config]\nstate=1\n[Type]\n1=A\n[E]\nType=A\nSoftUrl=u\nICONUrl=" + icon + "\n");
    const auto iconRequests = [&] {
        return countLines(m_http.get(m_server.url("__log")), "begin", "/i.png");
    };
    const auto unchangedAnswers = [&] {
        return countLines(m_http.get(m_server.url("__log")), "end", "/i.png?validators=1 304");
    };
    const auto aDayLater = [&] {
        const fs::path record = loader().icons().checkFile("E");
        ASSERT_TRUE(fs::exists(record));
        fs::last_write_time(record, fs::file_time_type::clock::now() - EntryIcons::kRefreshInterval -
                                        std::chrono::minutes(1));
    };

    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    EXPECT_EQ(m_view.tiles.at(0).icon, picture("one"));
    ASSERT_EQ(readFile(m_workDir / "E.ico"), picture("one"));
    loader().LoadCatalogue();  // within the day: no request
    EXPECT_EQ(iconRequests(), 1);

    aDayLater();
    loader().LoadCatalogue();
    waitForLog(m_server, m_http, "end", "/i.png?validators=1 304", 1);
    EXPECT_EQ(unchangedAnswers(), 1);
    EXPECT_EQ(m_view.tiles.at(0).icon, picture("one"));
    EXPECT_EQ(readFile(m_workDir / "E.ico"), picture("one"));
    loader().LoadCatalogue();  // checked just now: no request
    EXPECT_EQ(iconRequests(), 2);

    serveFile("i.png", picture("two"));
    aDayLater();
    loader().LoadCatalogue();
    EXPECT_EQ(m_view.tileShows.back().at(0).icon, picture("one"));  // shown first, then replaced
    EXPECT_EQ(m_view.tiles.at(0).icon, picture("two"));
    EXPECT_EQ(readFile(m_workDir / "E.ico"), picture("two"));

    m_server.stop();
    aDayLater();
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    EXPECT_EQ(m_view.tiles.at(0).icon, picture("two"));
    EXPECT_EQ(readFile(m_workDir / "E.ico"), picture("two"));
    // The failed check counts as the day's check.
    EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(loader().icons().checkFile("E")),
              EntryIcons::kRefreshInterval);
}

// Two loaders in one work folder (the window and a command, say): each reads the catalogue it
// loaded, whatever the other wrote into the shared copy since, and a failed load of one
// leaves the copy to the other.
TEST_F(LoaderTest, EachLoaderReadsTheCopyItLoaded) {
    const std::string window =
        "[Config]\nstate=1\n[Type]\n1=A\n[Alpha]\nType=A\nSoftUrl=http://x/alpha\nIcon=10\n";
    const std::string command =
        "[Config]\nstate=1\n[Type]\n1=A\n[Beta]\nType=A\nSoftUrl=http://x/beta\nIcon=10\n";
    serveFile("window.html", window);
    serveFile("command.html", command);
    m_source = m_server.url("window.html");
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);

    IniFile otherIni;
    RecordingView otherView;
    std::string otherSource = m_server.url("command.html");
    CatalogueLoader other(
        m_workDir, m_http, {}, [&] { return otherSource; }, [] { return 1; }, otherView, otherIni);
    other.SetIconsWanted(false);
    ASSERT_EQ(other.LoadCatalogue().state, PanelState::Hidden);
    ASSERT_EQ(readFile(m_workDir / "dir.dll"), command);

    // What a download of the first reads: the entry and its address from the copy it loaded.
    const std::string copy = loader().copyPath().string();
    EXPECT_EQ(m_ini.ReadIniValue(copy, "Alpha", "SoftUrl"), "http://x/alpha");
    EXPECT_EQ(m_ini.ReadIniValue(copy, "Beta", "SoftUrl"), "");
    const CategoryFill fill = loader().FillCategory("A");
    ASSERT_EQ(fill.tiles.size(), 1u);
    EXPECT_EQ(fill.tiles[0].title, "Alpha");
    EXPECT_EQ(otherIni.ReadIniValue(copy, "Beta", "SoftUrl"), "http://x/beta");

    otherSource = m_server.url("command.html?status=404");
    EXPECT_EQ(other.LoadCatalogue().state, PanelState::Failed);
    EXPECT_EQ(readFile(m_workDir / "dir.dll"), command);
    EXPECT_EQ(otherIni.ReadIniValue(copy, "Beta", "SoftUrl"), "http://x/beta");
}

// Icon answers beyond 4 MiB, endless ones and undecodable ones: the fallback icon, no cache.
TEST_F(LoaderTest, OversizedAndBrokenIconsFallBack) {
    serveFile("huge.png", std::string((4u << 20) + 1, 'h'));
    serveFile("limit.png", picture(std::string((4u << 20) - 8, 'l')));
    serveFile("e.png", picture("remote"));
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Huge", "huge.png"},
        {"HugeChunked", "huge.png?chunked=1"},
        {"Endless", "__endless"},
        {"Corrupt", "e.png?encoding=gzip"},
        {"ToFile", "e.png?redirect=file:///etc/hostname"},
        {"Limit", "limit.png"},
        {"Packed", "e.png?gzip=1"},
    };
    std::string catalogue = "[Config]\nstate=1\n[Type]\n1=A\n";
    for (const auto& [name, path] : entries)
        catalogue += "[" + name + "]\nType=A\nSoftUrl=u\nICONUrl=" + m_server.url(path) + "\n";
    serve(catalogue);
    ASSERT_EQ(loader().LoadCatalogue().state, PanelState::Hidden);
    ASSERT_EQ(m_view.tiles.size(), entries.size());
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_view.tiles[i].icon, asset("unavailable_icon.png")) << m_view.tiles[i].title;
        EXPECT_FALSE(fs::exists(m_workDir / (m_view.tiles[i].title + ".ico"))) << m_view.tiles[i].title;
    }
    EXPECT_EQ(m_view.tiles[5].icon.size(), 4u << 20);
    EXPECT_EQ(m_view.tiles[6].icon, picture("remote"));
    EXPECT_EQ(readFile(m_workDir / "Packed.ico"), picture("remote"));
}

// Ten thousand entries with names of ten characters (far more than 32,767 bytes of names): every
// one is listed in its category.
TEST_F(LoaderTest, TenThousandEntriesAreAllListed) {
    std::string catalogue = "[Config]\nstate=1\n[Type]\n1=A\n2=B\n";
    for (int i = 0; i < 10000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "entry%05d", i);
        catalogue += std::string("[") + name + "]\nType=" + (i % 2 ? "B" : "A") + "\nSoftUrl=u\nIcon=10\n";
    }
    serve(catalogue);
    const LoadResult result = loader().LoadCatalogue();
    ASSERT_EQ(result.firstCategory.tiles.size(), 5000u);
    const CategoryFill second = loader().FillCategory("B");
    ASSERT_EQ(second.tiles.size(), 5000u);
    EXPECT_EQ(second.tiles.back().title, "entry09999");
}

}  // namespace
}  // namespace ovelin::catalogue

namespace ovelin::catalogue {
namespace {

TEST_F(LoaderTest, StopThreadEndsAFetchWithoutKillingTheThread) {
    EXPECT_FALSE(StopThread(nullptr));
    serve(kCatalogue, "?delay_ms=600000");
    loader().StartLoad();
    m_view.waitFor("tree0");  // the fetch is under way
    EXPECT_TRUE(StopThread(&loader()));
    loader().waitIdle();  // returns: the fetch was aborted
    const std::vector<std::string> events = m_view.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Failed"), 0) << "a stopped load shows nothing more";
}

}  // namespace
}  // namespace ovelin::catalogue
