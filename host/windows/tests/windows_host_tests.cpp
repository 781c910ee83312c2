// Tests of the Windows pieces of the brovana program, run under wine by scripts/windows-check.
// Prints one line per failed check, one line per test and "N passed, N failed" at the end; exits
// with 0 only when every test passed.
#include "com_apartment.h"
#include "command_line.h"
#include "dpapi_secure_storage.h"
#include "title_bar_theme.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
// Win32 headers that need windows.h first.
#include <objbase.h>

namespace {

using namespace brovana;

// Grows for the whole run and is not reset. main compares its value before and after a test to
// tell whether that test failed.
int failedChecks = 0;

// A failed check is counted and printed, but the test goes on. A test that cannot go on without
// the checked result has to return by itself, as the registry and window tests do.
void check(bool condition, const char* what, int line) {
    if (!condition) {
        ++failedChecks;
        std::printf("  line %d: %s\n", line, what);
    }
}
// A macro, so that the message carries the condition's own text and the line of the call. The
// preprocessor splits arguments at commas outside round brackets, so a condition such as painted
// == std::vector<bool>{true, false} needs a pair of brackets around it.
#define CHECK(condition) check((condition), #condition, __LINE__)

// Only SecureStorageError counts as the expected refusal. Another exception passes through to
// main, which records it as a failure of the running test.
template <typename Action> bool throwsSecureStorageError(Action action) {
    try {
        action();
    } catch (const SecureStorageError&) {
        return true;
    }
    return false;
}

// --- Command-line arguments ---------------------------------------------------------------

void convertsArgumentsFromUtf16() {
    // One ill-formed surrogate empties the whole result: the good text "order " before a lone
    // surrogate is not kept. A proper pair is joined: d83c and df7d give 0x10000 + 0x3c * 0x400 +
    // 0x37d = 0x1f37d, four bytes in UTF-8. The case with a null character passes its length of 3,
    // because a string built from the pointer alone would end after "a".
    const struct {
        std::wstring utf16;
        std::string utf8;
    } cases[] = {
        {L"", ""},
        {L"--outlet", "--outlet"},
        {L"caf\u00e9", "caf\xc3\xa9"},
        {L"\u20ac 12.50", "\xe2\x82\xac 12.50"},
        {L"\u0928\u092e\u0938\u094d\u0924\u0947", "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d"
                                                  "\xe0\xa4\xa4\xe0\xa5\x87"},
        {L"\xd83c\xdf7d plate", "\xf0\x9f\x8d\xbd plate"}, // a pair of surrogates: U+1F37D
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
        {L"order \xd800", ""},       // a high surrogate without its pair
        {L"\xdc00 order", ""},       // a low surrogate alone
        {L"\xdf7d\xd83c", ""},       // a pair in the wrong order
        {L"\xd83c\xd83c\xdf7d", ""}, // a high surrogate before a pair
    };
    for (const auto& c : cases)
        CHECK(utf8FromUtf16(c.utf16) == c.utf8);
}

void splitsTheCommandLineAndDropsTheProgramPath() {
    // The cases follow the Windows quoting rules. Two backslashes before a quote give one
    // backslash and the quote still groups, so a\\"b c" becomes a\b c; a backslash before a quote
    // makes the quote literal; other backslashes stay as they are. An argument that cannot be
    // converted keeps its place as an empty text, so "third" is still the third argument.
    const struct {
        const wchar_t* commandLine;
        std::vector<std::string> arguments;
    } cases[] = {
        {L"C:\\Brovana\\brovana.exe", {}},
        {L"\"C:\\Program Files\\Brovana\\brovana.exe\" --outlet \"Main Street\" caf\u00e9",
         {"--outlet", "Main Street", "caf\xc3\xa9"}},
        {L"brovana.exe \"\" last", {"", "last"}},
        {L"brovana.exe a\\\\\"b c\" d\\e", {"a\\b c", "d\\e"}},
        {L"brovana.exe say \\\"hi\\\"", {"say", "\"hi\""}},
        {L"brovana.exe first \xd800 third", {"first", "", "third"}},
    };
    for (const auto& c : cases)
        CHECK(argumentsFromCommandLine(c.commandLine) == c.arguments);
}

// --- DPAPI secure storage -------------------------------------------------------------------

std::filesystem::path scratchFolder(const wchar_t* name) {
    // The process id keeps runs at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::wstring(name) + std::to_wstring(GetCurrentProcessId()));
    // Clears what an earlier run with the same process id may have left. The folder is not created
    // again: callers get a path where nothing exists, which the blocked-folder test needs in order
    // to put a file there.
    std::filesystem::remove_all(folder);
    return folder;
}

// Binary mode matters, as text mode on Windows would change line ends and could stop early inside
// encrypted bytes. A file that cannot be opened gives an empty string.
std::string fileContent(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Replaces the whole file, so content shorter than before leaves no old bytes behind it.
void writeFileContent(const std::wstring& path, const std::string& content) {
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void secureStorageKeepsEntriesProtected() {
    const std::filesystem::path folder = scratchFolder(L"brovana-dpapi-");
    // Neither the scratch folder nor the folder inside it exists yet, so the storage has to create
    // both levels.
    DpapiSecureStorage storage(folder.wstring() + L"\\secure-storage");
    const std::string cookie = "tovik-session=3f9a1c0e7b5d42a8";
    // One mebibyte that runs through all 256 byte values, as 7 is odd: index 0 gives 3, index 1
    // gives 10 and index 219 gives 1536, which is a zero byte. This shows that large values and
    // embedded nulls survive.
    std::string workspace(1 << 20, '\0');
    for (size_t i = 0; i < workspace.size(); ++i)
        workspace[i] = static_cast<char>(i * 7 + 3);

    // An entry that was never written reads as no value, which differs from the entry written with
    // empty text below.
    CHECK(storage.read("tovik-session") == std::nullopt);
    storage.write("tovik-session", cookie);
    storage.write("native-offline-workspace", workspace);
    storage.write("empty", "");
    CHECK(storage.read("tovik-session") == cookie);
    CHECK(storage.read("native-offline-workspace") == workspace);
    // Holds only when a value is present and empty; an absent entry would compare unequal.
    CHECK(storage.read("empty") == std::string());

    // Entries stay across storage objects, and none is kept in the clear.
    DpapiSecureStorage reopened(folder.wstring() + L"\\secure-storage");
    CHECK(reopened.read("tovik-session") == cookie);
    CHECK(fileContent(storage.entryPath("tovik-session")).find("3f9a1c0e7b5d42a8") ==
          std::string::npos);

    // The other object has already read the old value, so the next check fails if a storage object
    // answers from memory instead of the file.
    storage.write("tovik-session", "tovik-session=replaced");
    CHECK(reopened.read("tovik-session") == "tovik-session=replaced");
    storage.remove("tovik-session");
    // Removing an entry that is already gone must pass quietly; an exception here would end the
    // test as failed.
    storage.remove("tovik-session");
    CHECK(reopened.read("tovik-session") == std::nullopt);
    // Removing one entry leaves the others readable.
    CHECK(reopened.read("native-offline-workspace") == workspace);
    std::filesystem::remove_all(folder);
}

void secureStorageRefusesTamperedEntries() {
    const std::filesystem::path folder = scratchFolder(L"brovana-dpapi-tampered-");
    DpapiSecureStorage storage(folder.wstring());
    storage.write("database-key", std::string(64, 'k') + std::string(1000, 'x'));
    const std::wstring path = storage.entryPath("database-key");
    const std::string sealed = fileContent(path);
    // The secret is 64 + 1000 = 1064 bytes long, and the protected form has to be longer than
    // that.
    CHECK(sealed.size() > 1064);

    // Each function gets its own copy of the intact file content, so the damages do not add up.
    // Flipping a bit with XOR makes sure that the byte really changes, whatever its value was.
    const std::vector<std::function<std::string(std::string)>> tamperings = {
        [](std::string s) {
            s[s.size() / 2] ^= 0x01;
            return s;
        }, // in the encrypted data
        [](std::string s) {
            s.back() ^= 0x80;
            return s;
        }, // in the signature
        [](std::string s) {
            s.pop_back();
            return s;
        },                                                       // cut short
        [](std::string s) { return s.substr(0, s.size() / 3); }, // cut in the middle
        [](std::string) { return std::string("not protected data"); },
        [](std::string) { return std::string(); },
    };
    for (const auto& tamper : tamperings) {
        writeFileContent(path, tamper(sealed));
        // A damaged entry has to throw and not read as absent. This holds for the empty file too,
        // which exists but contains nothing to decrypt.
        CHECK(throwsSecureStorageError([&] { storage.read("database-key"); }));
    }
    // With the intact bytes back the entry reads again, so the refusals came from the changed
    // content and not from a lasting state in the storage.
    writeFileContent(path, sealed);
    CHECK(storage.read("database-key") == std::string(64, 'k') + std::string(1000, 'x'));
    std::filesystem::remove_all(folder);
}

void secureStorageReportsAFolderItCannotWrite() {
    const std::filesystem::path folder = scratchFolder(L"brovana-dpapi-blocked-");
    // An ordinary file now has the folder's name, so the folder cannot be created and the write
    // must report that.
    writeFileContent(folder.wstring(), "a file where the folder should be");
    DpapiSecureStorage storage(folder.wstring());
    CHECK(throwsSecureStorageError([&] { storage.write("tovik-session", "value"); }));
    std::filesystem::remove(folder);
}

// --- Title-bar theme ------------------------------------------------------------------------

// Runs of this program at the same time use keys of their own.
const std::wstring scratchKeyPath =
    L"Software\\Brovana\\WindowsHostTests\\" + std::to_wstring(GetCurrentProcessId());
// The same path that title_bar_theme.cpp reads, relative to the current user's key. The two have
// to stay equal, or the tests would set a value that the code does not look at.
constexpr wchar_t personalizePath[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// While it lives, the current user's registry is a scratch key of its own, so that the theme
// setting can be changed without touching the real one.
class ScratchCurrentUser {
public:
    // Leftovers of an earlier run go first, so each object starts with an empty key. The override
    // holds for this process only, and from then on HKEY_CURRENT_USER means the scratch key. When
    // a step fails, redirected() stays false and a test must stop before it changes a setting.
    ScratchCurrentUser() {
        RegDeleteTreeW(HKEY_CURRENT_USER, scratchKeyPath.c_str());
        RegCreateKeyExW(HKEY_CURRENT_USER, scratchKeyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &m_key, nullptr);
        m_redirected = m_key && RegOverridePredefKey(HKEY_CURRENT_USER, m_key) == ERROR_SUCCESS;
    }
    // The override has to end first. The path to delete starts at the real current user's key, and
    // with the override still in place it would be looked up inside the scratch key.
    ~ScratchCurrentUser() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (m_key)
            RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, scratchKeyPath.c_str());
    }
    bool redirected() const { return m_redirected; }

    // Creates the Personalize key when it is missing. The "text" case depends on this, as the case
    // before it removes the key.
    void setTheme(DWORD type, const void* data, DWORD size) {
        RegSetKeyValueW(HKEY_CURRENT_USER, personalizePath, L"AppsUseLightTheme", type, data, size);
    }
    void setTheme(DWORD value) { setTheme(REG_DWORD, &value, sizeof value); }
    void removeThemeValue() {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, personalizePath, L"AppsUseLightTheme");
    }
    void removePersonalizeKey() { RegDeleteTreeW(HKEY_CURRENT_USER, personalizePath); }

private:
    HKEY m_key = nullptr;
    bool m_redirected = false;
};

void readsTheThemeSetting() {
    ScratchCurrentUser user;
    CHECK(user.redirected());
    if (!user.redirected())
        return;
    // These three hold a zero in the wrong type. Code that looked at the bytes or the text without
    // checking the type would take them for 0 and answer dark.
    const DWORD64 wide = 0;
    const BYTE bytes[4] = {0, 0, 0, 0};
    const wchar_t text[] = L"0";
    // The cases run in this order on one registry key: "no value" removes what "2" has set, then
    // "no key" removes the key around it.
    const struct {
        const char* setting;
        std::function<void()> apply;
        std::optional<bool> dark;
    } cases[] = {
        {"0", [&] { user.setTheme(0); }, true},
        {"1", [&] { user.setTheme(1); }, false},
        {"2", [&] { user.setTheme(2); }, false},
        {"no value", [&] { user.removeThemeValue(); }, std::nullopt},
        {"no key", [&] { user.removePersonalizeKey(); }, std::nullopt},
        {"text", [&] { user.setTheme(REG_SZ, text, sizeof text); }, std::nullopt},
        {"QWORD", [&] { user.setTheme(REG_QWORD, &wide, sizeof wide); }, std::nullopt},
        {"binary", [&] { user.setTheme(REG_BINARY, bytes, sizeof bytes); }, std::nullopt},
    };
    for (const auto& c : cases) {
        c.apply();
        // A failed CHECK prints the same text and line for each case, so the setting is named here
        // first.
        if (darkTitleBarPreferred() != c.dark)
            std::printf("  setting %s\n", c.setting);
        CHECK(darkTitleBarPreferred() == c.dark);
    }
}

// Global because TitleBarPainter is a plain function pointer and cannot carry a reference to a
// local list.
std::vector<bool> painted;

void recordPaint(HWND, bool dark) {
    painted.push_back(dark);
}

void titleBarFollowsColourSchemeChanges() {
    ScratchCurrentUser user;
    CHECK(user.redirected());
    // STATIC is a class that the system registers itself, so the test needs no window class of its
    // own. The window is not shown.
    HWND window = CreateWindowExW(0, L"STATIC", L"Brovana", WS_OVERLAPPEDWINDOW, 10, 10, 640, 360,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    CHECK(window != nullptr);
    if (!user.redirected() || !window)
        return;
    painted.clear();
    user.setTheme(0);
    // Following paints once at the start, before a message arrives.
    CHECK(followTitleBarTheme(window, recordPaint));
    CHECK(painted == std::vector<bool>{true});

    user.setTheme(1);
    // SendMessageW returns after the window procedure has run, so the list can be checked at once
    // and no message loop is needed.
    SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    CHECK(painted == (std::vector<bool>{true, false}));

    user.setTheme(0);
    SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    CHECK(painted == (std::vector<bool>{true, false, true}));

    // Other settings, and a theme setting that cannot be read, leave the title bar alone.
    user.setTheme(1);
    // The setting is light while the last paint was dark, so a wrong reaction to either message
    // would add an entry. The second message has a null pointer where the name of the setting
    // would be.
    SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    SendMessageW(window, WM_SETTINGCHANGE, 0, 0);
    // The message that follows does announce a change, but now there is no value to read and so
    // nothing to paint.
    user.removeThemeValue();
    SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    CHECK(painted == (std::vector<bool>{true, false, true}));
    DestroyWindow(window);
}

// --- COM ------------------------------------------------------------------------------------

void comIsInitialisedInTheSingleThreadedApartment() {
    {
        // The inner block ends the apartment before the thread tries to join the other kind below.
        ComApartment apartment;
        CHECK(apartment.initialised());
        // The thread is in the single-threaded apartment: it cannot join the multithreaded one.
        CHECK(CoInitializeEx(nullptr, COINIT_MULTITHREADED) == RPC_E_CHANGED_MODE);
    }
    // Left again at the end.
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_OK means that COM was not initialised on this thread. S_FALSE or RPC_E_CHANGED_MODE would
    // show that the apartment had not been left.
    CHECK(joined == S_OK);
    // Only a successful CoInitializeEx needs a matching CoUninitialize, so the refused call in the
    // block above has none.
    if (SUCCEEDED(joined))
        CoUninitialize();
}

// --- Resources ------------------------------------------------------------------------------

std::wstring versionString(const std::vector<BYTE>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    // The returned pointer leads into info, so the text is copied before it is handed out. A
    // missing string gives an empty text, which then fails the caller's comparison.
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return std::wstring(static_cast<const wchar_t*>(value));
}

void carriesTheProgramResources() {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The size is 0 when the running program has no version resource. The vector is then empty,
    // and the check below stops before it asks for the data.
    std::vector<BYTE> info(GetFileVersionInfoSizeW(program, nullptr));
    CHECK(!info.empty() &&
          GetFileVersionInfoW(program, 0, static_cast<DWORD>(info.size()), info.data()));
    if (info.empty())
        return;
    CHECK(versionString(info, L"ProductName") == L"Brovana");
    CHECK(versionString(info, L"CompanyName") == L"Quendel");
    CHECK(versionString(info, L"ProductVersion") == L"1.1.0+20261203");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The fixed part is looked at only after the query has succeeded. The major number is in the
    // high word and the minor in the low word, so MAKELONG(1, 1) is 0x00010001, version 1.1, and
    // the zero in the other half makes it 1.1.0.0.
    CHECK(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
          fixed->dwProductVersionMS == MAKELONG(1, 1) && fixed->dwProductVersionLS == 0);

    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    CHECK(found != nullptr);
    if (found) {
        // Resource data has no terminating null, so the length comes from SizeofResource.
        const std::string manifest(
            static_cast<const char*>(LockResource(LoadResource(nullptr, found))),
            SizeofResource(nullptr, found));
        CHECK(manifest.find("level=\"asInvoker\"") != std::string::npos);
        CHECK(manifest.find(">PerMonitorV2<") != std::string::npos);
        CHECK(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
    }
    // Loaded without LR_SHARED, so the icon belongs to this test, which destroys it.
    const HANDLE icon =
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, 32, 32, 0);
    CHECK(icon != nullptr);
    if (icon)
        DestroyIcon(static_cast<HICON>(icon));
}

} // namespace

int main() {
    const struct {
        const char* name;
        void (*run)();
    } tests[] = {
        {"arguments are converted from UTF-16, invalid ones to the empty text",
         convertsArgumentsFromUtf16},
        {"the command line is split and the program path dropped",
         splitsTheCommandLineAndDropsTheProgramPath},
        {"secure storage keeps entries protected", secureStorageKeepsEntriesProtected},
        {"secure storage refuses tampered entries", secureStorageRefusesTamperedEntries},
        {"secure storage reports a folder it cannot write",
         secureStorageReportsAFolderItCannotWrite},
        {"the theme setting is read: present, absent, of the wrong type", readsTheThemeSetting},
        {"the title bar follows colour-scheme changes", titleBarFollowsColourSchemeChanges},
        {"COM is initialised in the single-threaded apartment",
         comIsInitialisedInTheSingleThreadedApartment},
        {"the program carries its version, manifest and icon", carriesTheProgramResources},
    };
    int passed = 0;
    int failed = 0;
    for (const auto& test : tests) {
        // The count before the test, so that failures of earlier tests are not charged to this
        // one.
        const int before = failedChecks;
        try {
            test.run();
        } catch (const std::exception& error) {
            // An exception ends only its own test. Counting it as a failed check makes the
            // comparison below report the test as failed, and the next one still runs.
            ++failedChecks;
            std::printf("  unexpected exception: %s\n", error.what());
        }
        const bool ok = failedChecks == before;
        std::printf("%s %s\n", ok ? "ok    " : "FAILED", test.name);
        ++(ok ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
