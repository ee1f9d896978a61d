// The module's entries: the host starts it once with the interface version it
// offers, and stops it before the host's documents and the host itself go.
#include <QCoreApplication>
#include <iostream>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Script/ScriptHalf.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace {

// A plain pointer, not an object with a destructor: what the module holds refers to
// the host and to Qt, so it must go while they are there (at the stop or at the
// application's quit), never among the destructors that run after main().
skp::ScriptHalf* scriptHalf = nullptr;

void stopPlugin() {
    if (scriptHalf == nullptr) {
        return;
    }
    // The toolbars first: a push of theirs may be in the script half on its worker.
    if (skp::SKPManager* manager = skp::SKPManager::shared()) {
        manager->removeAllToolbars();
    }
    delete scriptHalf;
    scriptHalf = nullptr;
    skp::SKPManager::stop();
    skp::setLogSink(nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool plimo_sketch_plugin_start(int apiVersion, sk::HostAPI* host) {
    if (apiVersion != sk::kHostAPIVersion || host == nullptr) {
        std::cerr << "PlimoSketch: the host offers interface version " << apiVersion << ", this plug-in needs version "
                  << sk::kHostAPIVersion << "; not started" << std::endl;
        return false;
    }
    if (scriptHalf != nullptr) {
        return true;  // started once already
    }
    skp::setLogSink([host](const std::string& line) { host->log(line); });
    skp::SKPManager& manager = skp::SKPManager::start(*host);
    scriptHalf = new skp::ScriptHalf(*host, manager);
    // A host that quits through its event loop is stopped then, whether or not it
    // calls the stop entry afterwards.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { stopPlugin(); });
    return true;
}

extern "C" __attribute__((visibility("default"))) void plimo_sketch_plugin_stop() { stopPlugin(); }
