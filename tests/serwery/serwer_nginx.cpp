#include "tests/serwery/serwer_nginx.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "shared/deskryptor.h"

namespace zimbrel::testy {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// A port of 127.0.0.1 that is free at this moment (the kernel picks it), 0 on failure.
int wolnyPort() {
    Deskryptor s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.fd() < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t d = sizeof a;
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &d) != 0)
        return 0;
    return ntohs(a.sin_port);
}

std::string cytat(const std::string& s) {
    return "\"" + s + "\"";
}

std::string konfiguracja(const std::string& prefiks, const std::string& folder,
                         const Certyfikaty& c, int portHttp, int portHttps) {
    std::ostringstream k;
    k << "daemon off;\n"
      << "master_process off;\n"
      << "worker_processes 1;\n"
      << "pid " << cytat(prefiks + "/nginx.pid") << ";\n"
      << "error_log " << cytat(prefiks + "/error.log") << " info;\n"
      << "events { worker_connections 512; }\n"
      << "http {\n"
      << "  default_type application/octet-stream;\n"
      << "  log_format zadania '$request_uri';\n"
      << "  access_log " << cytat(prefiks + "/access.log") << " zadania;\n"
      << "  client_body_temp_path " << cytat(prefiks + "/tmp/body") << ";\n"
      << "  proxy_temp_path " << cytat(prefiks + "/tmp/proxy") << ";\n"
      << "  fastcgi_temp_path " << cytat(prefiks + "/tmp/fastcgi") << ";\n"
      << "  uwsgi_temp_path " << cytat(prefiks + "/tmp/uwsgi") << ";\n"
      << "  scgi_temp_path " << cytat(prefiks + "/tmp/scgi") << ";\n"
      << "  sendfile on;\n"
      << "  keepalive_timeout 30s;\n"
      << "  server {\n"
      << "    listen 127.0.0.1:" << portHttp << ";\n"
      << "    listen 127.0.0.1:" << portHttps << " ssl;\n"
      << "    server_name localhost 127.0.0.1;\n"
      << "    root " << cytat(folder) << ";\n"
      << "    ssl_certificate " << cytat(c.certyfikat) << ";\n"
      << "    ssl_certificate_key " << cytat(c.klucz) << ";\n"
      << "    ssl_protocols TLSv1.2 TLSv1.3;\n"
      << "  }\n"
      << "}\n";
    return k.str();
}

}  // namespace

SerwerNginx::SerwerNginx(std::string folder) : folder_(std::filesystem::absolute(folder).string()) {
    if (!uruchom()) zatrzymaj();
}

SerwerNginx::SerwerNginx() : folder_(tmp_ / "www") {
    std::error_code e;
    std::filesystem::create_directories(folder_, e);
    if (!uruchom()) zatrzymaj();
}

SerwerNginx::~SerwerNginx() {
    zatrzymaj();
}

bool SerwerNginx::uruchom() {
    const std::string prefiks = tmp_.sciezka();
    if (prefiks.empty()) {
        std::cerr << "SerwerNginx: no temporary folder\n";
        return false;
    }
    std::error_code e;
    std::filesystem::create_directories(prefiks + "/tmp", e);
    std::filesystem::create_directories(prefiks + "/conf", e);
    if (!zrobCertyfikaty(prefiks, certyfikaty_)) {
        std::cerr << "SerwerNginx: could not make the certificates\n";
        return false;
    }
    // The ports are picked free just before nginx binds them; when another process takes one
    // in between, nginx ends at start and is tried again with new ports.
    for (int proba = 0; proba < 10; ++proba) {
        portHttp_ = wolnyPort();
        portHttps_ = wolnyPort();
        if (portHttp_ == 0 || portHttps_ == 0 || portHttp_ == portHttps_) continue;
        switch (uruchomNaPortach()) {
            case Start::dziala:
                return true;
            case Start::zajetyPort:
                continue;
            case Start::blad:
                return false;
        }
    }
    std::cerr << "SerwerNginx: no free ports on 127.0.0.1\n";
    return false;
}

