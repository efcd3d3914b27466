// The ImageMagick peer of CalendarPageBench: a page of the same kind drawn by one run of its
// "convert" command, as a user would script it. The JPEG is read with the "jpeg:size" hint (libjpeg's
// scaled decode, like Pillow's draft), cut to the box with "-resize ^ -extent", framed with "-border"
// on a blurred "-shadow"; the title; the month grid of 6 x 7 cells with lines, shaded weekends, day
// numbers (Sundays red), two holidays set as "caption:" in their cell's box (ImageMagick shrinks the
// text until it fits) and today's cell highlighted. Lengths as in bench/pillow_page.py. The page goes
// to "null:", as Pillow's stays in memory.
//
// Every page is one process of its own (that is how the command is used), so its start and the
// reading of its configuration are in the figure. Debian's package imagemagick (/usr/bin/convert,
// another through OST_CONVERT); without it the rows report an error.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace ost {

// The command that draws the page.
inline std::string MagickConvert() {
  const char* convert = std::getenv("OST_CONVERT");
  return convert != nullptr && *convert != 0 ? convert : "/usr/bin/convert";
}

// The arguments of one page of WxH from Photo with the fonts Regular and Bold.
inline std::vector<std::string> MagickPageArgs(int w, int h, const std::string& photo, const std::string& regular,
                                               const std::string& bold) {
  constexpr double kPixelsPerCm = 96 / 2.54;
  const auto px = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
  const auto at = [&](double x, double y) { return "+" + px(x) + "+" + px(y); };
  std::vector<std::string> a = {MagickConvert(), "-size", std::to_string(w) + "x" + std::to_string(h), "xc:white"};

  // The picture in its box: 4 % to 60 % of the width, 6 % to 94 % of the height.
  const long left = std::lround(0.04 * w), top = std::lround(0.06 * h);
  const long right = std::lround(0.60 * w), bottom = std::lround(0.94 * h);
  const long frame = std::max(1L, std::lround(0.4 * kPixelsPerCm));
  const long distance = std::lround(0.3 * kPixelsPerCm), blur = std::lround(0.2 * kPixelsPerCm);
  const std::string inner = std::to_string(right - left - 2 * frame) + "x" + std::to_string(bottom - top - 2 * frame);
  for (const std::string& s :
       {std::string("("), std::string("-define"), "jpeg:size=" + inner, photo, std::string("-resize"), inner + "^",
        std::string("-gravity"), std::string("center"), std::string("-extent"), inner, std::string("+gravity"),
        std::string("-bordercolor"), std::string("white"), std::string("-border"), std::to_string(frame),
        std::string("-repage"), at(left, top), std::string("("), std::string("+clone"), std::string("-background"),
        std::string("black"), std::string("-shadow"), "63x" + std::to_string(blur) + at(distance, distance),
        std::string(")"), std::string("+swap"), std::string(")"), std::string("-background"), std::string("white"),
        std::string("-flatten")})
    a.push_back(s);

  // The title, centred in 64 % to 96 % of the width, 6 % to 20 % of the height.
  const double titleX = (std::lround(0.64 * w) + std::lround(0.96 * w)) / 2.0 - w / 2.0;
  const double titleY = (std::lround(0.06 * h) + std::lround(0.20 * h)) / 2.0 - h / 2.0;
  for (const std::string& s : {std::string("-gravity"), std::string("center"), std::string("-font"), bold,
                               std::string("-pointsize"), px(36 * 96 / 72.0), std::string("-fill"),
                               std::string("#283c50"), std::string("-annotate"),
                               (titleX < 0 ? "-" : "+") + px(std::abs(titleX)) + (titleY < 0 ? "-" : "+") +
                                   px(std::abs(titleY)),
                               std::string("Januar 2026"), std::string("-gravity"), std::string("northwest")})
    a.push_back(s);

  // The month grid in 64 % to 96 % of the width, 24 % to 94 % of the height; January 2026.
  const double gl = std::lround(0.64 * w), gt = std::lround(0.24 * h);
  const double cw = (std::lround(0.96 * w) - gl) / 7, ch = (std::lround(0.94 * h) - gt) / 6;
  constexpr int kFirstWeekday = 3, kDays = 31, kToday = 15;
  const auto holiday = [](int day) -> const char* {
    return day == 1 ? "Neujahr" : day == 6 ? "Heilige Drei K\xC3\xB6nige" : nullptr;
  };
  std::string cells = "stroke black ";
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 7; ++col) {
      const int day = row * 7 + col - kFirstWeekday + 1;
      const char* fill = holiday(day) ? "#c8dcfa" : col >= 5 ? "#e6e6e6" : "white";
      cells += std::string("fill ") + fill + " rectangle " + px(gl + col * cw) + "," + px(gt + row * ch) + " " +
               px(gl + (col + 1) * cw) + "," + px(gt + (row + 1) * ch) + " ";
    }
  for (const std::string& s : {std::string("-draw"), cells, std::string("-stroke"), std::string("none"),
                               std::string("-font"), regular, std::string("-pointsize"), px(16 * 96 / 72.0)})
    a.push_back(s);
  const double dayHeight = 16 * 96 / 72.0 * 1.15;
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 7; ++col) {
      const int day = row * 7 + col - kFirstWeekday + 1;
      if (day < 1 || day > kDays) continue;
      const double x0 = std::lround(gl + col * cw), y0 = std::lround(gt + row * ch);
      const double x1 = std::lround(gl + (col + 1) * cw), y1 = std::lround(gt + (row + 1) * ch);
      a.insert(a.end(), {"-fill", col == 6 || holiday(day) ? "#c0392b" : "black", "-annotate",
                         at(x0 + 3, y0 + 1), std::to_string(day)});
      if (const char* name = holiday(day)) {
        const std::string box = px(x1 - x0 - 4) + "x" + px(y1 - y0 - dayHeight - 2);
        a.insert(a.end(), {"(", "-size", box, "-background", "none", "-fill", "navy", "+pointsize",
                           std::string("caption:") + name, ")", "-geometry", at(x0 + 2, y0 + dayHeight + 2),
                           "-composite", "-pointsize", px(16 * 96 / 72.0)});
      }
      if (day == kToday)
        a.insert(a.end(), {"-fill", "none", "-stroke", "#c0392b", "-strokewidth", "2", "-draw",
                           "rectangle " + px(x0 + 1) + "," + px(y0 + 1) + " " + px(x1 - 1) + "," + px(y1 - 1),
                           "-stroke", "none", "-fill", "rgba(255,200,60,0.376)", "-draw",
                           "rectangle " + px(x0 + 2) + "," + px(y0 + 2) + " " + px(x1 - 2) + "," + px(y1 - 2)});
    }
  a.push_back("null:");
  return a;
}

// Runs Args as a process with its output thrown away; false when it could not start or failed.
// PeakMB, when given, receives the process's peak resident set.
inline bool RunMagick(std::vector<std::string> args, double* peakMB = nullptr) {
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  if (peakMB) *peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ost
