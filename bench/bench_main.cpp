// The benchmark program's main: Google Benchmark's own flags, plus --table, which replaces the
// row-by-row console output by one short table at the end:
//   - throughput rows (Throughput/UNIT/INPUT): MB/s of UTF-16 content, million characters per
//     second, and the time against the two NUL passes of the same input: the vectorised NUL
//     search (Throughput/NulSearch/INPUT) and the scalar floor (Throughput/Floor/INPUT);
//   - call rows (Calls/UNIT/CASE): calls per second and nanoseconds per call;
//   - scaling rows (Scale/UNIT/SHAPE/N): time(2n) / time(n) for each pair of sizes, and the
//     largest of them.
// Without --table the console output comes first and the table follows it.
//
// --write-KIND=FILE [--size=BYTES] [--line-ends=lf|crlf] writes a generated file (ASCII, 10 MiB
// by default) into FILE and runs nothing, for the comparison script of this folder. KIND is
// javascript (library code), vbscript (procedures), php (a PHP file), asp (a classic ASP page)
// or html (a page with many inline scripts); line ends stay as generated unless given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/inputs.h"

namespace {

struct Row {
  std::string name;
  // Where the benchmark was registered: its family and its instance (size) in the family.
  int64_t family = 0;
  int64_t instance = 0;
  double seconds_per_iteration = 0;
  double bytes_per_second = 0;
  double items_per_second = 0;
};

// Splits "A/B/C" into its parts.
std::vector<std::string> Parts(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t slash = name.find('/', begin);
    parts.push_back(name.substr(begin, slash - begin));
    if (slash == std::string::npos) return parts;
    begin = slash + 1;
  }
}

std::string SizeText(long long n) {
  if (n % (1 << 20) == 0) return std::to_string(n >> 20) + "M";
  if (n % (1 << 10) == 0) return std::to_string(n >> 10) + "K";
  return std::to_string(n);
}

// True when some row belongs to the section: its name has `parts` parts, the first `first`.
bool HasSection(const std::vector<Row>& rows, const std::string& first, std::size_t parts) {
  for (const Row& row : rows) {
    const auto p = Parts(row.name);
    if (p.size() == parts && p[0] == first) return true;
  }
  return false;
}

void PrintTable(const std::vector<Row>& rows) {
  std::map<std::string, double> floor_time;  // input -> seconds
  std::map<std::string, double> nul_time;    // input -> seconds
  for (const Row& row : rows) {
    const auto parts = Parts(row.name);
    if (parts.size() == 3 && parts[0] == "Throughput" && parts[1] == "Floor") {
      floor_time[parts[2]] = row.seconds_per_iteration;
    }
    if (parts.size() == 3 && parts[0] == "Throughput" && parts[1] == "NulSearch") {
      nul_time[parts[2]] = row.seconds_per_iteration;
    }
  }
  // The time against a pass of the same input, or blanks where there is none.
  const auto against = [](const std::map<std::string, double>& passes, const std::string& input,
                          double seconds) {
    const auto it = passes.find(input);
    if (it == passes.end() || it->second <= 0) return std::printf(" %9s", "");
    return std::printf(" %9.2f", seconds / it->second);
  };

  if (HasSection(rows, "Throughput", 3)) {
    std::printf("\n%-44s %10s %10s %9s %9s\n", "Throughput (UTF-16 content)", "MB/s", "Mchar/s",
                "x NUL", "x floor");
  }
  for (const Row& row : rows) {
    const auto parts = Parts(row.name);
    if (parts.size() != 3 || parts[0] != "Throughput") continue;
    const std::string label = parts[1] + "  " + parts[2];
    std::printf("  %-42s %10.0f %10.0f", label.c_str(), row.bytes_per_second / 1e6,
                row.items_per_second / 1e6);
    if (parts[1] != "Floor" && parts[1] != "NulSearch") {
      against(nul_time, parts[2], row.seconds_per_iteration);
      against(floor_time, parts[2], row.seconds_per_iteration);
    } else if (parts[1] == "Floor") {
      against(nul_time, parts[2], row.seconds_per_iteration);  // the floor against the search
    }
    std::printf("\n");
  }

  if (HasSection(rows, "Calls", 3)) {
    std::printf("\n%-44s %10s %10s\n", "Calls", "calls/s", "ns/call");
  }
  for (const Row& row : rows) {
    const auto parts = Parts(row.name);
    if (parts.size() != 3 || parts[0] != "Calls") continue;
    const std::string label = parts[1] + "  " + parts[2];
    std::printf("  %-42s %10.3g %10.0f\n", label.c_str(), row.items_per_second,
                row.seconds_per_iteration * 1e9);
  }

  // Scaling: per unit and shape, the times in rising order of size.
  std::map<std::string, std::vector<std::pair<long long, double>>> families;
  std::vector<std::string> order;
  for (const Row& row : rows) {
    const auto parts = Parts(row.name);
    if (parts.size() != 4 || parts[0] != "Scale") continue;
    const std::string family = parts[1] + "  " + parts[2];
    if (families.count(family) == 0) order.push_back(family);
    families[family].emplace_back(std::stoll(parts[3]), row.seconds_per_iteration);
  }
  if (order.empty()) return;
  double worst = 0;
  std::string worst_family;
  // "mean" is the ratio per doubling over the whole range, (time(largest) / time(smallest)) to
  // the power 1 / doublings, which a noisy neighbour disturbs far less than any single pair.
  std::printf("\n%-44s %6s %6s   %s\n", "Scaling: time(2n)/time(n)", "max", "mean",
              "per n from the smallest");
  for (const std::string& family : order) {
    auto& points = families[family];
    std::sort(points.begin(), points.end());
    std::string ratios;
    double max_ratio = 0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      if (points[k + 1].first != 2 * points[k].first || points[k].second <= 0) continue;
      const double ratio = points[k + 1].second / points[k].second;
      max_ratio = std::max(max_ratio, ratio);
      char cell[32];
      std::snprintf(cell, sizeof cell, " %s:%.2f", SizeText(points[k].first).c_str(), ratio);
      ratios += cell;
    }
    if (max_ratio > worst) {
      worst = max_ratio;
      worst_family = family;
    }
    if (ratios.empty()) {
      std::printf("  %-42s %6s\n", family.c_str(), "-");  // a single size: nothing to compare
    } else {
      const double doublings = std::log2(static_cast<double>(points.back().first) /
                                         static_cast<double>(points.front().first));
      const double mean = std::pow(points.back().second / points.front().second, 1 / doublings);
      std::printf("  %-42s %6.2f %6.2f  %s\n", family.c_str(), max_ratio, mean, ratios.c_str());
    }
  }
  if (worst > 0) std::printf("\n  largest scaling ratio: %.2f (%s)\n", worst, worst_family.c_str());
}

