// varnek-facts: what the system that runs the probes is, as "key: value"
// lines for the about file that collect.cmd writes. Not a probe: it reads the
// registry, asks ntdll and kernel32 for functions they may lack, and prints
// only what it found. Built like the probes beside it, it runs as they run,
// so its own architecture is theirs.
//
// Keys, each printed only where the system gives it:
//   system                 Windows, Wine, or the first word of another system's own name
//   system name            ProductName ("Windows 10 Pro": Windows 11 still says 10)
//   system version         major.minor.build as the system is, not as `ver` may present it
//   service pack           RtlGetVersion's CSD text ("Service Pack 1")
//   edition                EditionID ("Professional")
//   display version        DisplayVersion ("23H2"), or ReleaseId ("1909") before it
//   update build revision  UBR ("4460")
//   wine version           wine_get_version ("8.0")
//   wine host              wine_get_host_version's system and release ("Linux 6.1.0-28-amd64")
//   ansi code page         GetACP
//   oem code page          GetOEMCP
//   native architecture    the machine's own: x86, AMD64, ARM64, ARM
//   process architecture   what this program (and each probe of its build) ran as
//
// Two more questions of collect.cmd's, each its own run:
//   varnek-facts --now      the time now in UTC, ISO 8601: 2026-12-12T16:40:12Z,
//                           which sorts as text whatever the locale
//   varnek-facts --double-clicked
//                           no output; exit status 0 when the command interpreter
//                           that runs this program was started by Explorer (a
//                           double-click, whose window closes at its end), else 1
//
// It writes through the probes' report stream, and ends as they do: with
// exit status 74 when its lines could not all be written. A question it does
// not know ends it with 2.
#include "platform.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

namespace {

#if defined(_M_ARM64) || defined(__aarch64__)
const USHORT compiledMachine = 0xAA64;  // IMAGE_FILE_MACHINE_ARM64
#elif defined(_M_X64) || defined(__x86_64__)
const USHORT compiledMachine = 0x8664;  // IMAGE_FILE_MACHINE_AMD64
#else
const USHORT compiledMachine = 0x014C;  // IMAGE_FILE_MACHINE_I386
#endif

// The names PROCESSOR_ARCHITECTURE uses, which the about file already holds.
struct MachineName {
  USHORT machine;
  WORD processorArchitecture;
  const char *name;
};
const MachineName machineNames[] = {
    {0x014C, 0, "x86"},     // IMAGE_FILE_MACHINE_I386, PROCESSOR_ARCHITECTURE_INTEL
    {0x8664, 9, "AMD64"},   // IMAGE_FILE_MACHINE_AMD64, PROCESSOR_ARCHITECTURE_AMD64
    {0xAA64, 12, "ARM64"},  // IMAGE_FILE_MACHINE_ARM64, PROCESSOR_ARCHITECTURE_ARM64
    {0x01C4, 5, "ARM"},     // IMAGE_FILE_MACHINE_ARMNT, PROCESSOR_ARCHITECTURE_ARM
    {0x0200, 6, "IA64"},    // IMAGE_FILE_MACHINE_IA64, PROCESSOR_ARCHITECTURE_IA64
};

void printMachine(const char *key, USHORT machine) {
  for (const MachineName &known : machineNames) {
    if (known.machine == machine) {
      report_printf("%s: %s\n", key, known.name);
      return;
    }
  }
  report_printf("%s: machine 0x%04X\n", key, static_cast<unsigned>(machine));
}

USHORT machineOfProcessorArchitecture(WORD architecture) {
  for (const MachineName &known : machineNames) {
    if (known.processorArchitecture == architecture) {
      return known.machine;
    }
  }
  return 0;
}

// GetProcAddress's result as the function it is; null where the DLL lacks it.
template <typename Function>
Function findFunction(const wchar_t *dll, const char *name) {
  HMODULE module = GetModuleHandleW(dll);
  FARPROC found = module != nullptr ? GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// Registry text as UTF-8; empty where the value is missing or no text.
const int textRoom = 512;
bool readText(HKEY key, const wchar_t *name, char (&text)[textRoom]) {
  wchar_t wide[textRoom] = {};
  DWORD type = 0;
  DWORD size = sizeof(wide) - sizeof(wchar_t);  // room for a NUL the value may lack
  text[0] = '\0';
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(wide), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  wide[size / sizeof(wchar_t)] = L'\0';
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, textRoom, nullptr, nullptr) == 0) {
    text[0] = '\0';
  }
  // One line per key: a value with a line end in it is cut there.
  text[std::strcspn(text, "\r\n")] = '\0';
  return text[0] != '\0';
}

