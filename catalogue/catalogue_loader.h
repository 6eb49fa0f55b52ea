#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_view.h"
#include "catalogue/entry_icons.h"
#include "catalogue/ini_file.h"
#include "platform/http_client.h"

namespace ovelin::catalogue {

// The entries of one category as one view mode shows them.
struct CategoryFill {
    int mode = 1;                  // 1 tiles, 2 check-list rows
    std::vector<EntryTile> tiles;  // mode 1
    std::vector<EntryRow> rows;    // mode 2
    bool found = false;            // some entry belongs to the category ("Info" ones included)
    bool stopped = false;          // the fill was cut short by a stop request
};

// What one load ended with.
struct LoadResult {
    PanelState state = PanelState::Failed;  // the panel's last state
    std::string serviceState;               // the catalogue's service state (ReadServiceState)
    std::vector<std::string> categories;    // the tree
    CategoryFill firstCategory;             // when the service state is "1"
    std::string failureCause;               // "原因: ..." of a failed load
    bool stopped = false;
};

// Loads the catalogue and fills the views. Everything that reaches outside comes in through
// the constructor. A catalogue that arrived whole, with a successful status, and reads as a
// catalogue replaces the copy "dir.dll" in the work folder; a failed load leaves the last good
// copy and its validators alone. The loaded document is pinned in the INI reader under the
// copy's name, so this process reads the copy it loaded even when another one rewrites the
// file.
//
// One worker thread runs the requests one after another, so two fills never mix: a load asked
// for while one is queued or running is ignored (the retry button), a mode switch queues one
// more load, and category picks are coalesced to the latest. Stop() ends the worker
// cooperatively: a running fetch is aborted and no view call follows.
class CatalogueLoader {
  public:
    CatalogueLoader(std::filesystem::path workDir, platform::HttpClient& http,
                    std::function<void()> resolveDownloadDir, std::function<std::string()> catalogueSource,
                    std::function<int()> downloadMode, CatalogueView& view, IniFile& ini);
    ~CatalogueLoader();
    CatalogueLoader(const CatalogueLoader&) = delete;
    CatalogueLoader& operator=(const CatalogueLoader&) = delete;

    // Requests for the worker thread.
    void StartLoad();                                     // ignored while a load is queued or running
    void ReloadForModeSwitch();                           // a load in the new mode
    void ShowCategoryAsync(const std::string& category);  // the latest pick wins
    void SearchAsync(const std::string& text);            // a pick too: the latest wins
    void Stop();                                          // returns at once
    // True while a request is queued or running (for tests and the command line).
    bool busy() const;
    // Waits until no request is queued or running.
    void waitIdle();

    // The same work, on the calling thread (the command line, benchmarks). `fillStop` ends only
    // the fill of the first category (its icon fetches), as a newer pick does.
    LoadResult LoadCatalogue(std::stop_token stop = {}, std::stop_token fillStop = {});
    // Fills the view with one category: the panel moves to the right geometry, the list is
    // handed over at once, the panel is hidden or shows Empty, and then the remote icons not
    // cached yet are fetched all at once, each tile or row updated as its icon arrives (until
    // then a tile shows the default icon and a row none).
    CategoryFill ShowCategory(const std::string& category, std::stop_token stop = {});
    // Fills the view with the entries of every category of the tree that EntrySearch(text)
    // matches, category by category in the tree's order, each tile's detail and each row's
    // description starting with "【category】"; the tree learns each category's count. Nothing
    // matched: the panel shows NoMatch.
    CategoryFill ShowSearch(const std::string& text, std::stop_token stop = {});
    // The entries of one category for the current mode, icons fetched, without touching the view.
    CategoryFill FillCategory(const std::string& category, std::stop_token stop = {});
    // Calls `visit` with each entry of a category in file order (as the tiles list them), read
    // through the index: nothing is kept, for a reader of a large catalogue.
    void forEachEntry(const std::string& category, const std::function<void(const CatalogueEntry&)>& visit);

    // A catalogue answer larger than this is a failed fetch.
    static constexpr std::size_t kMaxCatalogueBytes = 64u << 20;

