#include "tests/doubles/counting_security.h"

#include <cstdlib>
#include <cwchar>
#include <new>

#include "platform/kernel.h"
#include "platform/security.h"

namespace counting_security {

Script script;
std::vector<std::string> calls;
int outstanding = 0;
bool fail_large_allocation = false;

void Reset() {
  script = Script();
  calls.clear();
  outstanding = 0;
  fail_large_allocation = false;
}

namespace {

// Each copy counts as outstanding until Release frees it.
wchar_t* CopyText(const std::wstring& text) {
  auto* block = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(block, text.c_str(), text.size() + 1);
  ++outstanding;
  return block;
}

void Release(const char* name, void* block) {
  calls.emplace_back(name);
  --outstanding;
  std::free(block);
}

}  // namespace
}  // namespace counting_security

using namespace counting_security;

// Lets a test make the copy of the folder path fail: once armed, the next allocation large enough
// to hold a path's text throws.
void* operator new(std::size_t size) {
  // The flag disarms on the first allocation of 64 bytes or more, so exactly one allocation throws
  // per arming.
  if (fail_large_allocation && size >= 64) {
    fail_large_allocation = false;
    throw std::bad_alloc();
  }
  // A zero-size request still gets a distinct block.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

HRESULT DeriveAppContainerSidFromAppContainerName(PCWSTR name, PSID* sid) {
  calls.emplace_back("Derive");
  *sid = nullptr;
  // Any other name gives E_INVALIDARG with no SID allocated.
  if (std::wcscmp(name, L"Quorvendal") != 0) return E_INVALIDARG;
  if (FAILED(script.derive_result)) return script.derive_result;
  *sid = CopyText(L"sid");
  return script.derive_result;
}

BOOL ConvertSidToStringSidW(PSID sid, PWSTR* text) {
  calls.emplace_back(sid ? "Convert" : "Convert(null)");
  if (!sid || !script.convert_result) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *text = CopyText(L"S-1-15-2-1-2-3-4-5-6-7");
  return TRUE;
}

namespace {
// thread_local gives each thread its own last-error value.
thread_local DWORD last_error = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

HRESULT GetAppContainerFolderPath(PCWSTR sidText, PWSTR* path) {
  calls.emplace_back("GetFolder");
  *path = nullptr;
  if (std::wcscmp(sidText, L"S-1-15-2-1-2-3-4-5-6-7") != 0) return E_INVALIDARG;
  if (FAILED(script.folder_result)) return script.folder_result;
  *path = CopyText(script.folder_path);
  // Armed only after the path is copied, and CopyText uses malloc, so the next large operator new
  // made by the caller is the one that throws.
  fail_large_allocation = script.throw_on_next_large_allocation;
  return script.folder_result;
}

void* FreeSid(PSID sid) {
  Release("FreeSid", sid);
  return nullptr;
}

void* LocalFree(void* memory) {
  Release("LocalFree", memory);
  return nullptr;
}

void CoTaskMemFree(void* memory) { Release("CoTaskMemFree", memory); }
