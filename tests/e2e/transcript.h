// The transcript the program writes, built from its parts, for byte-for-byte comparisons.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace transcript {

inline const std::string kFailure = "取得に失敗しました\n";
inline const std::string kMarker = "PATH取得失敗";
inline const std::string kClosing = "すべての処理が終了しました\nEnter押下で終了します\n";
inline const char* const kLabels[] = {"SystemRoot",         "ProgramFiles",       "アプリケーションフォルダ", "Tempフォルダ",
                               "ミュージックフォルダ", "システムドライブ直下", "ユーザーフォルダ"};
enum Target { kSystemRoot, kProgramFiles, kSandbox, kTemp, kMusic, kSystemDrive, kUserProfile };

inline std::string Prompt(Target target, const std::string& shown) {
  return std::string(kLabels[target]) + "(" + shown + ")を取得します。\nEnter押下で実行";
}

// What one target shows with input from a file: the prompt, then (no echoed Enter) the listing
// lines or the failure line, then the empty line.
inline std::string Section(Target target, const std::optional<std::string>& path, const std::vector<std::string>& lines) {
  std::string out = Prompt(target, path.value_or(kMarker));
  if (!path) return out + kFailure + "\n";
  for (const std::string& line : lines) out += line + "\n";
  return out + "\n";
}

inline std::string AllFailing(Target from = kSystemRoot, Target to = kUserProfile) {
  std::string out;
  for (int t = from; t <= to; ++t) out += Section(static_cast<Target>(t), std::nullopt, {});
  return out;
}

}  // namespace transcript
