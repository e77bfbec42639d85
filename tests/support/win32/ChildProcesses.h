// Whether a process runs, as Windows tells it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orv::testing {

// Whether a process still runs; one that has ended or cannot be found does not.
inline bool ProcessRuns(std::int64_t pid) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return runs;
}

}  // namespace orv::testing