bool readNumber(HKEY key, const wchar_t *name, DWORD &number) {
  DWORD type = 0;
  DWORD size = sizeof(number);
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&number), &size) ==
             ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof(number);
}

void printText(const char *key, const char *text) {
  if (text[0] != '\0') {
    report_printf("%s: %s\n", key, text);
  }
}

bool startsWith(const char *text, const char *start) {
  return std::strncmp(text, start, std::strlen(start)) == 0;
}

// The process of this id in the snapshot, or false.
bool findProcess(HANDLE snapshot, DWORD id, PROCESSENTRY32W &found) {
  found = {};
  found.dwSize = sizeof found;
  for (BOOL more = Process32FirstW(snapshot, &found); more;
       more = Process32NextW(snapshot, &found)) {
    if (found.th32ProcessID == id) return true;
  }
  return false;
}

// Whether this program's parent (the cmd.exe that runs collect.cmd) was
// started by Explorer. A console that a user typed the command in, a script
// or a deployment tool is some other program.
bool parentStartedByExplorer() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W self;
  PROCESSENTRY32W parent;
  PROCESSENTRY32W starter;
  const bool found = findProcess(snapshot, GetCurrentProcessId(), self) &&
                     findProcess(snapshot, self.th32ParentProcessID, parent) &&
                     findProcess(snapshot, parent.th32ParentProcessID, starter);
  CloseHandle(snapshot);
  return found && lstrcmpiW(starter.szExeFile, L"explorer.exe") == 0;
}

