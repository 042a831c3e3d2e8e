// A second Windows process for the tests of what must hold across
// processes: it takes a guard and keeps it, or just keeps running, until
// the test ends it (or a minute passes).
//
//   zlkw-wine-helper hold-mutex NAME | hold-sealed-mutex NAME | hold-lock FILE | run
//                    | run-with-child FILE
//   zlkw-wine-helper --report-start FILE
//   zlkw-wine-helper add-root-certificate FILE
//
// run-with-child starts a second helper that runs, writes its process id
// to FILE once it runs, and keeps running itself. --report-start, as a new
// version handed over to: it reports that it is up, as the client does,
// and ends at once, as a new version that crashes a moment after its start
// would.
//
// add-root-certificate makes the machine trust a certificate (DER or
// PEM) as a root, as an administrator who imports it into the local
// machine's trusted root authorities does, and prints "added".
//
// A sealed mutex grants nobody access, as the mutex of an elevated
// instance or another user's is to an ordinary program.
#include "platform/FileLock.h"
#include "platform/SingleInstanceLock.h"

#include <QString>

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The test ends this process when it has seen what it wanted.
void waitForTheEnd()
{
    ::Sleep(60000);
}

bool holdSealedMutex(const char *name)
{
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1,
                                                                &attributes.lpSecurityDescriptor, nullptr))
        return false;
    const std::wstring wide = QString::fromLocal8Bit(name).toStdWString();
    const HANDLE mutex = ::CreateMutexW(&attributes, FALSE, wide.c_str());
    ::LocalFree(attributes.lpSecurityDescriptor);
    return mutex != nullptr && ::GetLastError() != ERROR_ALREADY_EXISTS;
}

// Written under another name first, so that FILE is there only whole.
bool runChild(const char *file)
{
    std::wstring program(MAX_PATH, L'\0');
    program.resize(::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    std::wstring commandLine = L"\"" + program + L"\" run";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &child))
        return false;
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    const std::string partial = std::string(file) + ".new";
    std::FILE *out = std::fopen(partial.c_str(), "w");
    if (out == nullptr)
        return false;
    std::fprintf(out, "%lu\n", child.dwProcessId);
    std::fclose(out);
    return ::MoveFileExA(partial.c_str(), file, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool addRootCertificate(const char *file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    std::vector<BYTE> der(bytes.begin(), bytes.end());
    DWORD size = 0;
    // PEM: the base64 between its header lines.
    if (::CryptStringToBinaryA(bytes.data(), static_cast<DWORD>(bytes.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                               &size, nullptr, nullptr)) {
        der.resize(size);
        if (!::CryptStringToBinaryA(bytes.data(), static_cast<DWORD>(bytes.size()), CRYPT_STRING_BASE64HEADER,
                                    der.data(), &size, nullptr, nullptr))
            return false;
        der.resize(size);
    }
    const HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
    if (store == nullptr)
        return false;
    const bool added = ::CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    ::CertCloseStore(store, 0);
    return added;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "hold-mutex") == 0) {
        SingleInstanceLock guard(QString::fromLocal8Bit(argv[2]));
        say(guard.tryAcquire() ? "held" : "refused");
        waitForTheEnd();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "hold-sealed-mutex") == 0) {
        say(holdSealedMutex(argv[2]) ? "held" : "refused");
        waitForTheEnd();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "hold-lock") == 0) {
        FileLock lock(QString::fromLocal8Bit(argv[2]));
        say(lock.tryLock() == FileLock::Outcome::Acquired ? "held" : "refused");
        waitForTheEnd();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--report-start") == 0) {
        FILE *report = std::fopen(argv[2], "a");
        if (report == nullptr)
            return 1;
        std::fputs("up\n", report);
        std::fclose(report);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "add-root-certificate") == 0) {
        const bool added = addRootCertificate(argv[2]);
        if (!added)
            std::printf("refused (error %lu)\n", ::GetLastError());
        else
            say("added");
        return added ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "run") == 0) {
        say("running");
        waitForTheEnd();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "run-with-child") == 0) {
        say(runChild(argv[2]) ? "running" : "refused");
        waitForTheEnd();
        return 0;
    }
    std::fputs("usage: zlkw-wine-helper hold-mutex NAME | hold-sealed-mutex NAME | hold-lock FILE | run | "
               "run-with-child FILE | --report-start FILE | add-root-certificate FILE\n",
               stderr);
    return 2;
}
