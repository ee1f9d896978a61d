// The module's one entry: the host calls it once with the interface version it offers.
#include <QCoreApplication>
#include <iostream>
#include <memory>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Script/ScriptHalf.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace {

std::unique_ptr<skp::ScriptHalf> scriptHalf;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool plimo_sketch_plugin_start(int apiVersion, sk::HostAPI* host) {
    if (apiVersion != sk::kHostAPIVersion || host == nullptr) {
        std::cerr << "PlimoSketch: the host offers interface version " << apiVersion << ", this plug-in needs version "
                  << sk::kHostAPIVersion << "; not started" << std::endl;
        return false;
    }
    skp::setLogSink([host](const std::string& line) { host->log(line); });
    skp::SKPManager& manager = skp::SKPManager::start(*host);
    scriptHalf = std::make_unique<skp::ScriptHalf>(*host, manager);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        // The toolbars first: a push of theirs may be in the script half on its worker.
        if (skp::SKPManager* manager = skp::SKPManager::shared()) {
            manager->removeAllToolbars();
        }
        scriptHalf.reset();
        skp::SKPManager::stop();
        skp::setLogSink(nullptr);
    });
    return true;
}
