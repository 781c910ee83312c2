/*
 * Keeps each secret in its own file, encrypted by DPAPI for the current user. A write seals the
 * value, makes the folder and swaps the new file in; a read loads the whole file and unseals it.
 * Both directions must use the same entropy. Failures surface as SecureStorageError, while a
 * missing entry counts as absent and not as an error.
 */
#include "dpapi_secure_storage.h"

#include <climits>
#include <filesystem>
#include <memory>
#include <system_error>
#include <windows.h>
// Win32 headers that need windows.h first.
#include <dpapi.h>

namespace brovana {

namespace {

// Binds protected entries to this program: another program of the same user cannot unprotect
// them without it.
constexpr char entropyText[] = "Brovana secure storage";

const char readError[] = "Secure storage could not be read.";
const char writeError[] = "Secure storage could not be written.";

// DPAPI allocates its output with LocalAlloc, so it must be released with LocalFree.
struct LocalMemory {
    void operator()(void* memory) const { LocalFree(memory); }
};

struct FileHandle {
    explicit FileHandle(HANDLE handle)
        : handle(handle) {}
    ~FileHandle() {
        // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null.
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE handle;
};

// The blob only points at the bytes, so they must outlive it. The cast is there because DATA_BLOB
// has no const form; the calls here use these blobs as input only.
DATA_BLOB blobOf(std::string_view bytes, const char* error) {
    if (bytes.size() > ULONG_MAX)
        throw SecureStorageError(error);
    return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

DATA_BLOB entropy() {
    // Converted as a C string, so the terminator is left out and the entropy is 22 bytes. Changing
    // the text would make entries already stored unreadable.
    return blobOf(entropyText, writeError);
}

std::string protect(std::string_view value) {
    DATA_BLOB plain = blobOf(value, writeError);
    DATA_BLOB key = entropy();
    DATA_BLOB sealed{};
    // With the UI forbidden, a call that would need a prompt fails instead.
    if (!CryptProtectData(&plain, L"Brovana", &key, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &sealed))
        throw SecureStorageError(writeError);
    // Takes ownership before the copy, so the buffer is freed even if building the string throws.
    const std::unique_ptr<BYTE, LocalMemory> owner(sealed.pbData);
    return std::string(reinterpret_cast<const char*>(sealed.pbData), sealed.cbData);
}

std::string unprotect(std::string_view stored) {
    DATA_BLOB sealed = blobOf(stored, readError);
    DATA_BLOB key = entropy();
    DATA_BLOB plain{};
    if (!CryptUnprotectData(&sealed, nullptr, &key, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &plain))
        throw SecureStorageError(readError);
    const std::unique_ptr<BYTE, LocalMemory> owner(plain.pbData);
    std::string value(reinterpret_cast<const char*>(plain.pbData), plain.cbData);
    // Wipes the plain text in the system's buffer before it is freed; the copy above must come
    // first.
    SecureZeroMemory(plain.pbData, plain.cbData);
    return value;
}

// The whole file, or nothing when it does not exist.
std::optional<std::string> readFile(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // The path error covers a folder that does not exist yet, as before the first write.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        throw SecureStorageError(readError);
    }
    LARGE_INTEGER size{};
    // ReadFile takes a 32-bit count, so a larger file is refused rather than read in part.
    if (!GetFileSizeEx(file.handle, &size) || static_cast<ULONGLONG>(size.QuadPart) > MAXDWORD)
        throw SecureStorageError(readError);
    std::string content(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file skips the read; fewer bytes than the measured size is an error.
    if (!content.empty() && (!ReadFile(file.handle, content.data(),
                                       static_cast<DWORD>(content.size()), &read, nullptr) ||
                             read != content.size()))
        throw SecureStorageError(readError);
    return content;
}

// Writes beside the file and then replaces it, so a reader sees the old or the new entry whole.
void replaceFile(const std::wstring& path, std::string_view content) {
    // The same folder means the same volume, so the final move is a rename and not a copy.
    const std::wstring temporary = path + L".new";
    {
        // CREATE_ALWAYS overwrites a leftover from an interrupted write. The file is opened
        // unshared, so this block must close it before the move.
        FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        // The order matters: the handle is tested before it is used, and the data is flushed to
        // disk before the file can replace the old entry.
        if (file.handle == INVALID_HANDLE_VALUE ||
            !WriteFile(file.handle, content.data(), static_cast<DWORD>(content.size()), &written,
                       nullptr) ||
            written != content.size() || !FlushFileBuffers(file.handle))
            throw SecureStorageError(writeError);
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The old entry is still in place; only the new file is dropped.
        DeleteFileW(temporary.c_str());
        throw SecureStorageError(writeError);
    }
}

} // namespace

DpapiSecureStorage::DpapiSecureStorage(std::wstring folder)
    : m_folder(std::move(folder)) {}

// Spells the name's bytes in hex, so "a/b" becomes "612f62.dpapi". Characters that paths forbid
// cannot get in, and names differing only in case stay apart on a case-insensitive file system.
std::wstring DpapiSecureStorage::entryPath(std::string_view name) const {
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring path = m_folder + L"\\";
    // Unsigned, so that a byte above 127 cannot give a negative index.
    for (const unsigned char byte : name) {
        path += digits[byte >> 4];
        path += digits[byte & 0xf];
    }
    return path + L".dpapi";
}

std::optional<std::string> DpapiSecureStorage::read(std::string_view name) {
    const std::optional<std::string> stored = readFile(entryPath(name));
    if (!stored)
        return std::nullopt;
    return unprotect(*stored);
}

void DpapiSecureStorage::write(std::string_view name, std::string_view value) {
    // Sealed before the disk is touched, so a failure here leaves the old entry as it was.
    const std::string sealed = protect(value);
    std::error_code error;
    // A folder that already exists is no error. The error_code form lets a failure be reported as
    // SecureStorageError.
    std::filesystem::create_directories(m_folder, error);
    if (error)
        throw SecureStorageError(writeError);
    replaceFile(entryPath(name), sealed);
}

void DpapiSecureStorage::remove(std::string_view name) {
    const std::wstring path = entryPath(name);
    if (!DeleteFileW(path.c_str())) {
        const DWORD error = GetLastError();
        // Removing an entry that is not there succeeds.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            throw SecureStorageError(writeError);
    }
}

} // namespace brovana
