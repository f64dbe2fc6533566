// User statistics of the storefront stand-in: achievements kept in a text file in
// the storefront folder, one a line: API name, 0 or 1, display name, description,
// separated by tabs. Players may give the display texts there.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/steam/SteamInternal.h"
#include "platform/steam/SteamStandIn.h"

namespace {

constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxNameBytes = 127;   // fits the achievement-stored record
constexpr size_t kMaxTextBytes = 1024;  // display name or description

struct Achievement {
    bool achieved = false;
    bool stored = false;  // achieved in the file
    std::string name;
    std::string desc;
};

std::mutex gStatsMutex;
bool gRunning = false;
bool gReadable = false;  // false when the file exists but could not be read
std::string gFilePath;
// Entries are only added while running, never changed in their texts, so the
// display texts handed out stay valid until the next start or stop.
std::map<std::string, Achievement, std::less<>> gAchievements;

// Names from the file may hold any byte, a zero among them, so they are checked
// over their whole length.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool ValidName(const char* name) {
    return name && ValidName(std::string_view(name));
}

bool ValidText(std::string_view text) {
    if (text.size() > kMaxTextBytes) return false;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Unusable lines are skipped: a damaged line loses only itself.
void Parse(std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        std::vector<std::string_view> fields = SplitTabs(line);
        if (fields.size() < 2 || fields.size() > 4) continue;
        std::string name(fields[0]);
        if (!ValidName(fields[0]) || (fields[1] != "0" && fields[1] != "1")) continue;
        std::string_view display = fields.size() > 2 ? fields[2] : std::string_view();
        std::string_view desc = fields.size() > 3 ? fields[3] : std::string_view();
        if (!ValidText(display) || !ValidText(desc)) continue;

        Achievement& a = gAchievements[name];
        a.achieved = a.stored = fields[1] == "1";
        a.name = display;
        a.desc = desc;
    }
}

std::string Serialise() {
    std::string text =
        "# Achievements: API name, achieved (0 or 1), display name, description; tab-separated\n";
    for (const auto& [name, a] : gAchievements) {
        text += name;
        text += a.achieved ? "\t1\t" : "\t0\t";
        text += a.name;
        text += '\t';
        text += a.desc;
        text += '\n';
    }
    return text;
}

class UserStats final : public ISteamUserStats {
public:
    bool RequestCurrentStats() override {
        UserStatsReceived_t received{};
        {
            std::lock_guard lock(gStatsMutex);
            if (!gRunning) return false;
            received.m_nGameID = kSteamStandInGameId;
            received.m_eResult = gReadable ? k_EResultOK : k_EResultFail;
        }
        SteamPost(received);
        return true;
    }

    bool SetAchievement(const char* name) override {
        if (!ValidName(name)) return false;
        std::lock_guard lock(gStatsMutex);
        if (!gRunning || !gReadable) return false;
        gAchievements[name].achieved = true;
        return true;
    }

    bool GetAchievement(const char* name, bool* achieved) override {
        if (!ValidName(name) || !achieved) return false;
        std::lock_guard lock(gStatsMutex);
        if (!gRunning || !gReadable) return false;
        auto found = gAchievements.find(std::string_view(name));
        *achieved = found != gAchievements.end() && found->second.achieved;
        return true;
    }

    bool StoreStats() override {
        std::vector<UserAchievementStored_t> newlyStored;
        UserStatsStored_t stored{kSteamStandInGameId, k_EResultFail};
        {
            std::lock_guard lock(gStatsMutex);
            // Never replace a file that could not be read.
            if (!gRunning || !gReadable) return false;
            std::string text = Serialise();
            // The storefront folder is made with its first file.
            if (SteamMakeFolders(gFilePath.substr(0, gFilePath.rfind('/'))) &&
                SteamWriteFileAtomic(gFilePath, text.data(), text.size())) {
                stored.m_eResult = k_EResultOK;
                for (auto& [name, a] : gAchievements) {
                    if (!a.achieved || a.stored) continue;
                    a.stored = true;
                    UserAchievementStored_t record{};
                    record.m_nGameID = kSteamStandInGameId;
                    std::memcpy(record.m_rgchAchievementName, name.c_str(), name.size() + 1);
                    newlyStored.push_back(record);
                }
            }
        }
        SteamPost(stored);
        for (const UserAchievementStored_t& record : newlyStored)
            SteamPost(record);
        return stored.m_eResult == k_EResultOK;
    }

    // An achievement the file does not name is shown under its API name.
    const char* GetAchievementDisplayAttribute(const char* name, const char* key) override {
        if (!ValidName(name) || !key) return "";
        bool wantName = std::strcmp(key, "name") == 0;
        if (!wantName && std::strcmp(key, "desc") != 0) return "";
        std::lock_guard lock(gStatsMutex);
        if (!gRunning) return "";
        auto found = gAchievements.find(std::string_view(name));
        if (found == gAchievements.end() || (wantName && found->second.name.empty())) {
            return wantName ? name : "";
        }
        return wantName ? found->second.name.c_str() : found->second.desc.c_str();
    }
};

UserStats gUserStats;

}  // namespace

void SteamUserStatsStart(const std::string& storefrontFolder) {
    std::lock_guard lock(gStatsMutex);
    gFilePath = storefrontFolder + "/" + kSteamAchievementsFileName;
    gAchievements.clear();
    std::string text;
    bool missing = false;
    gReadable = SteamReadSmallFile(gFilePath, kMaxFileBytes, &text, &missing) || missing;
    if (gReadable) Parse(text);
    gRunning = true;
}

void SteamUserStatsStop() {
    std::lock_guard lock(gStatsMutex);
    gRunning = false;
    gAchievements.clear();
}

ISteamUserStats* SteamUserStatsInstance() {
    return &gUserStats;
}
