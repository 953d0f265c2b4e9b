// The packaged systemd units keep what a replay from a stranger could reach
// small: systemd-analyze's exposure of each, read from the unit files of the
// source tree (--offline), stays under 2.0 of its 10.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The exposure systemd-analyze gives the unit file at `path`; -1 when no
// figure was printed (its whole output in *out).
double exposure(const std::string& path, std::string* out) {
    FILE* pipe = popen(("systemd-analyze security --offline=true --no-pager '" + path + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    std::size_t length = 0;
    while ((length = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, length);
    pclose(pipe);
    // "→ Overall exposure level for NAME.service: 1.8 OK"
    const std::size_t line = out->find("Overall exposure level for ");
    if (line == std::string::npos) return -1;
    const std::size_t colon = out->find(": ", line);
    if (colon == std::string::npos) return -1;
    return std::strtod(out->c_str() + colon + 2, nullptr);
}

}  // namespace

TEST(RankingUnit, EachUnitsExposureIsUnderTwo) {
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is missing (Debian's package systemd has it)";
    for (const char* unit : {"varnholt-ranking.service", "varnholt-ranking.varnholt-ranking-migrate.service"}) {
        std::string out;
        const double level = exposure(std::string(VARNHOLT_SOURCE_DIR) + "/debian/" + unit, &out);
        SCOPED_TRACE(unit + std::string("\n") + out);
        ASSERT_GE(level, 0.0);
        EXPECT_LT(level, 2.0);
    }
}
