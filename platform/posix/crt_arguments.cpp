// The process's arguments as wide text. The C library hands every initialisation function of
// the executable the arguments of main, so they are converted here before main runs.
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/posix/host_text.h"

int __argc = 0;
wchar_t** __wargv = nullptr;

namespace {

struct WideArguments {
  std::vector<std::wstring> texts;
  std::vector<wchar_t*> pointers;
};

// Built on first use, so that it exists whatever the order of the process's initialisation.
WideArguments& TheArguments() {
  static WideArguments arguments;
  return arguments;
}

void ConvertArguments(int argc, char** argv, char**) {
  if (argc <= 0 || !argv) return;
  WideArguments& arguments = TheArguments();
  for (int i = 0; i < argc && argv[i]; ++i) arguments.texts.push_back(platform_posix::WideFromHostBytes(argv[i]));
  for (std::wstring& text : arguments.texts) arguments.pointers.push_back(text.data());
  arguments.pointers.push_back(nullptr);
  __argc = static_cast<int>(arguments.texts.size());
  __wargv = arguments.pointers.data();
}

[[gnu::used, gnu::section(".init_array")]] void (*const convert_arguments)(int, char**, char**) = ConvertArguments;

}  // namespace
