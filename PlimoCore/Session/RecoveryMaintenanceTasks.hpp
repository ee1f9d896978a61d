// The maintenance tasks behind the commands beginning "recovery.": list or clear the
// sync errors recorded on kits, sections, items and assets, and rewrite old error
// numbers. Each is a DebugAction task (see DebugAction.hpp for the contract).
#pragma once

#include "PlimoCore/Session/DebugAction.hpp"

namespace plimo {

// "recovery.reset": clears the sync errors of one kit ("kit": its records with an
// error, and the erroneous sections and items of its draft with their assets), of
// one error number ("code") or of everything ("all"), and reports the counts.
struct RecoveryReset {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

// "recovery.log": reports how many kits, sections, items and assets carry a sync
// error and writes them to the log (by row and error number; their contents stay
// out of it).
struct LogRecovery {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

// "recovery.update-permission-denied-error": rewrites the error numbers 4100 and
// 4200 of kits, sections, assets and items as 403.
struct UpdatePermissionDeniedErrorCode {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

}  // namespace plimo
