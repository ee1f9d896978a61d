/*
 * Reads lines from standard input and, for a secret, turns the terminal's echo off around the
 * read. The saved settings and the echo flag are shared with the signal handler, so the settings
 * are filled before the handler is installed. After the read the echo comes back first and the
 * previous signal actions last.
 */
#include "tools/plimo/TerminalInput.hpp"

#include <csignal>
#include <cstdio>
#include <iostream>

#include <termios.h>
#include <unistd.h>

namespace plimo::cli {
namespace {

// The terminal's settings while echo is off, for the signal handler to put back.
termios savedTerminal{};
volatile std::sig_atomic_t echoIsOff = 0;

void restoreEchoAndStop(int signal) {
    if (echoIsOff != 0) {
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    }
    // With the default action back, the raised signal ends the process, so its parent sees a death
    // by signal and not a normal exit.
    std::signal(signal, SIG_DFL);
    (void)std::raise(signal);
}

std::optional<std::string> readRawLine() {
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    // getline() drops only the line feed, so a line with a CRLF break arrives here as "abc\r".
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return line;
}

}  // namespace

std::optional<std::string> readLine(const std::string& prompt) {
    if (isatty(STDIN_FILENO) != 0) {
        std::fprintf(stderr, "%s", prompt.c_str());
        std::fflush(stderr);
    }
    return readRawLine();
}

std::optional<std::string> readSecretLine(const std::string& prompt) {
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
        return readRawLine();
    }
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);

    // An interrupt while echo is off must not leave the user's terminal silent.
    struct sigaction restoring {};
    restoring.sa_handler = &restoreEchoAndStop;
    sigemptyset(&restoring.sa_mask);
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    sigaction(SIGINT, &restoring, &previousInt);
    sigaction(SIGTERM, &restoring, &previousTerm);

    termios silent = savedTerminal;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    echoIsOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0 ? 1 : 0;
    std::optional<std::string> line = readRawLine();
    if (echoIsOff != 0) {
        (void)tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        echoIsOff = 0;
    }
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    return line;
}

}  // namespace plimo::cli
