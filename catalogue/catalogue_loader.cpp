#include "catalogue/catalogue_loader.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "assets/embedded_assets.h"
#include "catalogue/catalogue_helpers.h"

namespace ovelin::catalogue {

CatalogueLoader::CatalogueLoader(std::filesystem::path workDir, platform::HttpClient& http,
                                 std::function<void()> resolveDownloadDir,
                                 std::function<std::string()> catalogueSource,
                                 std::function<int()> downloadMode, CatalogueView& view, IniFile& ini)
    : m_workDir(std::move(workDir)),
      m_http(http),
      m_resolveDownloadDir(std::move(resolveDownloadDir)),
      m_catalogueSource(std::move(catalogueSource)),
      m_downloadMode(std::move(downloadMode)),
      m_view(view),
      m_ini(ini),
      m_icons(m_workDir, http),
      m_worker([this](std::stop_token stop) { run(stop); }) {}

CatalogueLoader::~CatalogueLoader() {
    Stop();
}  // the jthread then joins

void CatalogueLoader::StartLoad() {
    std::lock_guard lock(m_mutex);
    if (m_loadQueued || m_loadRunning) return;
    m_loadQueued = true;
    m_fillStop.request_stop();
    m_wake.notify_all();
}

void CatalogueLoader::ReloadForModeSwitch() {
    std::lock_guard lock(m_mutex);
    m_loadQueued = true;  // a running load may be filling the old mode: one more follows
    m_fillStop.request_stop();
    m_wake.notify_all();
}

void CatalogueLoader::ShowCategoryAsync(const std::string& category) {
    std::lock_guard lock(m_mutex);
    m_pick = category;
    // The user has moved on: a category still being filled (its icons fetched one after
    // another) is abandoned instead of holding the new pick back.
    m_fillStop.request_stop();
    m_wake.notify_all();
}

void CatalogueLoader::Stop() {
    m_worker.request_stop();  // wakes the worker and aborts a running fetch
    std::lock_guard lock(m_mutex);
    m_wake.notify_all();
    m_idle.notify_all();
}

bool StopThread(CatalogueLoader* loaderThread) {
    if (loaderThread == nullptr) return false;
    loaderThread->Stop();
    return true;
}

bool CatalogueLoader::busy() const {
    std::lock_guard lock(m_mutex);
    return m_running || m_loadQueued || m_pick.has_value();
}

void CatalogueLoader::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] {
        return (!m_running && !m_loadQueued && !m_pick) || m_worker.get_stop_token().stop_requested();
    });
}

void CatalogueLoader::run(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
        if (!m_wake.wait(lock, stop, [this] { return m_loadQueued || m_pick.has_value(); })) break;
        m_running = true;
        if (m_loadQueued) {
            // A load shows the first category of the new tree: an older pick is void.
            m_loadQueued = false;
            m_loadRunning = true;
            m_pick.reset();
            lock.unlock();
            LoadCatalogue(stop);
            lock.lock();
            m_loadRunning = false;
        } else {
            const std::string category = std::move(*m_pick);
            m_pick.reset();
            std::stop_source fill;
            m_fillStop = fill;
            lock.unlock();
            {
                const std::stop_callback forward(stop, [&fill] { fill.request_stop(); });
                ShowCategory(category, fill.get_token());
            }
            lock.lock();
            m_fillStop = std::stop_source(std::nostopstate);
        }
        m_running = false;
        m_idle.notify_all();
    }
    m_running = false;
    m_idle.notify_all();
}

