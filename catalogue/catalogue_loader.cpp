#include "catalogue/catalogue_loader.h"

#include <cstdint>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "assets/embedded_assets.h"
#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_helpers.h"
#include "catalogue/entry_search.h"
#include "catalogue/fetch_failure_cause.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"

namespace ovelin::catalogue {

namespace {

// FNV-1a: ties the stored validators to the exact copy they were received with.
std::string fingerprint(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return std::to_string(bytes.size()) + ":" + std::to_string(hash);
}

// The validators file: a version line, then the address the copy was fetched from, the copy's
// fingerprint, and the ETag and Last-Modified of that answer, one a line. Only printable ASCII
// is ever stored (HttpResponse drops anything else, an address with a line break gets no
// file), so a line break cannot occur inside a value. A file in any other shape (an older
// version, cut, empty) is ignored: the catalogue is then fetched in full.
constexpr std::string_view kValidatorsVersion = "ovelin catalogue validators 2";

struct Validators {
    std::string address;
    std::string copy;
    std::string etag;
    std::string lastModified;
};

std::optional<Validators> readValidators(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string version;
    Validators v;
    std::string rest;
    if (!std::getline(in, version) || version != kValidatorsVersion || !std::getline(in, v.address) ||
        !std::getline(in, v.copy) || !std::getline(in, v.etag) || !std::getline(in, v.lastModified) ||
        std::getline(in, rest))
        return std::nullopt;
    if (v.address.empty() || v.copy.empty() || (v.etag.empty() && v.lastModified.empty()))
        return std::nullopt;
    return v;
}

bool isOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

// The service state: "1" available, "0" maintenance, "2" withdrawn. Anything else (an error
// page, a cut document) is no catalogue.
bool isCatalogue(const IniDocument& doc) {
    const std::string state = ReadServiceState(doc);
    return state == "0" || state == "1" || state == "2";
}

}  // namespace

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

void CatalogueLoader::SearchAsync(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_pick = Pick{text, true};
    // Each keystroke makes the search before it pointless.
    m_fillStop.request_stop();
    m_wake.notify_all();
}

void CatalogueLoader::ShowCategoryAsync(const std::string& category) {
    std::lock_guard lock(m_mutex);
    m_pick = Pick{category, false};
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
            // A pick or a mode switch during the first category's icon fetches ends them.
            std::stop_source fill;
            m_fillStop = fill;
            lock.unlock();
            LoadCatalogue(stop, fill.get_token());
            lock.lock();
            m_fillStop = std::stop_source(std::nostopstate);
            m_loadRunning = false;
        } else {
            const Pick pick = std::move(*m_pick);
            m_pick.reset();
            std::stop_source fill;
            m_fillStop = fill;
            lock.unlock();
            {
                const std::stop_callback forward(stop, [&fill] { fill.request_stop(); });
                if (pick.search) {
                    ShowSearch(pick.text, fill.get_token());
                } else {
                    ShowCategory(pick.text, fill.get_token());
                }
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

CatalogueLoader::Fetched CatalogueLoader::fetchCatalogue(const std::string& source, std::stop_token stop) {
    Fetched fetched;
    // Validators are sent only to the address they came from, and only for the very copy they
    // came with.
    std::string copy = readWholeFile(copyPath()).value_or(std::string());
    std::optional<Validators> stored = readValidators(validatorsPath());
    if (stored && (stored->address != source || stored->copy != fingerprint(copy))) stored.reset();
    platform::HttpRequest request{source, kMaxCatalogueBytes, {}, {}};
    if (stored) {
        request.ifNoneMatch = stored->etag;
        request.ifModifiedSince = stored->lastModified;
    }
    platform::HttpResponse response = m_http.fetch(request, stop);
    if (stop.stop_requested()) return fetched;
    if (stored && response.ok && response.status == 304) {
        // Unchanged: the copy and its validators stay.
        fetched.outcome = Fetched::Outcome::Unchanged;
        fetched.bytes = std::move(copy);
        return fetched;
    }
    if (!response.succeeded()) {
        fetched.cause = FetchFailureCause(response);
        return fetched;
    }
    fetched.outcome = Fetched::Outcome::Fresh;
    fetched.bytes = std::move(response.body);
    if (isOneLine(source) && (!response.etag.empty() || !response.lastModified.empty())) {
        fetched.validators = std::string(kValidatorsVersion) + "\n" + source + "\n" +
                             fingerprint(fetched.bytes) + "\n" + response.etag + "\n" +
                             response.lastModified + "\n";
    }
    return fetched;
}

LoadResult CatalogueLoader::LoadCatalogue(std::stop_token stop, std::stop_token fillStop) {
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
    Fetched fetched;
    std::error_code ec;
    if (!source.empty() && std::filesystem::is_regular_file(source, ec)) {
        if (std::optional<std::string> bytes = platform::ReadWholeFile(source)) {
            fetched.bytes = std::move(*bytes);
            fetched.outcome = Fetched::Outcome::Fresh;
        } else {
            fetched.cause = std::string(kNoSourceCause);
        }
    } else if (!source.empty()) {
        fetched = fetchCatalogue(source, stop);
    } else {
        fetched.cause = std::string(kNoSourceCause);
    }
    if (stop.stop_requested()) return result;

    std::shared_ptr<const IniDocument> catalogue;
    if (fetched.outcome != Fetched::Outcome::Failed) {
        // A UTF-8 catalogue is held once: the document takes the buffer over.
        catalogue = std::make_shared<const IniDocument>(IniDocument::parseTaking(fetched.bytes));
        if (!isCatalogue(*catalogue)) {
            fetched.outcome = Fetched::Outcome::Failed;
            fetched.cause = std::string(kNotACatalogueCause);
        }
    }
    if (fetched.outcome == Fetched::Outcome::Failed) {
        // A failed load leaves the last good copy and its validators as they are.
        result.failureCause = fetched.cause;
        result.state = PanelState::Failed;
        m_view.setPanelFailure(result.failureCause);
        result.stopped = false;
        return result;
    }
    if (fetched.outcome == Fetched::Outcome::Fresh) {
        // Replaced in one step (a temporary file renamed over it): a reader never sees half a
        // copy, and a failed write leaves the old one whole.
        writeFileReplacing(copyPath(),
                           catalogue->gbk() ? std::string_view(fetched.bytes) : catalogue->keptBytes());
        if (fetched.validators.empty() || !writeFileReplacing(validatorsPath(), fetched.validators))
            std::filesystem::remove(validatorsPath(), ec);
    }
    fetched.bytes.clear();
    fetched.bytes.shrink_to_fit();
    // From here on this process reads the copy it loaded, whatever another process writes
    // into the same work folder meanwhile.
    m_ini.pin(copyPath().string(), catalogue);
    catalogueIndex();  // the one pass that sorts the entries by category

    // "1" available, "0" maintenance, "2" withdrawn.
    result.serviceState = ReadServiceState(*catalogue);
    if (result.serviceState == "1") {
        result.categories = ReadCategories(*catalogue);
        if (stop.stop_requested()) return result;
        m_view.setCategories(result.categories);
        const std::string first = result.categories.empty() ? std::string() : result.categories.front();
        if (!m_firstCategoryFilled) {
            result.firstCategory.found = !catalogueIndex()->entriesOf(first).empty();
            result.state = result.firstCategory.found ? PanelState::Hidden : PanelState::Empty;
            result.stopped = false;
            return result;
        }
        std::stop_source fill;
        const std::stop_callback stopped(stop, [&fill] { fill.request_stop(); });
        const std::stop_callback picked(fillStop, [&fill] { fill.request_stop(); });
        result.firstCategory = ShowCategory(first, fill.get_token());
        if (result.firstCategory.stopped) return result;
        // The entries' search texts are folded now, after the first category is on screen, so
        // that the first keystroke of a search finds them ready.
        catalogueIndex()->foldedText(0);
        result.state = result.firstCategory.found ? PanelState::Hidden : PanelState::Empty;
    } else {
        result.state = result.serviceState == "0" ? PanelState::Maintenance : PanelState::Withdrawn;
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
    m_view.showSearchCounts({});
    m_view.setPanelGeometry(PanelGeometry::Right);
    std::vector<PendingIcon> pending;
    CategoryFill fill = planCategory(category, pending, stop);
    if (fill.stopped) return fill;
    // The entries appear at once; remote icons follow one by one.
    showEntries(fill);
    m_view.setPanelState(fill.found ? PanelState::Hidden : PanelState::Empty);
    fetchShownIcons(fill, pending, stop);
    return fill;
}

void CatalogueLoader::showEntries(const CategoryFill& fill) {
    if (fill.mode == 2) {
        m_view.showRows(fill.rows);
    } else {
        m_view.showTiles(fill.tiles);
    }
}

void CatalogueLoader::fetchShownIcons(CategoryFill& fill, const std::vector<PendingIcon>& pending,
                                      std::stop_token stop) {
    fetchIcons(
        fill, pending,
        [&](std::size_t index) {
            if (stop.stop_requested()) return;
            if (fill.mode == 2) {
                m_view.showRowIcon(index, fill.rows[index].iconFile);
            } else {
                m_view.showTileIcon(index, fill.tiles[index].icon);
            }
        },
        stop);
}

CategoryFill CatalogueLoader::ShowSearch(const std::string& text, std::stop_token stop) {
    std::vector<PendingIcon> pending;
    std::vector<std::size_t> counts;
    // The shown entries stay until the matches replace them in one step: typing does not flicker.
    CategoryFill fill = planSearch(text, counts, pending, stop);
    if (fill.stopped) return fill;
    m_view.setPanelGeometry(PanelGeometry::Right);
    showEntries(fill);
    m_view.showSearchCounts(counts);
    const bool shown = fill.mode == 2 ? !fill.rows.empty() : !fill.tiles.empty();
    m_view.setPanelState(shown ? PanelState::Hidden : PanelState::NoMatch);
    fetchShownIcons(fill, pending, stop);
    return fill;
}

CategoryFill CatalogueLoader::FillCategory(const std::string& category, std::stop_token stop) {
    std::vector<PendingIcon> pending;
    CategoryFill fill = planCategory(category, pending, stop);
    if (!fill.stopped) fetchIcons(fill, pending, {}, stop);
    return fill;
}

void CatalogueLoader::forEachEntry(const std::string& category,
                                   const std::function<void(const CatalogueEntry&)>& visit) {
    const std::shared_ptr<const CatalogueIndex> index = catalogueIndex();
    const std::vector<std::string>& names = index->document().sectionNames();
    for (const std::size_t place : index->entriesOf(category))
        visit(ReadCatalogueEntry(index->document(), names[place]));
}

void CatalogueLoader::fetchIcons(CategoryFill& fill, const std::vector<PendingIcon>& pending,
                                 const std::function<void(std::size_t)>& onArrived, std::stop_token stop) {
    if (pending.empty()) return;
    // One fetch per entry name: sections of the same name read the same icon address and share
    // one cache file.
    std::vector<platform::HttpRequest> requests;
    std::vector<std::vector<const PendingIcon*>> waiting;
    std::unordered_map<std::string, std::size_t> byName;
    for (const PendingIcon& p : pending) {
        const auto [it, added] = byName.try_emplace(p.name, requests.size());
        if (added) {
            requests.push_back(p.refresh ? *p.refresh
                                         : platform::HttpRequest{p.url, EntryIcons::kMaxIconBytes, {}, {}});
            waiting.emplace_back();
        }
        waiting[it->second].push_back(&p);
    }
    m_http.fetchAll(
        requests,
        [&](std::size_t request, platform::HttpResponse&& response) {
            if (stop.stop_requested()) return;
            const PendingIcon& first = *waiting[request].front();
            if (first.refresh) {
                // A cached icon's check: only a new picture changes what is shown.
                const std::optional<std::string> picture =
                    m_icons.refreshedIcon(first.name, requests[request].url, response);
                if (!picture) return;
                for (const PendingIcon* p : waiting[request]) {
                    if (fill.mode == 1) fill.tiles[p->index].icon = *picture;
                    if (onArrived) onArrived(p->index);
                }
                return;
            }
            std::string picture = m_icons.fetchedIcon(first.name, first.kind, first.url, response);
            for (const PendingIcon* p : waiting[request]) {
                if (fill.mode == 1) {
                    fill.tiles[p->index].icon = p->kind == first.kind
                                                    ? picture
                                                    : m_icons.fetchedIcon(p->name, p->kind, p->url, response);
                } else if (const auto cache = m_icons.cacheFile(p->name)) {
                    // The list shows the cache file, which exists only when a picture arrived.
                    std::error_code ec;
                    if (std::filesystem::exists(*cache, ec)) fill.rows[p->index].iconFile = cache->string();
                }
                if (onArrived) onArrived(p->index);
            }
        },
        stop);
    if (stop.stop_requested()) fill.stopped = true;  // an aborted fetch is not an empty one
}

std::shared_ptr<const CatalogueIndex> CatalogueLoader::catalogueIndex() {
    std::shared_ptr<const IniDocument> catalogue = m_ini.document(copyPath().string());
    std::lock_guard lock(m_indexMutex);
    if (!m_index || &m_index->document() != catalogue.get())
        m_index = std::make_shared<const CatalogueIndex>(std::move(catalogue));
    return m_index;
}

// Only the entries of the category are read, through the index.
CategoryFill CatalogueLoader::planCategory(const std::string& category, std::vector<PendingIcon>& pending,
                                           std::stop_token stop) {
    CategoryFill fill;
    fill.mode = m_downloadMode && m_downloadMode() == 2 ? 2 : 1;
    const std::shared_ptr<const CatalogueIndex> index = catalogueIndex();
    const IniDocument& catalogue = index->document();
    const std::vector<std::string>& names = catalogue.sectionNames();
    const std::vector<std::size_t>& places = index->entriesOf(category);
    // The index knows how many there are: the list grows once.
    if (fill.mode == 1) {
        fill.tiles.reserve(places.size());
    } else {
        fill.rows.reserve(places.size());
    }
    for (const std::size_t place : places) {
        if (stop.stop_requested()) {
            fill.stopped = true;
            return fill;
        }
        const CatalogueEntry entry = ReadCatalogueEntry(catalogue, names[place]);
        fill.found = true;
        appendEntry(fill, pending, entry, {});
    }
    return fill;
}

bool CatalogueLoader::appendEntry(CategoryFill& fill, std::vector<PendingIcon>& pending,
                                  const CatalogueEntry& entry, const std::string& label) {
    const std::string& name = entry.name;
    const int kind = entry.tileKind();
    std::string url;
    std::optional<std::string> picture;
    std::optional<platform::HttpRequest> refresh;
    if (m_iconsWanted) picture = m_icons.knownIcon(entry, &url, &refresh);

    if (fill.mode == 1) {
        EntryTile tile;
        if (picture) {
            tile.icon = std::move(*picture);
            if (refresh) pending.push_back({fill.tiles.size(), name, kind, refresh->url, std::move(refresh)});
        } else if (m_iconsWanted) {
            // Shown until the remote icon arrives.
            tile.icon = std::string(assets::assetBytes("default_icon.png"));
            pending.push_back({fill.tiles.size(), name, kind, std::move(url), std::nullopt});
        }
        tile.title = name;
        tile.kind = kind;
        tile.detail = kind == 4
                          ? label + entry.describe + "\r\n更新日期:" + entry.time + "  大小:" + entry.size
                          : label + entry.describe + "\r\n" + entry.describe1;
        fill.tiles.push_back(std::move(tile));
        return true;
    }
    // The check list leaves announcements out, and shows the icon from the cache file,
    // which gets the default icon when there is none yet.
    if (entry.isAnnouncement()) return false;
    EntryRow row;
    if (const auto cache = m_iconsWanted ? m_icons.cacheFile(name) : std::nullopt) {
        if (!picture) {
            // The row shows no picture until the fetch has settled the cache file.
            pending.push_back({fill.rows.size(), name, kind, std::move(url), std::nullopt});
        } else {
            std::error_code ec;
            if (std::filesystem::exists(*cache, ec) ||
                writeFileReplacing(*cache, assets::assetBytes("default_icon.png"))) {
                row.iconFile = cache->string();
            }
            if (refresh) pending.push_back({fill.rows.size(), name, kind, refresh->url, std::move(refresh)});
        }
    }
    row.name = name;
    row.time = entry.time;
    row.size = entry.size;
    row.describe = label + entry.describe;
    fill.rows.push_back(std::move(row));
    return true;
}

// The entries of each category of the tree are matched through the index, category by category
// in the tree's order; each entry's folded text is compared, and only matches are read whole.
CategoryFill CatalogueLoader::planSearch(const std::string& text, std::vector<std::size_t>& counts,
                                         std::vector<PendingIcon>& pending, std::stop_token stop) {
    CategoryFill fill;
    fill.mode = m_downloadMode && m_downloadMode() == 2 ? 2 : 1;
    const EntrySearch search(text);
    const std::shared_ptr<const CatalogueIndex> index = catalogueIndex();
    const IniDocument& catalogue = index->document();
    const std::vector<std::string>& names = catalogue.sectionNames();
    const std::vector<std::string> categories = ReadCategories(catalogue);
    // Categories are told apart as the tree's fill tells them: ASCII letter case ignored. Two
    // lines of one category share its matches, shown once.
    std::unordered_map<std::string, std::size_t> shownIn;
    counts.clear();
    for (const std::string& category : categories) {
        const auto [group, first] = shownIn.try_emplace(platform::AsciiUpper(category), 0);
        if (first && !search.empty()) {
            const std::string label = "【" + category + "】";
            for (const std::size_t place : index->entriesOf(category)) {
                if (stop.stop_requested()) {
                    fill.stopped = true;
                    return fill;
                }
                if (!search.matchesFolded(index->foldedText(place))) continue;
                fill.found = true;
                if (appendEntry(fill, pending, ReadCatalogueEntry(catalogue, names[place]), label))
                    ++group->second;
            }
        }
        counts.push_back(group->second);
    }
    return fill;
}

}  // namespace ovelin::catalogue
