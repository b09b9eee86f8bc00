#pragma once
// Reading back the chart files of --plot in tests (Linux only, header-only):
// a scratch directory, the filled shapes of an SVG by colour, a PNG's size
// from its IHDR chunk, and the output of the command-line tools that check
// the files (xmllint, pdfinfo, pdftotext).
//
// cairo's SVG surface writes a filled rectangle as a <path> whose "d" is
// "M x y L x y L x y L x y Z ..." and names its colour in a style
// ("fill:rgb(83.92%,15.29%,15.69%)") or, in newer releases, a fill
// attribute; FilledBoxes reads either spelling, and <rect> elements too, and
// returns each shape's bounding box, so a test compares sizes rather than
// cairo's exact text.

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace dalvex::testing_support {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dalvex-plot-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    if (path_.empty()) return;
    std::error_code error;
    // A test may have taken the write permission away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ToolRun {
  int exitCode = -1;  // -1: the tool did not run to its end
  std::string out;    // its standard output (standard error is left alone)
};

// Runs `program` with `arguments` (each quoted for the shell).
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = program;
  for (const std::string& argument : arguments) {
    std::string quoted = "'";
    for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " " + quoted + "'";
  }
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int status = ::pclose(pipe);
  if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// The "Pages:" figure of pdfinfo's report; none when it has none.
inline std::optional<int> PdfPages(const std::string& pdfinfoOutput) {
  std::smatch match;
  static const std::regex pages(R"((?:^|\n)Pages:\s+([0-9]+))");
  if (!std::regex_search(pdfinfoOutput, match, pages)) return {};
  return std::stoi(match[1].str());
}

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size in a PNG's IHDR chunk, which must follow the signature; none for
// bytes that are not a PNG.
inline std::optional<PngSize> ReadPngSize(const std::string& bytes) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0) return {};
  if (bytes.compare(12, 4, "IHDR") != 0) return {};
  auto bigEndian = [&bytes](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
  };
  return PngSize{bigEndian(16), bigEndian(20)};
}

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};

// An SVG colour as "rgb(83.92%,15.29%,15.69%)", "rgb(214,39,40)" or
// "#d62728"; none for another form.
inline std::optional<Rgb> ParseSvgColour(const std::string& text) {
  std::smatch match;
  static const std::regex hex(R"(^\s*#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})\s*$)");
  if (std::regex_match(text, match, hex)) {
    return Rgb{std::stoi(match[1].str(), nullptr, 16), std::stoi(match[2].str(), nullptr, 16),
               std::stoi(match[3].str(), nullptr, 16)};
  }
  static const std::regex rgb(
      R"(^\s*rgb\(\s*([0-9.]+)(%?)\s*,\s*([0-9.]+)(%?)\s*,\s*([0-9.]+)(%?)\s*\)\s*$)");
  if (!std::regex_match(text, match, rgb)) return {};
  auto channel = [&match](int at) {
    const double value = std::stod(match[at].str());
    return static_cast<int>(std::lround(match[at + 1].length() > 0 ? value * 255 / 100 : value));
  };
  return Rgb{channel(1), channel(3), channel(5)};
}

struct Box {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
};

// The bounding boxes of the SVG's filled <path> and <rect> elements whose
// fill is `colour`, in document order.
inline std::vector<Box> FilledBoxes(const std::string& svg, const Rgb& colour) {
  std::vector<Box> boxes;
  static const std::regex element(R"(<(path|rect)\b([^>]*)>)");
  static const std::regex styleFill(R"(fill\s*:\s*([^;"]+))");
  static const std::regex attributeFill(R"(\sfill\s*=\s*"([^"]*)\")");
  static const std::regex pathData(R"(\sd\s*=\s*"([^"]*)\")");
  static const std::regex number(R"(-?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)");
  auto attribute = [](const std::string& attributes, const std::string& name) {
    std::smatch match;
    const std::regex pattern("\\s" + name + R"(\s*=\s*"([^"]*)\")");
    return std::regex_search(attributes, match, pattern) ? std::stod(match[1].str()) : 0.0;
  };
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[2].str();
    std::smatch match;
    std::optional<Rgb> fill;
    if (std::regex_search(attributes, match, attributeFill)) {
      fill = ParseSvgColour(match[1].str());
    } else if (std::regex_search(attributes, match, styleFill)) {
      fill = ParseSvgColour(match[1].str());
    }
    if (!fill || !(*fill == colour)) continue;
    if ((*it)[1].str() == "rect") {
      const double x = attribute(attributes, "x");
      const double y = attribute(attributes, "y");
      boxes.push_back(
          {x, y, x + attribute(attributes, "width"), y + attribute(attributes, "height")});
      continue;
    }
    if (!std::regex_search(attributes, match, pathData)) continue;
    const std::string d = match[1].str();
    std::vector<double> values;
    for (auto n = std::sregex_iterator(d.begin(), d.end(), number); n != std::sregex_iterator();
         ++n) {
      values.push_back(std::stod(n->str()));
    }
    if (values.size() < 2) continue;
    Box box{values[0], values[1], values[0], values[1]};
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      box.left = std::min(box.left, values[i]);
      box.right = std::max(box.right, values[i]);
      box.top = std::min(box.top, values[i + 1]);
      box.bottom = std::max(box.bottom, values[i + 1]);
    }
    boxes.push_back(box);
  }
  return boxes;
}

}  // namespace dalvex::testing_support
