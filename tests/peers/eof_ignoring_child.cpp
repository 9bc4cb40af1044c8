// A child that does not go when its input ends: it reads to end of file and then waits.
// With "--ignore-term" it also ignores SIGTERM, so only SIGKILL ends it. Prints "ready" once its
// signal handling is set.
#include <signal.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--ignore-term") == 0) signal(SIGTERM, SIG_IGN);
    (void)!write(1, "ready\n", 6);
    char buffer[256];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    for (;;) pause();
}