SerwerNginx::Start SerwerNginx::uruchomNaPortach() {
    const std::string prefiks = tmp_.sciezka();
    const std::string plikKonfiguracji = prefiks + "/conf/nginx.conf";
    std::ofstream(plikKonfiguracji)
        << konfiguracja(prefiks, folder_, certyfikaty_, portHttp_, portHttps_);

    // Everything the child needs is prepared before fork: it only makes system calls.
    const std::string bledy = prefiks + "/error.log";
    const std::string plikPid = prefiks + "/nginx.pid";
    std::error_code e;
    std::filesystem::remove(bledy, e);
    std::filesystem::remove(plikPid, e);
    std::vector<std::string> argumenty = {"nginx",          "-p", prefiks + "/", "-c",
                                          plikKonfiguracji, "-e", bledy};
    std::vector<char*> argv;
    for (auto& a : argumenty) argv.push_back(a.data());
    argv.push_back(nullptr);
    char* envp[] = {nullptr};
    Deskryptor nic(::open("/dev/null", O_RDWR | O_CLOEXEC));
    Deskryptor wyjscie(
        ::open((prefiks + "/stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (nic.fd() < 0 || wyjscie.fd() < 0) return Start::blad;
    const pid_t rodzic = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) {
        std::cerr << "SerwerNginx: fork failed\n";
        return Start::blad;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != rodzic) ::_exit(127);
        sigset_t wszystkie;
        sigemptyset(&wszystkie);
        ::sigprocmask(SIG_SETMASK, &wszystkie, nullptr);
        ::dup2(nic.fd(), 0);
        ::dup2(nic.fd(), 1);
        ::dup2(wyjscie.fd(), 2);
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::execve(kNginx, argv.data(), envp);
        ::_exit(127);
    }
    pid_ = pid;

    // Ready once the pid file is written: the configuration was read and the ports bound.
    for (int i = 0; i < 1000; ++i) {
        int stan = 0;
        if (::waitpid(pid_, &stan, WNOHANG) == pid_) {
            pid_ = -1;
            std::string log = czytajPlik(bledy);
            if (log.find("Address already in use") != std::string::npos) return Start::zajetyPort;
            std::cerr << "SerwerNginx: nginx ended at start (status " << stan << "):\n"
                      << log << czytajPlik(prefiks + "/stderr.log");
            return Start::blad;
        }
        if (std::filesystem::exists(plikPid, e) && !czytajPlik(plikPid).empty())
            return Start::dziala;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::cerr << "SerwerNginx: nginx did not start in 10 s:\n" << czytajPlik(bledy);
    return Start::blad;
}

void SerwerNginx::zatrzymaj() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        int stan = 0;
        if (::waitpid(pid_, &stan, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    int stan = 0;
    ::waitpid(pid_, &stan, 0);
    pid_ = -1;
}

bool SerwerNginx::dodajPlik(const std::string& sciezka, std::string_view tresc) const {
    std::filesystem::path p = std::filesystem::path(folder_) / sciezka;
    std::error_code e;
    std::filesystem::create_directories(p.parent_path(), e);
    std::ofstream wy(p, std::ios::binary | std::ios::trunc);
    wy.write(tresc.data(), static_cast<std::streamsize>(tresc.size()));
    return static_cast<bool>(wy.flush());
}

std::string SerwerNginx::adresHttp() const {
    return "http://127.0.0.1:" + std::to_string(portHttp_) + "/";
}

std::string SerwerNginx::adresHttps() const {
    return "https://127.0.0.1:" + std::to_string(portHttps_) + "/";
}

std::vector<std::string> SerwerNginx::zadania() const {
    std::vector<std::string> wynik;
    std::istringstream we(czytajPlik(tmp_ / "access.log"));
    for (std::string linia; std::getline(we, linia);) wynik.push_back(linia);
    return wynik;
}

bool SerwerNginx::czekajNaZadania(std::size_t n, std::chrono::milliseconds czas) const {
    const auto koniec = std::chrono::steady_clock::now() + czas;
    while (zadania().size() < n) {
        if (std::chrono::steady_clock::now() > koniec) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string SerwerNginx::bledy() const {
    return czytajPlik(tmp_ / "error.log");
}

}  // namespace zimbrel::testy
