// A scratch folder for a test, removed with everything in it when the test ends.
#pragma once

#include <string>

/// Makes a fresh folder under $TMPDIR (or /tmp); removes it, whatever it holds, on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  /// `path()/relative`.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  /// Makes folder `relative` (and its parents).
  std::string MakeDir(const std::string& relative) const;
  /// Makes file `relative` (and its folder) holding `content`.
  std::string MakeFile(const std::string& relative, const std::string& content = "") const;

  /// The bytes of the file at `path` (empty when it cannot be read).
  static std::string ReadFile(const std::string& path);

 private:
  std::string path_;
};
