// For the layer's tests: names as a folder's reading gives them, each kind of host bytes the
// dialogue must write out exactly as the slow way would.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <string>

namespace platform_posix {

struct HostNameCase {
  const char* what;
  std::string bytes;
};

/// ASCII, Japanese and other UTF-8 at every length, bytes that are not UTF-8, control characters
/// and what a terminal must not get, names as long as a file system allows, and mixes.
inline const HostNameCase kHostNameCases[] = {
    {"ascii", "plain.txt"},
    {"empty", ""},
    {"japanese", "日本語のファイル0000001"},
    {"every utf-8 length", "a\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"not utf-8", "bad\xFF\x80.txt"},
    {"latin-1", "caf\xE9"},
    {"cut short at the end", "cut\xE3\x83"},
    {"cut short inside", "cut\xE3\x83x\xF0\x9F\x8E"},
    {"overlong", "\xC0\xAF\xE0\x80\xAF"},
    {"encoded surrogate", "\xED\xA0\x80\xED\xBF\xBF"},
    {"above U+10FFFF", "\xF4\x90\x80\x80\xF5\x80"},
    {"control characters", std::string("line\nbreak\r\t\x1B[31m\x7F\x01") + '\0' + "after"},
    {"C1 control, UTF-8 and not", "\xC2\x9B" "2J\x9B" "2J"},
    {"bidirectional and line separators", "\xE2\x80\xAE\xE2\x81\xA6\xE2\x80\xA8\xD8\x9C"},
    {"longest ascii", std::string(255, 'x')},
    {"longest japanese", [] {
       std::string name;
       for (int i = 0; i < 85; ++i) name += "日";
       return name;
     }()},
    {"longest beyond the basic plane", [] {
       std::string name;
       for (int i = 0; i < 63; ++i) name += "\xF0\x9F\x8E\xB5";
       return name + "xyz";
     }()},
    {"longest not utf-8", std::string(255, '\xFF')},
    {"mixed", "日本\xFF語\x1B" "a\xE3\x83\xC2\x80.txt"},
};

}  // namespace platform_posix