// Keeps every finished run for the table; prints them as well when `echo` is set.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  explicit TableReporter(bool echo) : echo_(echo) {}

  bool ReportContext(const Context& context) override {
    return echo_ ? ConsoleReporter::ReportContext(context) : true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    if (echo_) ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) {
        continue;
      }
      Row row;
      row.name = run.benchmark_name();
      row.family = run.family_index;
      row.instance = run.per_family_instance_index;
      row.seconds_per_iteration = run.real_accumulated_time / static_cast<double>(run.iterations);
      if (const auto it = run.counters.find("bytes_per_second"); it != run.counters.end()) {
        row.bytes_per_second = it->second;
      }
      if (const auto it = run.counters.find("items_per_second"); it != run.counters.end()) {
        row.items_per_second = it->second;
      }
      // Of repeated runs of one benchmark the fastest stands for it: on a shared machine the
      // slower ones measure the neighbours.
      const auto same = std::find_if(rows_.begin(), rows_.end(),
                                     [&row](const Row& r) { return r.name == row.name; });
      if (same == rows_.end()) {
        rows_.push_back(row);
      } else if (row.seconds_per_iteration < same->seconds_per_iteration) {
        *same = row;
      }
      if (!echo_) {
        std::fputc('.', stderr);
        std::fflush(stderr);
      }
    }
  }

  void Finalize() override {
    if (echo_) ConsoleReporter::Finalize();
    if (!echo_) std::fputc('\n', stderr);
    // Runs arrive shuffled under --benchmark_enable_random_interleaving; the table keeps the
    // order in which the benchmarks were registered.
    std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
      return a.family != b.family ? a.family < b.family : a.instance < b.instance;
    });
    PrintTable(rows_);
  }

 private:
  bool echo_;
  std::vector<Row> rows_;
};

// The generator of each kind that --write-KIND= names.
struct Generator {
  std::string_view kind;
  std::u16string (*generate)(std::size_t chars, uint64_t seed);
};
constexpr std::array<Generator, 5> kGenerators = {{
    {"javascript", &kpx::bench::GenerateJavaScript},
    {"vbscript", &kpx::bench::GenerateVbScript},
    {"php", &kpx::bench::GeneratePhpScript},
    {"asp", &kpx::bench::GenerateAspPage},
    {"html", &kpx::bench::GenerateHtmlPage},
}};

// Writes `bytes` bytes of the generated text into `path`, with every line end made `line_end`
// unless it is empty; answers the exit status.
int WriteGenerated(const Generator& generator, const std::string& path, std::size_t bytes,
                   std::u16string_view line_end) {
  std::u16string wide = generator.generate(bytes, 1);
  if (!line_end.empty()) {
    wide = kpx::bench::WithLineEnds(wide, line_end);
    wide.resize(std::min(wide.size(), bytes));
  }
  // The generator's non-ASCII characters become "?", so that the file is one byte per unit.
  std::string text = kpx::bench::Narrow(wide);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  std::ofstream out(path, std::ios::binary);
  out << text;
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool table_only = false;
  const Generator* write_kind = nullptr;
  std::string write_path;
  std::size_t write_bytes = std::size_t{10} << 20;
  std::u16string line_end;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto kind = std::find_if(kGenerators.begin(), kGenerators.end(), [arg](const auto& g) {
      return arg.starts_with("--write-") && arg.substr(8).starts_with(g.kind) &&
             arg.substr(8 + g.kind.size()).starts_with("=");
    });
    if (kind != kGenerators.end()) {
      write_kind = &*kind;
      write_path = arg.substr(9 + kind->kind.size());
    } else if (arg == "--line-ends=lf" || arg == "--line-ends=crlf") {
      line_end = arg == "--line-ends=lf" ? u"\n" : u"\r\n";
    } else if (arg.starts_with("--size=")) {
      write_bytes = std::stoull(std::string(arg.substr(std::strlen("--size="))));
    } else if (arg == "--table") {
      table_only = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (write_kind != nullptr) return WriteGenerated(*write_kind, write_path, write_bytes, line_end);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  TableReporter reporter(/*echo=*/!table_only);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
