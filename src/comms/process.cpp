/*
 * Launches a program with its standard streams on two pipes and returns the parent's ends in a new
 * PeerLink. StartChildProcess splits the command line, opens both pipes and calls Spawn, where
 * SpawnSetup queues the descriptor, directory and signal changes that take effect before the
 * program runs. The parent then drops the child's pipe ends and either wraps its own in a link or
 * closes them and returns the error. StartTelnetProgram builds a command line and takes the same
 * path.
 */
#include "comms/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "comms/command_line.h"
#include "frontend/debug_log.h"
#include "settings/app_settings.h"

extern char** environ;

namespace pavlor {

namespace {

struct Pipe {
    int read = NoHandle, write = NoHandle;
    // pipe2 stores two descriptors starting at read, so write must stay declared directly after
    // it. The dup2 copies made for the child do not inherit close-on-exec.
    int Open() { return pipe2(&read, O_CLOEXEC) == 0 ? 0 : errno; }
    void Close() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
        read = write = NoHandle;
    }
};

// With programDirectory "/opt/app" or "/opt/app/", "engines" becomes "/opt/app/engines". An empty
// result later means no directory change.
std::string ChildDirectory(std::string_view directory) {
    if (directory.empty() || directory.front() == '/' || programDirectory.empty())
        return std::string(directory);
    std::string path = programDirectory;
    if (path.back() != '/') path += '/';
    return path.append(directory);
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // File actions run in the order added, so the pipe ends must be on 0, 1 and 2 before
    // everything from 3 up is closed. The first failure skips the remaining steps.
    int Prepare(const Pipe& input, const Pipe& output, const std::string& directory) {
        int error = posix_spawn_file_actions_adddup2(&actions, input.read, 0);
        if (!error) error = posix_spawn_file_actions_adddup2(&actions, output.write, 1);
        if (!error) error = posix_spawn_file_actions_adddup2(&actions, output.write, 2);
        // Descriptors other modules opened without close-on-exec must not keep our pipes open.
        if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        if (!error && !directory.empty())
            error = posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        return error ? error : PrepareAttributes();
    }

    // Our own ignored SIGPIPE and any blocked signals must not pass to the child.
    int PrepareAttributes() {
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        int error = posix_spawnattr_setsigmask(&attributes, &none);
        if (!error) error = posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Group 0 makes the child the leader of a new group whose id is its own pid.
        if (!error) error = posix_spawnattr_setpgroup(&attributes, 0);
        if (!error)
            error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK |
                                                              POSIX_SPAWN_SETSIGDEF |
                                                              POSIX_SPAWN_SETPGROUP);
        return error;
    }
};

// The pointers lead into the strings of arguments, which must stay alive and unchanged until the
// spawn call returns. The closing null marks the end of argv.
std::vector<char*> ArgumentPointers(std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
}

int Spawn(std::vector<std::string>& arguments, const Pipe& input, const Pipe& output,
          const std::string& directory, pid_t& pid) {
    SpawnSetup setup;
    int error = setup.Prepare(input, output, directory);
    if (error) return error;
    std::vector<char*> argv = ArgumentPointers(arguments);
    return posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
}

PeerLink* NewChildLink(pid_t pid, int toChild, int fromChild) {
    auto* link = new PeerLink;
    link->channelKind = ProcChild;
    link->process = pid;
    link->pid = static_cast<unsigned>(pid);
    link->toChannel = toChild;
    link->fromChannel = fromChild;
    return link;
}

}  // namespace

int StartChildProcess(std::string_view commandLine, std::string_view workingDirectory,
                      PeerLink*& out) {
    out = nullptr;
    std::string directory(workingDirectory), command(commandLine);
    DebugLog("StartChildProcess (dir=\"%s\") %s\n", directory.c_str(), command.c_str());
    IgnoreBrokenPipeSignal();
    std::vector<std::string> arguments;
    int error = SplitCommandLine(commandLine, arguments);
    if (error) return error;
    Pipe input, output;
    if ((error = input.Open()) || (error = output.Open())) {
        input.Close();
        output.Close();
        return error;
    }
    pid_t pid = 0;
    error = Spawn(arguments, input, output, ChildDirectory(workingDirectory), pid);
    // The child's ends go whether or not the spawn worked. If the parent kept output.write, its
    // reads would never see end of file after the child exits.
    close(input.read);
    close(output.write);
    if (error) {
        close(input.write);
        close(output.read);
        return error;
    }
    out = NewChildLink(pid, input.write, output.read);
    return 0;
}

int StartTelnetProgram(std::string_view host, std::string_view port, PeerLink*& out) {
    std::string command = appSettings.telnetProgram;
    // Quoting keeps the host a single argument when StartChildProcess splits this line again.
    command.append(" ").append(QuoteArgument(host));
    if (!port.empty()) command.append(" ").append(QuoteArgument(port));
    return StartChildProcess(command, "", out);
}

}  // namespace pavlor