int printNow() {
  report_open();
  SYSTEMTIME now;
  GetSystemTime(&now);
  report_printf("%04u-%02u-%02uT%02u:%02u:%02uZ\n", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  return report_close();
}

int printFacts() {
  report_open();
  using WineGetVersion = const char *(CDECL *)();
  using WineGetHostVersion = void(CDECL *)(const char **, const char **);
  using RtlGetVersion = LONG(WINAPI *)(OSVERSIONINFOEXW *);
  using IsWow64Process2 = BOOL(WINAPI *)(HANDLE, USHORT *, USHORT *);
  using IsWow64Process = BOOL(WINAPI *)(HANDLE, BOOL *);

  // The Windows NT key is redirected for 32-bit programs on 64-bit Windows;
  // the 64-bit view is the system's own (32-bit Windows ignores the flag).
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    key = nullptr;
  }
  char productName[textRoom] = {};
  char edition[textRoom] = {};
  char displayVersion[textRoom] = {};
  char buildNumber[textRoom] = {};
  DWORD major = 0;
  DWORD minor = 0;
  DWORD revision = 0;
  bool hasRevision = false;
  bool hasRegistryVersion = false;
  if (key != nullptr) {
    readText(key, L"ProductName", productName);
    readText(key, L"EditionID", edition);
    if (!readText(key, L"DisplayVersion", displayVersion)) {
      readText(key, L"ReleaseId", displayVersion);
    }
    hasRevision = readNumber(key, L"UBR", revision);
    // Windows 10 and later: the version in numbers, which no compatibility
    // setting of a program changes.
    hasRegistryVersion = readNumber(key, L"CurrentMajorVersionNumber", major) &&
                         readNumber(key, L"CurrentMinorVersionNumber", minor) &&
                         readText(key, L"CurrentBuildNumber", buildNumber);
    RegCloseKey(key);
  }

  const auto wineVersion = findFunction<WineGetVersion>(L"ntdll.dll", "wine_get_version");
  const char *system = "Windows";
  char ownName[textRoom] = {};
  if (wineVersion != nullptr) {
    system = "Wine";
  } else if (productName[0] != '\0' && !startsWith(productName, "Windows") &&
             !startsWith(productName, "Microsoft Windows")) {
    std::memcpy(ownName, productName, sizeof(ownName));
    ownName[std::strcspn(ownName, " ")] = '\0';
    system = ownName;
  }
  report_printf("system: %s\n", system);
  printText("system name", productName);

  OSVERSIONINFOEXW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  const auto getVersion = findFunction<RtlGetVersion>(L"ntdll.dll", "RtlGetVersion");
  char servicePack[textRoom] = {};
  if (hasRegistryVersion) {
    report_printf("system version: %lu.%lu.%s\n", major, minor, buildNumber);
  } else if (getVersion != nullptr && getVersion(&version) == 0) {
    report_printf("system version: %lu.%lu.%lu\n", version.dwMajorVersion, version.dwMinorVersion,
                  version.dwBuildNumber);
    if (WideCharToMultiByte(CP_UTF8, 0, version.szCSDVersion, -1, servicePack, textRoom, nullptr,
                            nullptr) == 0) {
      servicePack[0] = '\0';
    }
  }
  printText("service pack", servicePack);
  printText("edition", edition);
  printText("display version", displayVersion);
  if (hasRevision) {
    report_printf("update build revision: %lu\n", revision);
  }

  if (wineVersion != nullptr) {
    const char *wine = wineVersion();
    printText("wine version", wine != nullptr ? wine : "");
    const auto hostVersion =
        findFunction<WineGetHostVersion>(L"ntdll.dll", "wine_get_host_version");
    const char *hostSystem = nullptr;
    const char *hostRelease = nullptr;
    if (hostVersion != nullptr) {
      hostVersion(&hostSystem, &hostRelease);
    }
    if (hostSystem != nullptr) {
      report_printf("wine host: %s%s%s\n", hostSystem, hostRelease != nullptr ? " " : "",
                    hostRelease != nullptr ? hostRelease : "");
    }
  }

  report_printf("ansi code page: %u\n", GetACP());
  report_printf("oem code page: %u\n", GetOEMCP());

  // IsWow64Process2 (Windows 10 and later) knows emulation on ARM64; its
  // process machine is "unknown" where the process runs as it was built,
  // natively or as x64 emulated on ARM64. Before it, IsWow64Process tells a
  // 32-bit program on 64-bit Windows, and GetNativeSystemInfo the machine.
  USHORT processMachine = 0;
  USHORT nativeMachine = 0;
  const auto wow64Process2 = findFunction<IsWow64Process2>(L"kernel32.dll", "IsWow64Process2");
  if (wow64Process2 == nullptr ||
      !wow64Process2(GetCurrentProcess(), &processMachine, &nativeMachine)) {
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    nativeMachine = machineOfProcessorArchitecture(info.wProcessorArchitecture);
    processMachine = 0;
  }
  if (processMachine == 0) {
    processMachine = compiledMachine;
  }
  if (nativeMachine == 0) {
    const auto wow64Process = findFunction<IsWow64Process>(L"kernel32.dll", "IsWow64Process");
    BOOL underWow64 = FALSE;
    if (wow64Process != nullptr && wow64Process(GetCurrentProcess(), &underWow64) && !underWow64) {
      nativeMachine = compiledMachine;
    }
  }
  if (nativeMachine != 0) {
    printMachine("native architecture", nativeMachine);
  }
  printMachine("process architecture", processMachine);
  return report_close();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 1) return printFacts();
  if (argc == 2 && std::strcmp(argv[1], "--now") == 0) return printNow();
  if (argc == 2 && std::strcmp(argv[1], "--double-clicked") == 0) {
    return parentStartedByExplorer() ? 0 : 1;
  }
  (void)std::fputs("usage: varnek-facts [--now | --double-clicked]\n", stderr);
  return 2;
}
