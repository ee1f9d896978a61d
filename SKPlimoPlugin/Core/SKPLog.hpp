// Logging and main-thread helpers shared by the whole plug-in. Lines read
// "PlimoSketch [MAIN] - <message>" (or "[ASYNC]" off the main thread) and go to
// stderr and to the sink the module installs (the host's log). Any thread.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace skp {

// Where lines go besides stderr; set once when the module starts.
void setLogSink(std::function<void(const std::string&)> sink);
// Whether SKPDebugLog writes (the manager's debug mode).
void setDebugLogging(bool on);

void SKPLog(const std::string& message);
void SKPDebugLog(const std::string& message);
void SKPDump(const nlohmann::json& value);
// A reply's result: whole in debug mode; otherwise its summary (SKPSummary), as
// results run to hundreds of kilobytes and every request logs its own.
void SKPDumpResult(const nlohmann::json& value);
// `value` for the log as its compact dump, except that what lies below the top
// level is counted, not written: {"assets":[536 items],"url":"/a/b"}; long texts
// by their size.
std::string SKPSummary(const nlohmann::json& value);

// Runs `work` now on the main thread, or queues it there and returns at once.
void run_main(std::function<void()> work);
// Runs `work` on the main thread and waits until it returned. REQUIRES: the main
// thread is not waiting for the caller (never called from the main thread's own
// waits); called on the main thread it simply runs `work`.
void runMainAndWait(const std::function<void()>& work);

bool isMainThread();

}  // namespace skp
