// The question asked when items that already exist elsewhere come into a section
// (dropped with Alt onto a navigator section, or pasted): independent copies or
// references to the same assets. One wording wherever it is asked; the callers
// make the alert and carry out the answer. GUI thread only.
#pragma once

#include <QString>
#include <functional>

#include "PlimoCore/Utilities/StyledText.hpp"

class QWidget;

namespace plimo::app {

class AlertController;

struct DuplicateOrReferencePrompt {
    QString title;
    StyledText message;  // two bullets in medium grey, wrapped lines 10 in
};

// A new prompt each call.
DuplicateOrReferencePrompt duplicateOrReferencePrompt();

// The alert of the prompt: "Cancel" (nothing), "Duplicate", "Reference" (the
// primary action). `choose` runs with false for Duplicate and true for Reference.
// Presented over `host`'s window; the alert is returned for the caller's tests.
AlertController* presentDuplicateOrReferenceAlert(QWidget* host, std::function<void(bool reference)> choose);

}  // namespace plimo::app
