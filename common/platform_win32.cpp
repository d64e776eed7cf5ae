// The Windows half of the platform seam: wide Windows calls throughout, texts
// converted from and to UTF-8 at this boundary.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform.h"
#include "windows_text.h"

namespace contest {

std::wstring Wide(std::string_view text, UINT codePage) {
    if (text.empty()) return {};
    const int n =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
    return w;
}

std::string Narrow(std::wstring_view text, UINT codePage, bool* usedDefault) {
    if (text.empty()) return {};
    // The ANSI code page may itself be UTF-8 (a Windows set to use it).
    const bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8);
    BOOL missing = FALSE;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* missingOut = utf8 ? nullptr : &missing;
    const int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, missingOut);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), s.data(), n,
                        nullptr, missingOut);
    if (usedDefault) *usedDefault = missing != FALSE;
    return s;
}

std::string SystemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return Narrow(text, CP_UTF8);
}

namespace {

// The system's text for an error code, or its number when it has none (as
// for the Winsock codes on some systems).
std::string ErrorText(DWORD code) {
    const std::string text = SystemErrorText(code);
    return text.empty() ? "Windows error " + std::to_string(code) : text;
}

TDateTime FromSystemTime(const SYSTEMTIME& t) {
    return EncodeDateTime(
        {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds});
}

std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder)) && folder)
        result = folder;
    CoTaskMemFree(folder);
    return result;
}

// A start-menu shortcut: the user's own first, then the one for all users.
std::filesystem::path StartMenuShortcut(const wchar_t* relative) {
    const std::filesystem::path user = KnownFolder(FOLDERID_Programs) / relative;
    std::error_code ec;
    if (std::filesystem::exists(user, ec)) return user;
    const std::filesystem::path common = KnownFolder(FOLDERID_CommonPrograms) / relative;
    if (std::filesystem::exists(common, ec)) return common;
    return user;
}

bool FileThere(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// COM for the calling thread, for as long as this object lives.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p) p->Release();
    }
};

}  // namespace

TDateTime SystemPlatform::LocalNow() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return FromSystemTime(t);
}

TDateTime SystemPlatform::UtcNow() {
    SYSTEMTIME t;
    GetSystemTime(&t);
    return FromSystemTime(t);
}

void SystemPlatform::OpenFolder(const std::filesystem::path& folder) {
    // The shell's "open" on the folder; what it answers is not looked at.
    ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOW);
}

Platform::ScriptJob SystemPlatform::StartScript(const std::filesystem::path& script) {
    // cmd reads the command line itself, expanding %...% even inside quotes,
    // so the line names only the script's own plain name; the folder is the
    // process's current folder given to the new process.
    const std::wstring name = script.filename().wstring();
    for (const wchar_t c : name)
        if (!(iswalnum(c) || c == L'.' || c == L'_' || c == L'-'))
            throw std::runtime_error("Cannot start \"" + TextOfPath(script) +
                                     "\": the script's name must be plain letters and digits");
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) throw std::runtime_error("Cannot find cmd.exe");
    const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    // /d: no AutoRun commands; /s /c "..": the outer quotes go, the rest runs.
    std::wstring line = L"cmd.exe /d /s /c \"\"" + name + L"\"\"";
    std::filesystem::path folder = script.parent_path();
    if (folder.empty()) folder = std::filesystem::current_path();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT, nullptr, folder.c_str(),
                        &si, &pi))
        throw std::runtime_error("Cannot start " + TextOfPath(script) + ": " +
                                 ErrorText(GetLastError()));
    CloseHandle(pi.hThread);
    scripts_[++lastJob_] = Script{reinterpret_cast<long long>(pi.hProcess), false, 0};
    return lastJob_;
}

bool SystemPlatform::PollScript(ScriptJob job, int& exitStatus) {
    const auto it = scripts_.find(job);
    if (it == scripts_.end()) throw std::runtime_error("Unknown script job");
    Script& s = it->second;
    if (!s.finished) {
        const HANDLE process = reinterpret_cast<HANDLE>(s.process);
        const DWORD wait = WaitForSingleObject(process, 0);
        if (wait == WAIT_TIMEOUT) return false;
        DWORD code = 0;
        s.exitStatus = wait == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code)
                           ? static_cast<int>(code)
                           : -1;
        s.finished = true;
        CloseHandle(process);
        s.process = 0;
    }
    exitStatus = s.exitStatus;
    return s.finished;
}

std::filesystem::path SystemPlatform::CompanionShortcut() {
    return StartMenuShortcut(L"Pellix4\\Pellix4.lnk");
}

