// main.cpp — the test program's entry: every selected case in a process of its own.
//
// The module's globals are zero only at process start, as a fresh data segment was, so two
// cases that run the module must not share a process. ctest runs one case per call
// (--gtest_filter naming it) and that case runs here in-process. Run by hand with more than
// one case selected, the program lists the selection (through a child with
// --gtest_list_tests, so every filter flag means what it means to GoogleTest), then runs each
// case in a child of its own, a few at a time, prints each result and the output of the
// failures, and exits 1 when any failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kOneCase = "ZANDREL_TEST_IN_PROCESS";

struct Child {
    std::string name;
    std::string log;
    pid_t pid = -1;
};

// Starts argv[0] with the given arguments, output to log; -1 when it cannot start.
pid_t Spawn(const std::string& self, const std::vector<std::string>& args, const std::string& log) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The cases GoogleTest selects with these arguments, as "Suite.Name".
bool ListCases(const std::string& self, const std::vector<std::string>& args,
               const std::string& dir, std::vector<std::string>* out) {
    std::vector<std::string> list = args;
    list.push_back("--gtest_list_tests");
    const std::string log = dir + "/list.txt";
    const pid_t pid = Spawn(self, list, log);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    std::istringstream in(Slurp(log));
    std::string line, suite;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // "Suite." and then "  Name", each maybe followed by "  # <parameter>".
        if (line[0] != ' ')
            suite = line.substr(0, line.find_first_of(" #"));
        else
            out->push_back(suite + line.substr(2, line.find_first_of(" #", 2) - 2));
    }
    return true;
}

// Whether these arguments ask for something only an in-process run gives, or name exactly
// one case (as ctest does).
bool WantsInProcess(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        const std::string filter = "--gtest_filter=";
        if (a.rfind(filter, 0) == 0 && a.find_first_of("*?:-", filter.size()) == std::string::npos)
            return true;
        if (a.rfind("--gtest_list_tests", 0) == 0 || a.rfind("--gtest_output", 0) == 0 ||
            a.rfind("--gtest_repeat", 0) == 0 || a.rfind("--gtest_shuffle", 0) == 0 ||
            a == "--help" || a == "-h" || a.rfind("--gtest_help", 0) == 0)
            return true;
    }
    return false;
}

int RunEachInAChild(const std::string& self, const std::vector<std::string>& args) {
    // The children's logs, in the temporary folder (TMPDIR), removed when all have ended.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zandrel_tests.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("zandrel_tests: temporary folder");
        return 2;
    }
    const std::string dir = pattern;
    std::vector<std::string> cases;
    if (!ListCases(self, args, dir, &cases)) {
        std::cerr << "zandrel_tests: could not list the selected cases\n";
        std::filesystem::remove_all(dir);
        return 2;
    }
    if (cases.size() <= 1) {
        std::filesystem::remove_all(dir);
        return -1;  // one case or none: run in-process
    }
    setenv(kOneCase, "1", 1);
    const size_t width = std::max(1u, std::thread::hardware_concurrency() / 2);
    std::vector<Child> running;
    std::vector<std::string> failed;
    size_t next = 0, done = 0;
    std::cout << "[==========] Running " << cases.size()
              << " tests, each in a process of its own.\n";
    while (done < cases.size()) {
        while (next < cases.size() && running.size() < width) {
            Child c;
            c.name = cases[next];
            c.log = dir + "/" + std::to_string(next) + ".txt";
            std::vector<std::string> one = args;
            one.push_back("--gtest_filter=" + c.name);
            c.pid = Spawn(self, one, c.log);
            ++next;
            if (c.pid < 0) {
                std::cout << "[  FAILED  ] " << c.name << " (could not start)\n";
                failed.push_back(c.name);
                ++done;
                continue;
            }
            running.push_back(c);
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) break;
        auto it = std::find_if(running.begin(), running.end(),
                               [pid](const Child& c) { return c.pid == pid; });
        if (it == running.end()) continue;
        ++done;
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ok) {
            std::cout << "[       OK ] " << it->name << "\n";
        } else {
            std::cout << Slurp(it->log);
            if (WIFSIGNALED(status)) std::cout << "(ended by signal " << WTERMSIG(status) << ")\n";
            std::cout << "[  FAILED  ] " << it->name << "\n";
            failed.push_back(it->name);
        }
        running.erase(it);
    }
    std::filesystem::remove_all(dir);
    std::cout << "[==========] " << cases.size() << " tests ran.\n";
    std::cout << "[  PASSED  ] " << cases.size() - failed.size() << " tests.\n";
    if (!failed.empty()) {
        std::sort(failed.begin(), failed.end());
        std::cout << "[  FAILED  ] " << failed.size() << " tests, listed below:\n";
        for (const auto& f : failed) std::cout << "[  FAILED  ] " << f << "\n";
    }
    return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!std::getenv(kOneCase) && !WantsInProcess(args)) {
        std::error_code ec;
        const std::string self = std::filesystem::canonical("/proc/self/exe", ec).string();
        if (!ec) {
            const int rc = RunEachInAChild(self, args);
            if (rc >= 0) return rc;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
