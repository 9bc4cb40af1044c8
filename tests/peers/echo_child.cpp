// A child for the communications tests. Echoes each input line; a few lines are commands:
//   pwd            prints the working directory
//   args           prints its arguments, one per line, in brackets
//   stderr TEXT    writes TEXT and a newline to standard error
//   raw TEXT       writes TEXT with \r and \n escapes turned into bytes, no newline added
//   exit N         exits with status N
// SIGINT prints "interrupted". End of file on the input ends it with status 0.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void OnInterrupt(int) {
    (void)!write(1, "interrupted\n", 12);
}

void Put(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool Command(const std::string& line, int argc, char** argv) {
    if (line == "pwd") {
        char dir[PATH_MAX] = {};
        Put(1, std::string(getcwd(dir, sizeof dir - 1) ? dir : "?") + "\n");
    } else if (line == "args") {
        for (int i = 1; i < argc; ++i) Put(1, std::string("[") + argv[i] + "]\n");
    } else if (line.rfind("stderr ", 0) == 0) {
        Put(2, line.substr(7) + "\n");
    } else if (line.rfind("raw ", 0) == 0) {
        Put(1, Unescape(line.substr(4)));
    } else if (line.rfind("exit ", 0) == 0) {
        std::exit(std::atoi(line.c_str() + 5));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    std::string line;
    char c;
    for (;;) {
        ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!Command(line, argc, argv)) Put(1, line + "\n");
        line.clear();
    }
}