std::filesystem::path SystemPlatform::BridgeShortcut() {
    return StartMenuShortcut(L"Tarvex.lnk");
}

std::filesystem::path SystemPlatform::WsjtxLogFile() {
    // %LOCALAPPDATA%\WSJT-X
    return KnownFolder(FOLDERID_LocalAppData) / L"WSJT-X" / L"wsjtx_log.adi";
}

char PathSeparator() {
    return '\\';
}

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::FILE* OpenFile(const std::filesystem::path& file, const char* mode) {
    return _wfopen(file.c_str(), Wide(mode).c_str());
}

std::string CreateFileOnDisk(const std::filesystem::path& file, std::string_view contents) {
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ErrorText(GetLastError());
    std::size_t done = 0;
    while (done < contents.size()) {
        DWORD written = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1 << 20));
        if (!WriteFile(h, contents.data() + done, chunk, &written, nullptr)) {
            const DWORD err = GetLastError();
            CloseHandle(h);
            return ErrorText(err);
        }
        done += written;
    }
    const bool flushed = FlushFileBuffers(h);
    const DWORD err = GetLastError();
    CloseHandle(h);
    return flushed ? std::string() : ErrorText(err);
}

std::string SystemTextToUtf8(std::string_view text) {
    return Narrow(Wide(text, CP_ACP), CP_UTF8);
}

std::string Utf8ToSystemText(std::string_view text) {
    return Narrow(Wide(text), CP_ACP);
}

std::vector<std::string> ProgramArguments(int, char**) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> arguments;
    for (int i = 1; argv && i < argc; ++i) arguments.push_back(Narrow(argv[i], CP_UTF8));
    LocalFree(argv);
    return arguments;
}

std::string LettersOutsideSystemText(std::string_view utf8) {
    const std::wstring wide = Wide(utf8);
    std::wstring seen;
    std::string letters;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // A character beyond the first plane is two units, tested together.
        const std::size_t n =
            (wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size()) ? 2 : 1;
        const std::wstring one = wide.substr(i, n);
        i += n - 1;
        if (seen.find(one) != std::wstring::npos) continue;
        bool missing = false;
        Narrow(one, CP_ACP, &missing);
        if (!missing) continue;
        seen += one;
        if (!letters.empty()) letters += ", ";
        letters += "\"" + Narrow(one, CP_UTF8) + "\"";
    }
    return letters;
}

std::string SystemTextName() {
    return "code page " + std::to_string(GetACP());
}

ScriptStyle NativeScripts() {
    return ScriptStyle::Batch;
}

std::string ScriptText(std::string_view utf8) {
    bool missing = false;
    std::string text = Narrow(Wide(utf8), GetOEMCP(), &missing);
    if (missing)
        throw std::runtime_error("The batch file cannot hold the characters of \"" +
                                 std::string(utf8) + "\" in this system's console code page");
    return text;
}

std::string SystemPlatform::FindArchiver(std::string_view program) {
    const std::filesystem::path given = PathFromText(program);
    if (given.has_parent_path()) {
        if (FileThere(given)) return std::string(program);
    } else if (SearchPathW(nullptr, given.c_str(), nullptr, 0, nullptr, nullptr) > 0) {
        return std::string(program);
    }
    // 7-Zip's installer records its folder; the usual folder otherwise.
    for (const wchar_t* value : {L"Path64", L"Path"}) {
        wchar_t folder[MAX_PATH];
        DWORD size = sizeof folder;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\7-Zip", value,
                         RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, folder,
                         &size) == ERROR_SUCCESS) {
            const std::filesystem::path exe = std::filesystem::path(folder) / L"7z.exe";
            if (FileThere(exe)) return TextOfPath(exe);
        }
    }
    const std::filesystem::path usual = KnownFolder(FOLDERID_ProgramFiles) / L"7-Zip" / L"7z.exe";
    if (FileThere(usual)) return TextOfPath(usual);
    return {};
}

std::string ResolveShellLink(const std::filesystem::path& link) {
    const ComScope com;
    ComPtr<IShellLinkW> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink.p))))
        return {};
    ComPtr<IPersistFile> file;
    if (FAILED(shellLink.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))))
        return {};
    if (FAILED(file.p->Load(link.c_str(), STGM_READ))) return {};
    // No window and no search: a missing target fails at once (in at most
    // a second) rather than asking the user or looking through the disks.
    const DWORD flags =
        SLR_NO_UI | SLR_ANY_MATCH | SLR_NOSEARCH | SLR_NOTRACK | SLR_NOUPDATE | (1000u << 16);
    if (FAILED(shellLink.p->Resolve(nullptr, flags))) return {};
    wchar_t target[MAX_PATH] = L"";
    if (shellLink.p->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY) != S_OK) return {};
    return TextOfPath(std::filesystem::path(target));
}

