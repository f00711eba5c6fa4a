/*
 * Turns a mistyped first argument into one error line, with a suggestion when a subcommand's name
 * is near enough. ReportUnknownCommand collects the names from the CLI::App, and ClosestName ranks
 * them by EditDistance. Nothing is kept between calls.
 */
#include "host/cli_suggest.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace kpx::host {
namespace {

// The optimal string alignment distance: edits without editing a substring twice.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b; row and
  // column 0 stand for the empty prefix.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap counts as one edit: for "ab" and "ba", d[2][2] falls from 2 to d[0][0] + 1 = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> ClosestName(std::string_view typed,
                                       const std::vector<std::string>& names) {
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(typed, name);
    // On a tie the earlier name stays.
    if (!best || distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  // Two edits need at least five typed characters: 2 * 2 >= 4 refuses four.
  if (!best || best_distance > 2 || 2 * best_distance >= typed.size()) return std::nullopt;
  return best;
}

bool ReportUnknownCommand(const CLI::App& app, int argc, char** argv, std::ostream& err) {
  if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0') return false;
  const std::string typed = argv[1];
  std::vector<std::string> names;
  // The empty filter yields all subcommands, not just the parsed ones.
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->check_name(typed)) return false;
    names.push_back(command->get_name());
  }
  std::string line = "kpxhost: error: unknown command '" + typed + "'";
  if (const std::optional<std::string> meant = ClosestName(typed, names)) {
    line += "; did you mean '" + *meant + "'?";
  }
  err << line << " (see --help)\n";
  err.flush();
  return true;
}

}  // namespace kpx::host
