#include "access/shown_path.h"

namespace engine {

std::string ShownPath(std::string_view given, std::string_view working_folder) {
  if (given.empty()) return {};
  std::string shown;
  if (given.front() == '/') {
    shown = "/";
  } else if (!working_folder.empty()) {
    shown = working_folder;
    if (shown.back() != '/') shown.push_back('/');
  }
  std::string_view last;  // the last segment, empty ones included
  for (std::size_t at = 0; at <= given.size();) {
    const std::size_t end = std::min(given.find('/', at), given.size());
    last = given.substr(at, end - at);
    if (!last.empty() && last != ".") {
      shown.append(last);
      shown.push_back('/');
    }
    at = end + 1;
  }
  // Each kept segment left a "/" after it; the path keeps one only when it asks for a folder.
  const bool asks_for_folder = last.empty() || (last == "." && given.size() > 1);
  if (shown.empty()) return asks_for_folder ? "./" : ".";  // with no working folder to stand for
  if (shown.size() > 1 && shown.back() == '/' && !asks_for_folder) shown.pop_back();
  return shown;
}

std::string ShownPath(HostCalls& calls, std::string_view given) {
  std::string working_folder;
  if (given.empty() || given.front() == '/') return ShownPath(given, working_folder);
  if (calls.GetCwd(&working_folder) != 0 || working_folder.empty() || working_folder.front() != '/') {
    working_folder.clear();
  }
  return ShownPath(given, working_folder);
}

}  // namespace engine
