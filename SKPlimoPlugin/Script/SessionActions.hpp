// The script half's work for the sync sessions: gathering a push, filling a
// pull's document side, putting pulled objects into the document, making an
// object's bundle, turning copied layers into a session, placing an instance of
// a shared object and drawing a preview. Each function says where it runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Script/LayerPainter.hpp"
#include "SKPlimoPlugin/Sync/SKPObjectBundle.hpp"

namespace sk {
class Document;
}

namespace skp {

class SKPPullSession;
class SKPPushSession;
class SKPSession;
class SKPStorage;
class SKPSyncObject;

// "PreparePushSession": copies the objects of the session's method out of the
// document on the main thread (waiting for it when called elsewhere), then builds
// their archives and hashes on the calling thread. REQUIRES: the main thread is
// not waiting for the caller.
void preparePushSession(sk::Document& document, SKPPushSession& session, const std::function<void(int)>& status);

// "PopulatePullSession": adds the document's objects paired with the session's
// kit assets. Main thread.
void populatePullSession(sk::Document& document, SKPPullSession& session);

// What "AddToDocument" did.
struct AddToDocumentOutcome {
    int inserted = 0;
    int updated = 0;
    int duplicated = 0;
    std::vector<std::string> failed;  // sync ids whose data could not be used
};
// "AddToDocument": each object to add with resolution 1 replaces its document
// object (or is inserted), with 2 is added beside it, with 0 is left; objects
// applied with 1 record their sync id, name and hash. A master updated keeps the
// document's symbol id, and the instances in pulled layers are pointed at their
// masters in the document. The masters pulled layers bring along are added when
// the document lacks them, unless the pull places them as kit objects of their
// own (then once, as that object). Main thread.
AddToDocumentOutcome addToDocument(sk::Document& document, SKPSession& session);

// A master that pulled objects bring along in their archives.
struct BroughtMaster {
    std::string symbolID;  // as the kit has it
    std::string name;
};
// The masters that the session's objects to add bring along and that neither the
// document nor the session itself holds. Main thread; REQUIRES: the session's
// resolutions were committed.
std::vector<BroughtMaster> mastersMissingFromDocument(sk::Document& document, const SKPSession& session);

// "BundleForSyncObject": the object's archive and its pictures (ObjectPictures),
// drawn with the images `images` reads. Any thread.
SKPObjectBundle bundleForSyncObject(const SKPSyncObject& object, const drawing::ImageLoader& images = nullptr);

// "PreparePasteboard": the copied layers of `info` {"layers", "symbols"} as
// session objects. Main thread.
void preparePasteboard(sk::Document& document, SKPSession& session, const nlohmann::json& info);

// The script half's copy: the selected layers' JSON and the symbol masters their
// instances use, as {"layers", "symbols"}. Main thread.
nlohmann::json copySelection(sk::Document& document);

// "CreateSharedObjectInstance": an instance of a symbol on the first page, or a
// style applied to the selected layers. Main thread; false when the object is
// not in the document.
bool createSharedObjectInstance(sk::Document& document, SKPStorage& storage, const SKPSyncObject& object);

// "GeneratePreview": the PNG preview of the object of wire type `type` exported as
// `archive` (ObjectPictures), as its bundle will carry it; empty when there is
// nothing to draw. Any thread.
std::string generatePreview(const nlohmann::json& archive, const std::string& type,
                            const drawing::ImageLoader& images = nullptr);
// The same for the document object `documentID` as the document holds it now
// (for an object that comes without its archive). Main thread.
std::string generatePreview(sk::Document& document, SKPStorage& storage, const std::string& documentID,
                            const std::string& type, const drawing::ImageLoader& images = nullptr);

}  // namespace skp