    std::filesystem::path copyPath() const { return m_workDir / "dir.dll"; }
    // The validators (ETag, Last-Modified) of the copy, beside it.
    std::filesystem::path validatorsPath() const { return m_workDir / "dir.dll.validators"; }
    EntryIcons& icons() { return m_icons; }

    // Whether fills resolve entry pictures (the default). Without them no picture is fetched
    // and no icon cache file is read or written: tiles carry empty icon bytes and rows no icon
    // file. For the commands, which print text only.
    void SetIconsWanted(bool wanted) { m_iconsWanted = wanted; }
    // Whether a load fills the view with the first category (the default). Without it the load
    // reads the tree only (LoadResult::firstCategory stays empty but its `found` is set): for
    // the commands, which read the entries through forEachEntry.
    void SetFirstCategoryFilled(bool filled) { m_firstCategoryFilled = filled; }

  private:
    // An entry whose remote icon is still to be fetched: its place in the fill.
    struct PendingIcon {
        std::size_t index;
        std::string name;
        int kind;
        std::string url;
        // A cached icon due for its check: the conditional request (the entry already shows
        // the cached picture, and changes only when a new one arrives).
        std::optional<platform::HttpRequest> refresh;
    };
    void run(std::stop_token stop);
    // What a fetch of the catalogue brought.
    struct Fetched {
        enum class Outcome { Failed, Fresh, Unchanged } outcome = Outcome::Failed;
        std::string bytes;       // Fresh: the answer; Unchanged: the copy the server confirmed
        std::string validators;  // Fresh: the validators file to store beside the copy, or empty
        std::string cause;       // Failed: "原因: ..."
    };
    Fetched fetchCatalogue(const std::string& source, std::stop_token stop);
    CategoryFill planCategory(const std::string& category, std::vector<PendingIcon>& pending,
                              std::stop_token stop);
    CategoryFill planSearch(const std::string& text, std::vector<std::size_t>& counts,
                            std::vector<PendingIcon>& pending, std::stop_token stop);
    // The index of the copy this process reads, made once for each document.
    std::shared_ptr<const CatalogueIndex> catalogueIndex();
    // Appends one entry to `fill` as its mode shows it; false when the mode leaves it out.
    bool appendEntry(CategoryFill& fill, std::vector<PendingIcon>& pending, const CatalogueEntry& entry,
                     const std::string& label);
    // Fetches the pending icons at once; `onArrived` learns each entry's index as it is final.
    // Shows a fill's tiles or rows, then fetches their pictures and shows each as it arrives.
    void showEntries(const CategoryFill& fill);
    void fetchShownIcons(CategoryFill& fill, const std::vector<PendingIcon>& pending, std::stop_token stop);
    void fetchIcons(CategoryFill& fill, const std::vector<PendingIcon>& pending,
                    const std::function<void(std::size_t)>& onArrived, std::stop_token stop);

    std::filesystem::path m_workDir;
    platform::HttpClient& m_http;
    std::function<void()> m_resolveDownloadDir;
    std::function<std::string()> m_catalogueSource;
    std::function<int()> m_downloadMode;
    CatalogueView& m_view;
    IniFile& m_ini;
    EntryIcons m_icons;
    std::atomic<bool> m_iconsWanted = true;
    std::atomic<bool> m_firstCategoryFilled = true;
    std::mutex m_indexMutex;
    std::shared_ptr<const CatalogueIndex> m_index;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_idle;
    bool m_loadQueued = false;
    bool m_loadRunning = false;
    bool m_running = false;
    // The latest category pick or search, to be shown next.
    struct Pick {
        std::string text;
        bool search = false;
    };
    std::optional<Pick> m_pick;
    // Stops the category fill that is running, when a newer pick or a load makes it pointless.
    std::stop_source m_fillStop{std::nostopstate};
    std::jthread m_worker;  // last: started after everything above exists
};

// Asks a loader thread to stop: a running fetch is aborted and no view call follows; the thread
// is never killed. False when there is no loader.
bool StopThread(CatalogueLoader* loaderThread);

}  // namespace ovelin::catalogue