LoadResult CatalogueLoader::LoadCatalogue(std::stop_token stop) {
    LoadResult result;
    result.stopped = true;  // until the end is reached
    m_view.setPanelGeometry(PanelGeometry::Full);
    m_view.setPanelState(PanelState::Loading);
    m_view.showCataloguePage();
    result.state = PanelState::Loading;

    if (m_resolveDownloadDir) m_resolveDownloadDir();
    const std::string source = m_catalogueSource ? m_catalogueSource() : std::string();
    if (stop.stop_requested()) return result;
    m_view.setCategories({});

    // The source is a local file when one of that name exists, else an address to fetch.
    std::string bytes;
    std::error_code ec;
    if (!source.empty() && std::filesystem::is_regular_file(source, ec)) {
        std::ifstream in(source, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (!source.empty()) {
        bytes = m_http.get(source, stop);
    }
    if (stop.stop_requested()) return result;

    // The copy is replaced on every load, also by empty bytes.
    writeFileReplacing(copyPath(), bytes);
    m_ini.invalidate(copyPath().string());
    bytes.clear();
    bytes.shrink_to_fit();

    const std::shared_ptr<const IniDocument> catalogue = m_ini.document(copyPath().string());
    // Section "Config", key "state": "1" available, "0" maintenance, "2" withdrawn; anything
    // else (also no catalogue at all) is a failed load.
    result.serviceState = catalogue->value("Config", "state");
    if (result.serviceState == "1") {
        // Section "Type": each line's value is one category, in display order.
        std::vector<std::string> keys;
        m_ini.SectionPairs(copyPath().string(), "Type", keys, result.categories);
        if (stop.stop_requested()) return result;
        m_view.setCategories(result.categories);
        const std::string first = result.categories.empty() ? std::string() : result.categories.front();
        result.firstCategory = ShowCategory(first, stop);
        if (result.firstCategory.stopped) return result;
        result.state = result.firstCategory.found ? PanelState::Hidden : PanelState::Empty;
    } else {
        result.state = result.serviceState == "0"   ? PanelState::Maintenance
                       : result.serviceState == "2" ? PanelState::Withdrawn
                                                    : PanelState::Failed;
        m_view.setPanelState(result.state);
    }
    result.stopped = false;
    return result;
}

CategoryFill CatalogueLoader::ShowCategory(const std::string& category, std::stop_token stop) {
    const int mode = m_downloadMode ? m_downloadMode() : 1;
    // The old list goes first, as the views are refilled from empty.
    if (mode == 2) {
        m_view.showRows({});
    } else {
        m_view.showTiles({});
    }
    m_view.setPanelGeometry(PanelGeometry::Right);
    CategoryFill fill = FillCategory(category, stop);
    if (fill.stopped) return fill;
    if (fill.mode == 2) {
        m_view.showRows(fill.rows);
    } else {
        m_view.showTiles(fill.tiles);
    }
    m_view.setPanelState(fill.found ? PanelState::Hidden : PanelState::Empty);
    return fill;
}

// Keys of an entry section read here: "Type" (its category), "SoftUrl" (downloadable when not
// blank), "Icon"/"ICONUrl" (its picture), "Time", "Bit", "describe" and "describe1" (texts).
CategoryFill CatalogueLoader::FillCategory(const std::string& category, std::stop_token stop) {
    CategoryFill fill;
    fill.mode = m_downloadMode && m_downloadMode() == 2 ? 2 : 1;
    const std::shared_ptr<const IniDocument> catalogue = m_ini.document(copyPath().string());
    for (const std::string& name : catalogue->sectionNames()) {
        if (stop.stop_requested()) {
            fill.stopped = true;
            return fill;
        }
        if (equalsIgnoringCase(name, "Config") || equalsIgnoringCase(name, "Type")) continue;
        if (!equalsIgnoringCase(catalogue->value(name, "Type"), category)) continue;
        const int kind = trimBlanks(catalogue->value(name, "SoftUrl")).empty() ? 3 : 4;
        fill.found = true;
        std::string picture;
        if (m_iconsWanted) picture = m_icons.ResolveEntryIcon(*catalogue, name, kind, stop);
        if (stop.stop_requested()) {  // an aborted fetch must not be taken for an empty one
            fill.stopped = true;
            return fill;
        }

        if (fill.mode == 1) {
            EntryTile tile;
            tile.icon = std::move(picture);
            tile.title = name;
            tile.kind = kind;
            tile.detail =
                kind == 4
                    ? catalogue->value(name, "describe") + "\r\n更新日期:" + catalogue->value(name, "Time") +
                          "  大小:" + catalogue->value(name, "Bit")
                    : catalogue->value(name, "describe") + "\r\n" + catalogue->value(name, "describe1");
            fill.tiles.push_back(std::move(tile));
            continue;
        }
        // The check list leaves announcements out, and shows the icon from the cache file,
        // which gets the default icon when there is none yet.
        if (equalsIgnoringCase(catalogue->value(name, "Icon"), "Info")) continue;
        EntryRow row;
        if (const auto cache = m_iconsWanted ? m_icons.cacheFile(name) : std::nullopt) {
            std::error_code ec;
            if (std::filesystem::exists(*cache, ec) ||
                writeFileReplacing(*cache, assets::assetBytes("default_icon.png"))) {
                row.iconFile = cache->string();
            }
        }
        row.name = name;
        row.time = catalogue->value(name, "Time");
        row.size = catalogue->value(name, "Bit");
        row.describe = catalogue->value(name, "describe");
        fill.rows.push_back(std::move(row));
    }
    return fill;
}

}  // namespace ovelin::catalogue
