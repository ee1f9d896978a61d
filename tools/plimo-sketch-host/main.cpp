// plimo-sketch-host [--plugins DIR] [--support-version N] [--scripted] [--headless]
//                   [--new PATH] [FILE] [ACTION ARGS]...
// With windows and nothing after it, --new PATH opens the document it makes.
#include <QApplication>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "SketchHost/Document/SketchDocument.hpp"
#include "tools/plimo-sketch-host/HostApplication.hpp"

namespace {

int usage() {
    std::cerr << "usage: plimo-sketch-host [--plugins DIR] [--support-version N] [--scripted] [--headless]\n"
                 "                         [--new PATH] [FILE] [ACTION ARGS]...\n"
                 "actions: open PATH, save [PATH], list, select ID..., select-all, selection, status, kits, quit\n";
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit then fails as an error instead of ending the
    // program, and the save that made it leaves the document as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    sk::HostOptions options;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (word == "--plugins" && hasValue) {
            options.pluginsFolder = arguments[++i];
        } else if (word == "--support-version" && hasValue) {
            char* end = nullptr;
            const long version = std::strtol(arguments[++i].c_str(), &end, 10);
            if (end == nullptr || *end != '\0' || version < 0 || version > 1000) {
                return usage();
            }
            options.supportVersion = static_cast<int>(version);
        } else if (word == "--scripted") {
            options.scripted = true;
        } else if (word == "--headless") {
            options.headless = true;
        } else if (word == "--new" && hasValue) {
            try {
                sk::SketchDocument::writeEmpty(arguments[++i]);
            } catch (const std::exception& failure) {
                std::cerr << failure.what() << std::endl;
                return sk::kExitFailedAction;
            }
            if (i + 1 == arguments.size()) {
                // Nothing follows: with windows the new document opens, else it is only made.
                if (options.headless || options.scripted) {
                    return 0;
                }
                options.commandLine = {arguments[i]};
            }
        } else if (word == "--help") {
            return usage();
        } else {
            options.commandLine.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
            break;
        }
    }
    if (options.headless && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("plimo-sketch-host");
    QApplication::setQuitOnLastWindowClosed(!options.scripted);
    sk::HostApplication host(options, argv[0], std::vector<std::string>(argv + 1, argv + argc));
    if (!host.start()) {
        return host.exitStatus();
    }
    const int status = QApplication::exec();
    return status != 0 ? status : host.exitStatus();
}