namespace {

// The errno of a Windows error from a file call, as the POSIX half sets it.
int ErrnoOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        default:
            return EIO;
    }
}

// Others may read and write what the journal holds open, but not delete or
// rename it: a file deleted while open would keep its name until closed, out
// of sight, and be gone then.
constexpr DWORD kShareOpen = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A look at an entry keeps nothing from anyone.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The byte LockFileAlone locks: far past any content, because a Windows lock
// keeps others from reading the bytes it covers.
constexpr DWORD kLockOffsetHigh = 0x40000000;

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

int DescriptorOf(HANDLE h) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

int Failed() {
    errno = ErrnoOf(GetLastError());
    return -1;
}

OVERLAPPED At(long long offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    return at;
}

}  // namespace

int CreateNewFile(const std::filesystem::path& file) {
    const HANDLE h =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareOpen, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Failed();
    return DescriptorOf(h);
}
int OpenExistingFile(const std::filesystem::path& file) {
    const HANDLE h =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareOpen, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Failed();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(h);
        errno = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : ELOOP;
        return -1;
    }
    return DescriptorOf(h);
}
bool LockFileAlone(int fd) {
    OVERLAPPED beyond{};
    beyond.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &beyond) != 0;
}
long long FileSizeOf(int fd) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(HandleOf(fd), &size)) return Failed();
    return size.QuadPart;
}
bool ResizeFile(int fd, long long size) {
    LARGE_INTEGER to{};
    to.QuadPart = size;
    const HANDLE h = HandleOf(fd);
    if (SetFilePointerEx(h, to, nullptr, FILE_BEGIN) && SetEndOfFile(h)) return true;
    Failed();
    return false;
}
bool ReserveFileSpace(int fd, long long size) {
    const long long now = FileSizeOf(fd);
    if (now < 0) return false;
    if (size <= now) return true;
    // A file that is not sparse gets its clusters when its end moves; what
    // lies between reads as zeros.
    return ResizeFile(fd, size);
}
bool SyncFileData(int fd) {
    if (FlushFileBuffers(HandleOf(fd))) return true;
    Failed();
    return false;
}
bool SyncFolder(const std::filesystem::path& folder) {
    const std::filesystem::path f = folder.empty() ? std::filesystem::path(L".") : folder;
    const DWORD attributes = GetFileAttributesW(f.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(), false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return false;
    }
    // NTFS keeps its folder entries in its own log; a flush of the folder's
    // handle is asked for where the file system takes it.
    const HANDLE h = CreateFileW(f.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    FlushFileBuffers(h);
    CloseHandle(h);
    return true;
}
int WriteAt(int fd, const char* data, std::size_t size, long long offset) {
    OVERLAPPED at = At(offset);
    DWORD written = 0;
    if (!WriteFile(HandleOf(fd), data, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)),
                   &written, &at))
        return Failed();
    return static_cast<int>(written);
}
long long ReadAt(int fd, char* data, std::size_t size, long long offset) {
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    if (!ReadFile(HandleOf(fd), data, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)),
                  &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : Failed();
    return got;
}
void CloseFileDescriptor(int fd) {
    _close(fd);
}

bool IdentityOfFile(int fd, FileIdentity& id, std::uint32_t& links) {
    const HANDLE h = HandleOf(fd);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return Failed(), false;
    id = {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    links = info.nNumberOfLinks;
    // A deleted file keeps its name while it is open; it counts as nameless.
    FILE_STANDARD_INFO standard{};
    if (GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending)
        links = 0;
    return true;
}
EntryKind EntryAt(const std::filesystem::path& path, FileIdentity& id) {
    const HANDLE h =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? EntryKind::Missing
                                                                          : EntryKind::Unknown;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!known) return EntryKind::Unknown;
    id = {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
               ? EntryKind::Other
               : EntryKind::File;
}
bool RenameEntry(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
    if (MoveFileExW(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
    Failed();
    return false;
}
bool RemoveEntry(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool folderLink = attributes != INVALID_FILE_ATTRIBUTES &&
                            (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                            (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (folderLink ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())) return true;
    Failed();
    return false;
}

}  // namespace contest
