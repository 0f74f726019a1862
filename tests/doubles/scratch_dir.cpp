/*
 * Creates a unique scratch folder with mkdtemp and builds folders and files inside it at mode
 * 0755. On destruction it gives back directory permissions a test removed, then deletes the whole
 * tree, ignoring errors throughout.
 */
#include "tests/doubles/scratch_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is used; an unset or relative one falls back to /tmp.
  std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  std::string pattern = base + "/storage-probe-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, zero-terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
  chmod(path_.c_str(), 0755);  // so that an unprivileged run can reach what the test makes
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Restore permissions a test took away so that everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Symlinks are skipped because chmod follows them and could change something outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::MakeDir(const std::string& relative) const {
  const std::string full = *this / relative;
  std::filesystem::create_directories(full);
  chmod(full.c_str(), 0755);
  return full;
}

std::string ScratchDir::MakeFile(const std::string& relative, const std::string& content) const {
  const std::string full = *this / relative;
  const std::filesystem::path parent = std::filesystem::path(full).parent_path();
  // MakeDir joins its argument onto path_, so the parent is passed relative to it.
  if (!std::filesystem::exists(parent)) MakeDir(std::filesystem::relative(parent, path_));
  std::ofstream(full, std::ios::binary) << content;
  return full;
}

std::string ScratchDir::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
