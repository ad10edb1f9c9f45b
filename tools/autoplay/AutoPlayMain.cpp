// Plays levels headless and reports, one line a level and seed, whether the
// full player finished it, its rank, the time left on its clock and, beside
// it, the casual player's rank and time left. The exit status is 1 when the
// full player did not finish some level with the top rank and every group
// done (2 when a level could not be read, 3 when a player tried a command
// the play screen did not offer, 4 when a paced player tried one while its
// hands were still busy with the one before). With --in-time it is 1 as well
// when the full player met some group after its clock ran out.
//
//   autoplay [--assets DIR] [--source DIR] [--seed N | --seeds N,N,...] [--casual | --no-casual]
//            [--pace person|newcomer|unpaced] [--in-time] [--verbose] [--no-header] LEVEL_FOLDER...
//   autoplay --header
//
// --header prints only the report's heading line, --no-header leaves it out
// (for reports put together from several runs). --casual plays only the
// casual player (its result is then the one that counts), --no-casual only
// the full one. --pace sets how quickly both act: a person's pace by default
// (a look a second at most; what a look chooses is given at its last click,
// after 2 s to find the place and 1.5 s a click), a slow newcomer's (3 s and
// 2.5 s a click), or unpaced (four looks a second, every command decided
// given at once: for quick runs, not for tuning the clocks). The report's
// "lost" column counts the commands the screen no longer offered at their
// last click, as a person's click on a button greyed meanwhile.
// A level folder is given relative to the source folder (by default the
// current one), e.g. "assets/levels/level3"; the assets folder defaults to
// "assets" in the source folder.

#include "engine/core/CLog.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The number at the end of a folder name ("levels/level12" is 12); 1 when
// there is none.
int levelNumberOf(std::string folder) {
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    size_t digits = folder.size();
    while (digits > 0 && folder[digits - 1] >= '0' && folder[digits - 1] <= '9')
        --digits;
    return digits < folder.size() ? std::atoi(folder.c_str() + digits) : 1;
}

void printHeader() {
    std::printf("%-28s %4s %-8s %4s %9s %7s %8s  %-16s %-16s %6s %9s %6s %5s %8s %8s %4s %-10s  %s\n", "level", "seed",
                "result", "rank", "time-left", "groups", "played", "left-per-group", "used-per-group", "casual",
                "c-left", "trades", "hires", "upgrades", "features", "lost", "paydays", "stuck-on");
}

std::string joined(const std::vector<int>& seconds) {
    std::string out;
    for (int s : seconds) {
        if (!out.empty())
            out += '/';
        out += std::to_string(s);
    }
    return out.empty() ? std::string("-") : out;
}

