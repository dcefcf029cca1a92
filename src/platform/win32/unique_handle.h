// Owners of a kernel handle (file, process) and of a file search.
#pragma once
#include <windows.h>

#include "platform/unique_resource.h"

namespace pio::platform {

template <BOOL(WINAPI* CloseFn)(HANDLE)>
struct HandleTraits {
  using Value = HANDLE;
  static HANDLE Empty() noexcept { return nullptr; }
  // Both of the API's "no handle" values count as empty (CreateFile gives one, OpenProcess the other).
  static bool IsOpen(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE h) noexcept { return CloseFn(h) != 0; }
};
using UniqueHandle = UniqueResource<HandleTraits<::CloseHandle>>;
using UniqueFindHandle = UniqueResource<HandleTraits<::FindClose>>;

}  // namespace pio::platform
