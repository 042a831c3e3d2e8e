// Stands in for Firebird's gfix.exe, gbak.exe and nbackup.exe, which cannot
// be had on this machine: built under each name, it appends its command
// line and whether the database account reached it to tool-calls.txt
// beside itself, and answers as the real tools do when all is well: gfix
// -v -full prints nothing and exits 0; gbak -backup ... SOURCE TARGET
// writes TARGET (here a copy of SOURCE) and prints its verbose lines;
// nbackup -L, -N and -F exit 0. Where ZLKW_STANDIN_WATCH names a file,
// each line also tells its size then ("none" while it does not exist), so
// a test sees what the job had written at each call. Plain Windows calls
// and a static build: the tests copy it where Firebird would be, alone.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring &text)
{
    const int size
        = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    return bytes;
}

std::filesystem::path ownFile()
{
    std::wstring name(MAX_PATH, L'\0');
    name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return name;
}

void record(const std::filesystem::path &self, const std::vector<std::wstring> &arguments)
{
    std::string line = utf8(self.stem().wstring());
    for (const std::wstring &argument : arguments)
        line += ' ' + utf8(argument);
    const char *user = std::getenv("ISC_USER");
    const char *password = std::getenv("ISC_PASSWORD");
    line += std::string(" [") + (user ? user : "") + '/' + (password && *password ? "password" : "no password") + ']';
    if (const wchar_t *watched = _wgetenv(L"ZLKW_STANDIN_WATCH")) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(watched, error);
        line += " [watched: " + (error ? std::string("none") : std::to_string(size)) + ']';
    }
    line += '\n';
    std::ofstream(self.parent_path() / L"tool-calls.txt", std::ios::app | std::ios::binary) << line;
}

int backup(const std::vector<std::wstring> &arguments)
{
    if (arguments.size() < 2 || arguments.front() != L"-backup")
        return 1;
    // Into the file the job made for the backup, as gbak writes into it.
    if (!::CopyFileW(arguments[arguments.size() - 2].c_str(), arguments.back().c_str(), FALSE)) {
        std::fputs("gbak: ERROR: cannot open the database\n", stdout);
        return 1;
    }
    std::fputs("gbak:readied database for backup\ngbak:closing file, committing, and finishing\n", stdout);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    const std::filesystem::path self = ownFile();
    const std::vector<std::wstring> arguments(argv + 1, argv + argc);
    record(self, arguments);
    if (_wcsicmp(self.stem().c_str(), L"gbak") == 0)
        return backup(arguments);
    if (_wcsicmp(self.stem().c_str(), L"nbackup") == 0)
        return arguments.size() == 2 && (arguments[0] == L"-L" || arguments[0] == L"-N" || arguments[0] == L"-F") ? 0
                                                                                                                  : 1;
    return !arguments.empty() && arguments.front() == L"-v" ? 0 : 1;
}