// Plays `folder` once in a world of its own; false when it cannot be read.
bool playLevel(const std::string& assets, const std::string& source, const std::string& folder, uint32_t seed,
               AutoPlayStyle style, AutoPlayPace pace, bool besideFull, bool verbose, AutoPlayResult& result) {
    AutoPlayWorld world;
    if (!world.open(assets, source, seed) || !world.loadLevel(folder, levelNumberOf(folder)))
        return false;
    const uint64_t limit = world.playLimitMs();
    AutoPlayer player(world);
    player.setTrace(verbose);
    player.setStyle(style);
    player.setPace(pace);
    // Beside the full player, the casual one is asked only for its rank.
    player.setStopBelowTop(besideFull);
    result = player.play(limit);
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: autoplay [--assets DIR] [--source DIR] [--seed N | --seeds N,N,...] "
                         "[--casual | --no-casual] [--pace person|newcomer|unpaced] [--in-time] [--verbose] "
                         "[--no-header] "
                         "LEVEL_FOLDER...\n"
                         "       autoplay --header\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string source = ".";
    std::string assets;
    std::vector<uint32_t> seeds;
    bool full = true;
    bool casual = true;
    bool verbose = false;
    bool header = true;
    bool inTime = false;
    AutoPlayPace pace = AutoPlayPace::Person;
    std::vector<std::string> levels;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--assets" || arg == "--source" || arg == "--seed" || arg == "--seeds" || arg == "--pace") &&
            i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--pace") {
                if (!paceNamed(value, pace))
                    return usage();
            } else if (arg == "--assets") {
                assets = value;
            } else if (arg == "--source") {
                source = value;
            } else {
                for (size_t at = 0; at < value.size();) {
                    size_t end = value.find(',', at);
                    if (end == std::string::npos)
                        end = value.size();
                    seeds.push_back(uint32_t(std::strtoul(value.substr(at, end - at).c_str(), nullptr, 10)));
                    at = end + 1;
                }
            }
        } else if (arg == "--casual") {
            full = false;
        } else if (arg == "--no-casual") {
            casual = false;
        } else if (arg == "--in-time") {
            inTime = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--no-header") {
            header = false;
        } else if (arg == "--header") {
            printHeader();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            levels.push_back(arg);
        }
    }
    if (levels.empty() || (!full && !casual))
        return usage();
    if (seeds.empty())
        seeds.push_back(1);
    if (assets.empty())
        assets = source + "/assets";
    // Only what goes wrong is worth a line beside the report.
    CLog::instance()->setThreshold(verbose ? CLog::Info : CLog::Warning);

    int status = 0;
    if (header)
        printHeader();
    for (const std::string& folder : levels) {
        for (uint32_t seed : seeds) {
            AutoPlayResult result;
            AutoPlayResult other;
            bool read = playLevel(assets, source, folder, seed, full ? AutoPlayStyle::Full : AutoPlayStyle::Casual,
                                  pace, false, verbose, result);
            if (read && full && casual)
                read = playLevel(assets, source, folder, seed, AutoPlayStyle::Casual, pace, true, false, other);
            if (!read) {
                std::printf("%-28s %4u %-8s\n", folder.c_str(), seed, "unread");
                status = 2;
                continue;
            }
            const std::string groups = std::to_string(result.groupsDone) + "/" + std::to_string(result.groups);
            // "<2": the casual player was stopped once the top rank was lost.
            const std::string casualRank = !(full && casual) ? std::string("-")
                                           : other.topLost   ? std::string("<2")
                                                             : std::to_string(other.rank);
            const std::string casualLeft = full && casual ? std::to_string(other.timeLeft) + "s" : std::string("-");
            std::printf("%-28s %4u %-8s %4d %8ds %7s %7ds  %-16s %-16s %6s %9s %6d %5d %8d %8d %4d %-10s  %s\n",
                        folder.c_str(), seed, result.finished ? "finished" : "FAILED", result.rank, result.timeLeft,
                        groups.c_str(), result.played, joined(result.groupTimeLeft).c_str(),
                        joined(result.groupTimeUsed).c_str(), casualRank.c_str(), casualLeft.c_str(), result.trades,
                        result.hires, result.upgrades, result.features, result.lost,
                        joined(result.groupPaydays).c_str(), result.stuck.c_str());
            std::fflush(stdout);
            // A player has only what the screen offers, and a person's
            // hands: a command it did not offer, or one given sooner than a
            // person could, proves nothing of the level.
            const int unoffered = result.unoffered + other.unoffered;
            if (unoffered > 0)
                std::fprintf(stderr, "autoplay: %s (seed %u): %d commands the play screen did not offer\n",
                             folder.c_str(), seed, unoffered);
            const int hurried = result.hurried + other.hurried;
            if (hurried > 0)
                std::fprintf(stderr, "autoplay: %s (seed %u): %d commands tried while the hands were busy\n",
                             folder.c_str(), seed, hurried);
            status = std::max(status, autoPlayVerdict(result, full && casual ? &other : nullptr));
            if (inTime && result.groupsInTime < result.groups) {
                std::fprintf(stderr, "autoplay: %s (seed %u): %d of %d groups met in time\n", folder.c_str(), seed,
                             result.groupsInTime, result.groups);
                status = std::max(status, 1);
            }
        }
    }
    return status;
}
