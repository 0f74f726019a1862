// A prepared environment for runs of the real binary: its own HOME and folders, and the five
// variables set or unset.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/doubles/scratch_dir.h"
#include "tests/e2e/process_runner.h"

/// A scratch folder holding an empty "home", with the environment and the binary for runs there.
class ProbeScratch : public ScratchDir {
 public:
  ProbeScratch() { MakeDir("home"); }

  /// HOME, PATH, and the five Windows-named variables set to Windows paths, which mean nothing
  /// here (so every location but those of HOME is reported as not obtained, and none falls back
  /// to the host's own folder), changed by `extra`; a value of "<unset>" leaves the variable out.
  std::vector<std::string> Environment(std::map<std::string, std::string> extra = {}) const {
    std::map<std::string, std::string> env = {{"HOME", *this / "home"},
                                              {"PATH", "/usr/bin:/bin"},
                                              {"SystemRoot", "C:\\Windows"},
                                              {"ProgramFiles", "C:\\Program Files"},
                                              {"TEMP", "C:\\Temp"},
                                              {"SystemDrive", "C:"},
                                              {"USERPROFILE", "C:\\Users\\user"}};
    for (auto& [name, value] : extra) env[name] = value;
    std::vector<std::string> out;
    for (auto& [name, value] : env) {
      if (value != "<unset>") out.push_back(name + "=" + value);
    }
    return out;
  }

  /// A copy of the binary in the scratch folder, where an unprivileged user can surely run it.
  std::string BinaryForAnyUser() const {
    const std::string binary = *this / "storage-probe";
    if (!std::filesystem::exists(binary)) {
      std::filesystem::copy_file(STORAGE_PROBE_BINARY, binary);
      chmod(binary.c_str(), 0755);
    }
    return binary;
  }
};

/// A test with a ProbeScratch of its own.
class ProbeFixture : public testing::Test {
 protected:
  std::vector<std::string> Environment(std::map<std::string, std::string> extra = {}) const {
    return scratch_.Environment(std::move(extra));
  }
  std::string BinaryForAnyUser() const { return scratch_.BinaryForAnyUser(); }

  /// Runs the binary with `extra` in its environment and `input` on standard input.
  RunResult Run(std::map<std::string, std::string> extra = {}, const std::string& input = "") const {
    RunOptions options;
    options.environment = Environment(std::move(extra));
    options.input = input;
    return RunProgram(STORAGE_PROBE_BINARY, options);
  }

  ProbeScratch scratch_;
};
